// Links that open the support chat and support mail with the context filled in.
import { APP_VERSION, PRODUCT_NAME, SUPPORT_CHAT_NUMBER, SUPPORT_EMAIL } from "@/base/constants";

// The chat link, or null when no support number is set.
export function supportChatLink(context: string, detail?: string, number = SUPPORT_CHAT_NUMBER) {
  if (!number) return null;
  const text = `Hi ${PRODUCT_NAME}! I need help with ${context}.${detail ? ` ${detail}` : ""} [app ${APP_VERSION}]`;
  return `https://wa.me/${number}?text=${encodeURIComponent(text)}`;
}

export function supportMailLink(context: string, address = SUPPORT_EMAIL): string {
  return `mailto:${address}?subject=${encodeURIComponent(`${PRODUCT_NAME}: ${context}`)}`;
}
