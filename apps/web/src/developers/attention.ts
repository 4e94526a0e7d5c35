// What needs the Owner in the developer settings, for Home's queue: keys the
// service paused because the person who made them left, and webhook endpoints
// that stopped sending (the server's count, which leaves out paused ones).
import { useQuery } from "@tanstack/react-query";
import { activeBusiness } from "@/device/businesses";
import { counted } from "@/kit/counted";
import { logTileFailure } from "@/page/reads";
import { developerApi } from "./developer-api";
import { cloudOf } from "./developer-access";
import { createWebhooksApi, type WebhookBook } from "./webhooks-api";

export interface DeveloperAttention {
  suspendedKeys: number;
  stoppedEndpoints: number;
}

export async function developerAttention(book: WebhookBook): Promise<DeveloperAttention> {
  const [keys, endpoints] = await Promise.all([developerApi.listKeys(book.bookId), createWebhooksApi(book).list()]);
  return { suspendedKeys: keys.filter((key) => key.status === "suspended").length, stoppedEndpoints: endpoints.attention };
}

/** The queue row's words, or null when nothing needs the Owner. */
export function developerAttentionText({ suspendedKeys, stoppedEndpoints }: DeveloperAttention): string | null {
  const parts: string[] = [];
  if (suspendedKeys === 1) parts.push("1 developer key is paused: the person who made it left");
  else if (suspendedKeys > 1) parts.push(`${suspendedKeys} developer keys are paused: the person who made them left`);
  if (stoppedEndpoints > 0) parts.push(`${counted(stoppedEndpoints, "link", "links")} to your own software stopped sending`);
  return parts.length > 0 ? parts.join(" · ") : null;
}

/** The open cloud book's developer attention, read when `enabled`; a failure only leaves the row out. */
export function useDeveloperAttention(enabled: boolean) {
  const book = cloudOf(activeBusiness());
  return useQuery({
    queryKey: ["developers", "attention", book?.bookId ?? null],
    queryFn: async () => {
      try {
        return await developerAttention(book!);
      } catch (error) {
        logTileFailure("needs", error);
        throw error;
      }
    },
    enabled: enabled && book !== null,
    staleTime: 60_000,
    meta: { inlineError: true },
  });
}
