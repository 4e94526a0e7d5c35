// The assistant's calls on the web service: turns, tickets, tool results,
// uploads and the readings of an uploaded bill, and the events of a turn, read from a realtime subscription or, when
// that cannot be set up, by polling. No call retries by itself; failures carry
// a kind the assistant panel can show.
import { AssistantError, browserOffline, isAbortError, isUnreachable, type AssistantErrorKind } from "./errors";
import { realtimeClientFor, type RealtimeClient } from "./realtime";
import { retryAfterOf } from "./retry-after";
import { isTimeoutError, webService, type WebService } from "./web-service";
import { record } from "@/base/json-answer";

export const ASSISTANT_MESSAGES: Readonly<Record<AssistantErrorKind, string>> = {
  offline: "You're offline. The assistant needs the internet; your books are fine.",
  invalid: "Tavoro couldn't read that request (an attachment may have expired). Try again.",
  disabled: "The assistant is switched off.",
  rate_limited: "Lots of questions at once. Wait a minute and try again.",
  server: "Tavoro's assistant had a problem. Try again in a moment.",
};
export const UPLOAD_TOO_LARGE = "Files can be at most 8 MB.";
export const MAX_UPLOAD_BYTES = 8_388_608;
export const DEFAULT_EVENTS_QUERY = "assistant/stream:events";

const BASE = "/api/assistant";
const TICKET_MARGIN_MS = 60_000;
const POLL_WAIT_MS = 1_000;
const CALL_TIMEOUT_MS = 30_000;
const UPLOAD_TIMEOUT_MS = 120_000;

export interface AssistantEvent {
  type: string;
  turnId?: string;
  [member: string]: unknown;
}

export interface AssistantTicket {
  /** The realtime backend's address. */
  address: string;
  query?: string;
  ticket: string;
  /** Milliseconds since the epoch. */
  expiresAt: number;
}

export interface HttpTransportOptions {
  /** The cloud book id, else the business id. */
  bookId: string;
  bookKind: "cloud" | "device";
  /** A device book's authorization header value (from the device's own credentials). */
  deviceAuthorization?: () => Promise<string | null>;
  service?: WebService;
  realtime?: (address: string) => RealtimeClient;
  sleep?: (ms: number, signal?: AbortSignal) => Promise<void>;
  now?: () => number;
}

interface CallOptions {
  json?: unknown;
  body?: BodyInit;
  headers?: Record<string, string>;
  query?: Record<string, string>;
  signal?: AbortSignal;
  timeoutMs?: number;
}

function kindOfStatus(status: number): AssistantErrorKind {
  if (status === 400) return "invalid";
  if (status === 404) return "disabled";
  if (status === 429) return "rate_limited";
  return "server";
}

async function failureText(response: Response): Promise<string | null> {
  try {
    const body = record(await response.json());
    for (const key of ["message", "error"]) {
      const text = body[key];
      if (typeof text === "string" && text.trim() !== "") return text;
    }
  } catch {
    // A failure without a readable body gets the status's own sentence.
  }
  return null;
}

function abortableSleep(ms: number, signal?: AbortSignal): Promise<void> {
  return new Promise((resolve) => {
    const timer = setTimeout(done, ms);
    function done() {
      clearTimeout(timer);
      signal?.removeEventListener("abort", done);
      resolve();
    }
    signal?.addEventListener("abort", done, { once: true });
  });
}

function readTicket(value: unknown): AssistantTicket | null {
  const body = record(value);
  const { expiresAt } = body;
  const expires = typeof expiresAt === "number" ? expiresAt : typeof expiresAt === "string" ? Date.parse(expiresAt) : NaN;
  if (typeof body.address !== "string" || typeof body.ticket !== "string" || !Number.isFinite(expires)) return null;
  const ticket: AssistantTicket = { address: body.address, ticket: body.ticket, expiresAt: expires };
  if (typeof body.query === "string" && body.query !== "") ticket.query = body.query;
  return ticket;
}

function readBatch(value: unknown, position: number): { events: AssistantEvent[]; next: number; more: boolean } {
  const body = record(value);
  const events = Array.isArray(body.events)
    ? body.events.filter((event): event is AssistantEvent => typeof record(event).type === "string")
    : [];
  const next = Number.isSafeInteger(body.next) ? (body.next as number) : position;
  return { events, next, more: body.more === true };
}

function endsTurn(event: AssistantEvent, turnId: string): boolean {
  return event.type === "done" && event.turnId === turnId;
}

export class HttpTransport {
  private readonly options: HttpTransportOptions;
  private readonly service: WebService;
  private readonly tickets = new Map<string, AssistantTicket>();
  private polling = false;

  constructor(options: HttpTransportOptions) {
    this.options = options;
    this.service = options.service ?? webService;
  }

  /** True once the realtime path failed on this page and events are polled. */
  get pollsEvents(): boolean {
    return this.polling;
  }

  private async headers(extra: Record<string, string> = {}, json: boolean): Promise<Headers> {
    const headers = new Headers(extra);
    headers.set("x-tavoro-book-id", this.options.bookId);
    headers.set("x-tavoro-book-kind", this.options.bookKind);
    if (json) headers.set("content-type", "application/json");
    if (this.options.bookKind === "device" && this.options.deviceAuthorization) {
      const authorization = await this.options.deviceAuthorization();
      if (authorization) headers.set("authorization", authorization);
    }
    return headers;
  }

  private async call<T = unknown>(method: "GET" | "POST", path: string, options: CallOptions = {}): Promise<T> {
    const query = options.query ? `?${new URLSearchParams(options.query).toString()}` : "";
    const json = options.json !== undefined;
    let response: Response;
    try {
      response = await this.service.fetch(`${BASE}${path}${query}`, {
        method,
        headers: await this.headers(options.headers, json),
        body: json ? JSON.stringify(options.json) : options.body,
        credentials: "include",
        signal: options.signal,
        timeoutMs: options.timeoutMs ?? CALL_TIMEOUT_MS,
      });
    } catch (error) {
      if (!isUnreachable(error)) throw error;
      // A service that does not answer in time is not the user's connection.
      if (isTimeoutError(error) && !browserOffline()) throw new AssistantError("server", ASSISTANT_MESSAGES.server);
      throw new AssistantError("offline", ASSISTANT_MESSAGES.offline);
    }
    if (!response.ok) {
      const kind = kindOfStatus(response.status);
      const text = (await failureText(response)) ?? ASSISTANT_MESSAGES[kind];
      throw new AssistantError(kind, text, response.status, retryAfterOf(response));
    }
    const raw = await response.text();
    if (raw.trim() === "") return null as T;
    try {
      return JSON.parse(raw) as T;
    } catch {
      throw new AssistantError("server", ASSISTANT_MESSAGES.server, response.status);
    }
  }

  async startTurn(input: unknown, signal?: AbortSignal): Promise<{ turnId: string; duplicate: boolean }> {
    const body = record(await this.call("POST", "/turn", { json: input, signal }));
    if (typeof body.turnId !== "string") throw new AssistantError("server", ASSISTANT_MESSAGES.server);
    return { turnId: body.turnId, duplicate: body.duplicate === true };
  }

  /** The thread's realtime ticket, reused while it has more than a minute left. */
  async ticket(threadId: string, signal?: AbortSignal): Promise<AssistantTicket> {
    const now = (this.options.now ?? Date.now)();
    const kept = this.tickets.get(threadId);
    if (kept && kept.expiresAt - now > TICKET_MARGIN_MS) return kept;
    const ticket = readTicket(await this.call("POST", "/ticket", { json: { threadId }, signal }));
    if (ticket === null) throw new Error("The assistant ticket could not be read.");
    this.tickets.set(threadId, ticket);
    return ticket;
  }

  async pending(threadId: string): Promise<unknown[]> {
    const calls = record(await this.call("GET", "/pending", { query: { threadId } })).calls;
    return Array.isArray(calls) ? calls : [];
  }

  async questions(threadId: string): Promise<unknown[]> {
    const questions = record(await this.call("GET", "/questions", { query: { threadId } })).questions;
    return Array.isArray(questions) ? questions : [];
  }

  answer(body: unknown): Promise<unknown> {
    return this.call("POST", "/answer", { json: body });
  }

  /**
   * The thread's events after `after` as the service keeps them, read to the
   * last one, and the position after them; how a conversation opened afresh is
   * told again.
   */
  async history(threadId: string, after = 0, signal?: AbortSignal): Promise<{ events: AssistantEvent[]; next: number }> {
    const events: AssistantEvent[] = [];
    let position = after;
    for (;;) {
      const page = await this.call("GET", "/events", { query: { threadId, after: String(position) }, signal });
      const batch = readBatch(page, position);
      events.push(...batch.events);
      // A page that does not move the position on would be asked for forever.
      if (!batch.more || batch.next <= position) return { events, next: Math.max(position, batch.next) };
      position = batch.next;
    }
  }

  toolResult(threadId: string, result: unknown): Promise<unknown> {
    return this.call("POST", "/tool-result", { json: { threadId, result } });
  }

  cancel(threadId: string, turnId: string): Promise<unknown> {
    return this.call("POST", "/cancel", { json: { threadId, turnId } });
  }

  /** Refused without a request above 8 MiB. */
  async upload(file: Blob, name: string): Promise<unknown> {
    if (file.size > MAX_UPLOAD_BYTES) throw new AssistantError("invalid", UPLOAD_TOO_LARGE);
    return this.call("POST", "/upload", {
      body: file,
      headers: { "content-type": file.type || "application/octet-stream", "x-file-name": encodeURIComponent(name) },
      timeoutMs: UPLOAD_TIMEOUT_MS,
    });
  }

  /**
   * The bill reader's two independent readings of an uploaded bill, in its order;
   * a file it cannot read fails with the service's sentence.
   */
  async billReadings(fileId: string): Promise<unknown[]> {
    const passes = record(await this.call("POST", "/bill-readings", { json: { fileId }, timeoutMs: UPLOAD_TIMEOUT_MS })).passes;
    return Array.isArray(passes) ? passes : [];
  }

  /** The receipt reader's fields of one photo (JPEG, PNG or WebP), each with a confidence. */
  captureReceipt(image: string, mediaType: string): Promise<unknown> {
    return this.call("POST", "/capture", { json: { image, mediaType }, timeoutMs: UPLOAD_TIMEOUT_MS });
  }

  deleteThread(threadId: string): Promise<unknown> {
    this.tickets.delete(threadId);
    return this.call("POST", "/thread/delete", { json: { threadId } });
  }

  reportChange(body: unknown): Promise<unknown> {
    return this.call("POST", "/change", { json: body });
  }

  /**
   * The events of one turn after `after`, in order, ending with the turn's
   * `done` event or when `signal` aborts.
   */
  async *events(
    threadId: string,
    turnId: string,
    after: number,
    signal: AbortSignal,
  ): AsyncGenerator<AssistantEvent> {
    if (!this.polling) {
      let ticket: AssistantTicket | null = null;
      let client: RealtimeClient | null = null;
      try {
        ticket = await this.ticket(threadId, signal);
        client = (this.options.realtime ?? realtimeClientFor)(ticket.address);
      } catch (error) {
        if (error instanceof AssistantError || isAbortError(error)) throw error;
        // The realtime path is unusable here (an odd ticket, an address we will
        // not follow): poll for the rest of the page.
        this.polling = true;
      }
      if (ticket !== null && client !== null) {
        yield* this.subscribed(client, ticket, threadId, turnId, after, signal);
        return;
      }
    }
    yield* this.polled(threadId, turnId, after, signal);
  }

  private async *subscribed(
    client: RealtimeClient,
    ticket: AssistantTicket,
    threadId: string,
    turnId: string,
    after: number,
    signal: AbortSignal,
  ): AsyncGenerator<AssistantEvent> {
    const queue: AssistantEvent[] = [];
    let failure: AssistantError | null = null;
    let position = after;
    let wake: (() => void) | null = null;
    const notify = () => {
      wake?.();
      wake = null;
    };
    let unsubscribe = () => {};
    const subscribe = () => {
      unsubscribe = client.subscribe(
        ticket.query ?? DEFAULT_EVENTS_QUERY,
        { ticket: ticket.ticket, threadId, after: position },
        {
          onUpdate: (update) => {
            const batch = readBatch(update, position);
            queue.push(...batch.events);
            if (batch.next > position) {
              position = batch.next;
              unsubscribe();
              subscribe();
            }
            notify();
          },
          onError: () => {
            this.tickets.delete(threadId);
            failure = new AssistantError("server", ASSISTANT_MESSAGES.server);
            notify();
          },
        },
      );
    };
    signal.addEventListener("abort", notify);
    subscribe();
    try {
      while (!signal.aborted) {
        const event = queue.shift();
        if (event !== undefined) {
          yield event;
          if (endsTurn(event, turnId)) return;
          continue;
        }
        if (failure !== null) throw failure;
        await new Promise<void>((resolve) => {
          wake = resolve;
        });
      }
    } finally {
      signal.removeEventListener("abort", notify);
      unsubscribe();
    }
  }

  private async *polled(
    threadId: string,
    turnId: string,
    after: number,
    signal: AbortSignal,
  ): AsyncGenerator<AssistantEvent> {
    const sleep = this.options.sleep ?? abortableSleep;
    let position = after;
    while (!signal.aborted) {
      let page: unknown;
      try {
        page = await this.call("GET", "/events", { query: { threadId, after: String(position) }, signal });
      } catch (error) {
        if (signal.aborted) return;
        throw error;
      }
      const batch = readBatch(page, position);
      for (const event of batch.events) {
        yield event;
        if (endsTurn(event, turnId)) return;
      }
      position = Math.max(position, batch.next);
      if (!batch.more) await sleep(POLL_WAIT_MS, signal);
    }
  }
}
