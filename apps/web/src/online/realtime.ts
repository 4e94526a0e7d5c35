// The realtime backend's subscriptions, as server-sent events: one client per
// address, each subscription one stream of JSON updates for a named query. A
// dropped stream is an error for the subscriber; renewing is its decision.
import { openEventStream, type EventStream } from "./event-stream";
import { isSecureStreamAddress } from "./urls";
import type { FetchLike } from "./web-service";

export interface SubscriptionHandlers {
  onUpdate(update: unknown): void;
  onError(error: unknown): void;
}

export interface RealtimeClient {
  readonly address: string;
  /** Starts a subscription; answers its end. */
  subscribe(query: string, args: Record<string, unknown>, handlers: SubscriptionHandlers): () => void;
}

export class RealtimeError extends Error {
  constructor(message: string, options?: { cause?: unknown }) {
    super(message, options);
    this.name = "RealtimeError";
  }
}

export interface RealtimeOptions {
  fetch?: FetchLike;
  /** A subscription silent for this long counts as dropped. */
  idleTimeoutMs?: number;
}

export function createRealtimeClient(address: string, options: RealtimeOptions = {}): RealtimeClient {
  // The address comes from the web service's ticket: never follow it anywhere but https.
  if (!isSecureStreamAddress(address)) throw new RealtimeError("The realtime address is not a secure address.");
  const endpoint = `${address.replace(/\/+$/, "")}/subscribe`;
  return {
    address,
    subscribe(query, args, handlers) {
      let ended = false;
      const stream: EventStream = openEventStream(endpoint, {
        method: "POST",
        headers: { "content-type": "application/json" },
        body: JSON.stringify({ query, args }),
        credentials: "omit",
        fetch: options.fetch,
        idleTimeoutMs: options.idleTimeoutMs,
      });
      const end = () => {
        ended = true;
        stream.close();
      };
      stream.onmessage = (event) => {
        if (ended) return;
        let update: unknown;
        try {
          update = JSON.parse(String(event.data));
        } catch (error) {
          end();
          handlers.onError(new RealtimeError("The realtime update could not be read.", { cause: error }));
          return;
        }
        handlers.onUpdate(update);
      };
      stream.onerror = () => {
        if (ended) return;
        ended = true;
        handlers.onError(new RealtimeError("The realtime subscription ended.", { cause: stream.failure }));
      };
      return end;
    },
  };
}

const clients = new Map<string, RealtimeClient>();

/** The page's one client for an address, made on first use. */
export function realtimeClientFor(address: string, options?: RealtimeOptions): RealtimeClient {
  let client = clients.get(address);
  if (!client) {
    client = createRealtimeClient(address, options);
    clients.set(address, client);
  }
  return client;
}
