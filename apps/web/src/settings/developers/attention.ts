// What needs the Owner's attention in the developer settings, for Home: keys
// the service suspended and webhook endpoints it disabled.
import { developerApi } from "./developer-api";
import { createWebhooksApi, type WebhookBook } from "./webhooks-api";

export interface DeveloperAttention {
  suspendedKeys: number;
  disabledEndpoints: number;
}

export async function developerAttention(book: WebhookBook): Promise<DeveloperAttention> {
  const [keys, endpoints] = await Promise.all([developerApi.listKeys(book.bookId), createWebhooksApi(book).list()]);
  return {
    suspendedKeys: keys.filter((key) => key.status === "suspended").length,
    disabledEndpoints: endpoints.data.filter((endpoint) => endpoint.status === "disabled").length,
  };
}
