// Webhook endpoints live on the open book's cloud server, reached with a
// cloud-books ticket; an ended ticket is swapped for a fresh one once.
import { DbError } from "@/base/db-error";
import { cloudTicket } from "@/engine/hosts/cloud-tickets";
import { booksBaseUrl } from "@/online/books-server";

export interface Endpoint {
  id: string;
  url: string;
  types: string[];
  keyId: string;
  status: "pending" | "active" | "disabled";
  disabledReason?: "failing" | "paused" | "key_revoked" | null;
}

export const SERVER_UNREACHABLE = "The cloud server could not be reached. Try again.";
const FAILED = "The cloud server could not complete this request.";
const TIMEOUT_MS = 30_000;

export interface Delivery {
  eventId: string;
  attempt: number;
  status: string;
  code?: number;
  error?: string;
  updatedAt: string;
}

export interface EndpointList {
  data: Endpoint[];
  attention: number;
}

export type Ticket = (force: boolean) => Promise<string>;

type Json = Record<string, unknown>;

export interface WebhookBook {
  bookId: string;
  serverUrl: string;
}

export function createWebhooksApi(
  target: WebhookBook,
  getTicket: Ticket = (force) => cloudTicket(target.bookId, force),
  fetcher: typeof fetch = (input, init) => fetch(input, init),
) {
  const base = () => `${booksBaseUrl(target.serverUrl, target.bookId)}/webhooks`;

  async function send(method: string, path: string, json: unknown, force: boolean): Promise<Response> {
    const ticket = await getTicket(force);
    const headers: Record<string, string> = { authorization: `Bearer ${ticket}` };
    if (json !== undefined) headers["content-type"] = "application/json";
    try {
      return await fetcher(`${base()}${path}`, {
        method,
        headers,
        body: json === undefined ? undefined : JSON.stringify(json),
        signal: AbortSignal.timeout(TIMEOUT_MS),
      });
    } catch {
      throw new DbError(SERVER_UNREACHABLE, "UNAVAILABLE");
    }
  }

  async function call(method: string, path: string, json?: unknown): Promise<unknown> {
    let response = await send(method, path, json, false);
    if (response.status === 401) response = await send(method, path, json, true);
    let body: Json | null = null;
    try {
      body = (await response.json()) as Json;
    } catch {
      // A proxy's page instead of our answer: the status decides.
    }
    if (response.ok && body?.ok === true) return body.result;
    const error = (body?.error ?? {}) as Json;
    const message = typeof error.message === "string" && error.message !== "" ? error.message : FAILED;
    throw new DbError(message, typeof error.code === "string" ? error.code : "UNAVAILABLE");
  }

  const one = (id: string) => `/${encodeURIComponent(id)}`;

  return {
    async list(): Promise<EndpointList> {
      const result = ((await call("GET", "")) ?? {}) as { data?: Endpoint[]; attention?: number };
      return { data: Array.isArray(result.data) ? result.data : [], attention: Number(result.attention) || 0 };
    },
    create: (input: { url: string; types: string[]; keyId: string }) =>
      call("POST", "", input) as Promise<{ url: string; secret: string }>,
    setEnabled: (id: string, enabled: boolean) => call("PATCH", one(id), { enabled }),
    remove: (id: string) => call("DELETE", one(id)),
    rotate: (id: string) => call("POST", `${one(id)}/rotate`, {}) as Promise<{ secret: string; previousValidUntil: string }>,
    test: (id: string) => call("POST", `${one(id)}/test`, {}) as Promise<{ verified?: boolean; delivered?: boolean; ms?: number }>,
    resend: (id: string, eventId: string) => call("POST", `${one(id)}/resend`, { eventId }),
    async deliveries(id: string): Promise<Delivery[]> {
      const result = (await call("GET", `${one(id)}/deliveries?limit=50`)) as { data?: Delivery[] } | null;
      return Array.isArray(result?.data) ? result.data : [];
    },
  };
}

export type WebhooksApi = ReturnType<typeof createWebhooksApi>;
