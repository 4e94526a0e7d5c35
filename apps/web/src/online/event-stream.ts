// Server-sent events read over fetch, behind the part of the EventSource
// interface our subscribers use. Unlike the browser's EventSource it can send
// headers and a body, notices a connection that went silent, reports the HTTP
// status and retry-after of a refusal, and never reconnects by itself: each
// subscriber owns its reconnect policy.
import { retryAfterOf } from "./retry-after";
import type { FetchLike } from "./web-service";

export interface ServerEvent {
  type: string;
  data: string;
  lastEventId: string;
}

/** The event-stream format, fed with decoded text in any pieces. */
export class EventStreamParser {
  private buffer = "";
  private data = "";
  private type = "";
  private lastId = "";
  private started = false;
  /** The reconnection time the server asked for, when it did. */
  retryMs: number | undefined;

  push(text: string): ServerEvent[] {
    let chunk = text;
    if (!this.started && chunk.length > 0) {
      this.started = true;
      if (chunk.startsWith("\uFEFF")) chunk = chunk.slice(1);
    }
    this.buffer += chunk;
    const events: ServerEvent[] = [];
    for (;;) {
      const end = this.buffer.search(/[\r\n]/);
      if (end < 0) break;
      // A CR at the very end may be the first half of a CR LF still on its way.
      if (this.buffer[end] === "\r" && end === this.buffer.length - 1) break;
      const line = this.buffer.slice(0, end);
      const skip = this.buffer.startsWith("\r\n", end) ? 2 : 1;
      this.buffer = this.buffer.slice(end + skip);
      const event = this.line(line);
      if (event) events.push(event);
    }
    return events;
  }

  private line(line: string): ServerEvent | null {
    if (line === "") return this.dispatch();
    if (line.startsWith(":")) return null;
    const colon = line.indexOf(":");
    const field = colon < 0 ? line : line.slice(0, colon);
    let value = colon < 0 ? "" : line.slice(colon + 1);
    if (value.startsWith(" ")) value = value.slice(1);
    if (field === "data") this.data += `${value}\n`;
    else if (field === "event") this.type = value;
    else if (field === "id" && !value.includes("\u0000")) this.lastId = value;
    else if (field === "retry" && /^\d+$/.test(value)) this.retryMs = Number(value);
    return null;
  }

  private dispatch(): ServerEvent | null {
    const data = this.data;
    const type = this.type || "message";
    this.data = "";
    this.type = "";
    if (data === "") return null;
    return { type, data: data.slice(0, -1), lastEventId: this.lastId };
  }
}

export type StreamFailureReason = "status" | "not-a-stream" | "network" | "timeout" | "ended";

export interface StreamFailure {
  reason: StreamFailureReason;
  /** The HTTP status of a refused stream. */
  status?: number;
  retryAfterSeconds?: number;
}

/** The part of EventSource our subscribers use, plus why the stream failed. */
export interface EventStream {
  onopen: ((event: Event) => void) | null;
  onmessage: ((event: MessageEvent) => void) | null;
  onerror: ((event: Event) => void) | null;
  addEventListener(type: string, listener: (event: Event) => void): void;
  removeEventListener(type: string, listener: (event: Event) => void): void;
  close(): void;
  readonly readyState: number;
  readonly failure: StreamFailure | null;
}

export const CONNECTING = 0;
export const OPEN = 1;
export const CLOSED = 2;

export interface EventStreamOptions {
  fetch?: FetchLike;
  method?: "GET" | "POST";
  headers?: HeadersInit;
  body?: string;
  credentials?: RequestCredentials;
  /** The answer's headers must arrive within this time (default 30 s). */
  connectTimeoutMs?: number;
  /** A stream silent for this long counts as dropped (default: never). */
  idleTimeoutMs?: number;
}

const DEFAULT_CONNECT_TIMEOUT_MS = 30_000;

export function openEventStream(url: string, options: EventStreamOptions = {}): EventStream {
  const fetchImpl = options.fetch ?? ((input, init) => globalThis.fetch(input, init));
  const controller = new AbortController();
  const listeners = new Map<string, Set<(event: Event) => void>>();
  let state = CONNECTING;
  let failure: StreamFailure | null = null;
  let watchdog: ReturnType<typeof setTimeout> | undefined;

  const stream: EventStream = {
    onopen: null,
    onmessage: null,
    onerror: null,
    addEventListener(type, listener) {
      if (!listeners.has(type)) listeners.set(type, new Set());
      listeners.get(type)!.add(listener);
    },
    removeEventListener(type, listener) {
      listeners.get(type)?.delete(listener);
    },
    close() {
      if (state === CLOSED) return;
      state = CLOSED;
      clearTimeout(watchdog);
      controller.abort();
    },
    get readyState() {
      return state;
    },
    get failure() {
      return failure;
    },
  };

  function emit(type: string, event: Event): void {
    if (state === CLOSED && type !== "error") return;
    if (type === "open") stream.onopen?.(event);
    else if (type === "message") stream.onmessage?.(event as MessageEvent);
    else if (type === "error") stream.onerror?.(event);
    for (const listener of [...(listeners.get(type) ?? [])]) listener(event);
  }

  function fail(reason: StreamFailure): void {
    if (state === CLOSED) return;
    failure = reason;
    state = CLOSED;
    clearTimeout(watchdog);
    controller.abort();
    emit("error", new Event("error"));
  }

  function arm(ms: number | undefined): void {
    clearTimeout(watchdog);
    if (ms !== undefined) watchdog = setTimeout(() => fail({ reason: "timeout" }), ms);
  }

  async function read(): Promise<void> {
    arm(options.connectTimeoutMs ?? DEFAULT_CONNECT_TIMEOUT_MS);
    const headers = new Headers(options.headers);
    headers.set("accept", "text/event-stream");
    headers.set("cache-control", "no-store");
    const response = await fetchImpl(url, {
      method: options.method ?? "GET",
      headers,
      body: options.body,
      credentials: options.credentials,
      cache: "no-store",
      signal: controller.signal,
    });
    if (!response.ok) {
      return fail({ reason: "status", status: response.status, retryAfterSeconds: retryAfterOf(response) });
    }
    const type = response.headers.get("content-type") ?? "";
    if (!type.toLowerCase().startsWith("text/event-stream") || response.body === null) {
      return fail({ reason: "not-a-stream", status: response.status });
    }
    if (state === CLOSED) return;
    state = OPEN;
    arm(options.idleTimeoutMs);
    emit("open", new Event("open"));
    const reader = response.body.getReader();
    const decoder = new TextDecoder();
    const parser = new EventStreamParser();
    for (;;) {
      const { done, value } = await reader.read();
      if (state === CLOSED) return;
      if (done) return fail({ reason: "ended" });
      arm(options.idleTimeoutMs);
      for (const event of parser.push(decoder.decode(value, { stream: true }))) {
        emit(event.type, new MessageEvent(event.type, { data: event.data, lastEventId: event.lastEventId }));
        if (state === CLOSED) return;
      }
    }
  }

  read().catch(() => fail({ reason: "network" }));
  return stream;
}
