// Links that open a WhatsApp chat, the support chat and support mail with the
// context filled in.
import { APP_VERSION, PRODUCT_NAME, SUPPORT_CHAT_NUMBER, SUPPORT_EMAIL } from "@/base/constants";

/** A WhatsApp chat with the number (digits only), or a general share without one. */
export function whatsAppUrl(text: string, phone?: string | null): string {
  const encoded = encodeURIComponent(text);
  return phone ? `https://wa.me/${phone}?text=${encoded}` : `https://wa.me/?text=${encoded}`;
}

// The chat link, or null when no support number is set.
export function supportChatLink(context: string, detail?: string, number = SUPPORT_CHAT_NUMBER) {
  if (!number) return null;
  const text = `Hi ${PRODUCT_NAME}! I need help with ${context}.${detail ? ` ${detail}` : ""} [app ${APP_VERSION}]`;
  return whatsAppUrl(text, number);
}

export function supportMailLink(context: string, address = SUPPORT_EMAIL): string {
  return `mailto:${address}?subject=${encodeURIComponent(`${PRODUCT_NAME}: ${context}`)}`;
}
