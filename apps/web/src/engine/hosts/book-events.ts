// The change events of a cloud book: a server-sent event stream that tells open
// screens what changed, reconnecting with growing waits and resetting whenever a
// sequence number is missed.

export interface BookEvent {
  seq: number;
  areas: string[];
  request?: string;
  actor?: unknown;
}

/** The part of EventSource the subscription uses. */
export interface EventStream {
  onopen: ((event: Event) => void) | null;
  onmessage: ((event: MessageEvent) => void) | null;
  onerror: ((event: Event) => void) | null;
  addEventListener(type: string, listener: (event: Event) => void): void;
  close(): void;
}

export interface BookEventOptions {
  baseUrl: string;
  getTicket: (force: boolean) => Promise<string>;
  onEvent: (event: BookEvent) => void;
  onReset: () => void;
  onError?: (error: unknown) => void;
  /** The stream opened (the connection indicator shows it). */
  onOpen?: () => void;
  eventSource?: (url: string) => EventStream;
}

const MAX_WAIT_MS = 30_000;
const FIRST_WAIT_MS = 500;
const BLOCKING_CODES = new Set(["UNAUTHORIZED", "FORBIDDEN"]);

/** The wait before reconnect number `attempt` (from 0): 500 ms doubling up to 30 s. */
export function reconnectDelay(attempt: number): number {
  return Math.min(MAX_WAIT_MS, FIRST_WAIT_MS * 2 ** Math.min(attempt, 6));
}

function readEvent(data: unknown): BookEvent | null {
  let value: unknown;
  try {
    value = JSON.parse(String(data));
  } catch {
    return null;
  }
  if (typeof value !== "object" || value === null) return null;
  const event = value as Record<string, unknown>;
  if (!Number.isSafeInteger(event.seq) || !Array.isArray(event.areas)) return null;
  return event as unknown as BookEvent;
}

function errorCode(error: unknown): unknown {
  return typeof error === "object" && error !== null ? (error as { code?: unknown }).code : undefined;
}

/** Follows the book's events until the returned stop function is called. */
export function subscribeBookEvents(options: BookEventOptions): () => void {
  const open = options.eventSource ?? ((url: string) => new EventSource(url) as unknown as EventStream);
  let stream: EventStream | null = null;
  let timer: ReturnType<typeof setTimeout> | null = null;
  let attempt = 0;
  let lastSeq: number | null = null;
  let blocked = false;
  let stopped = false;

  const reconnectLater = () => {
    if (stopped || timer !== null) return;
    const wait = reconnectDelay(attempt);
    attempt += 1;
    timer = setTimeout(() => {
      timer = null;
      void connect(true);
    }, wait);
  };

  const onMessage = (message: MessageEvent) => {
    const event = readEvent(message.data);
    if (event === null) {
      options.onReset();
      return;
    }
    if (lastSeq !== null && event.seq !== lastSeq + 1) options.onReset();
    lastSeq = event.seq;
    options.onEvent(event);
  };

  async function connect(force: boolean): Promise<void> {
    let ticket: string;
    try {
      ticket = await options.getTicket(force);
    } catch (error) {
      if (stopped) return;
      options.onError?.(error);
      const code = errorCode(error);
      // A refused ticket will be refused again until something changes for the user.
      if (typeof code === "string" && BLOCKING_CODES.has(code)) blocked = true;
      else reconnectLater();
      return;
    }
    if (stopped) return;
    const source = open(`${options.baseUrl}/events?ticket=${encodeURIComponent(ticket)}`);
    stream = source;
    source.onopen = () => {
      attempt = 0;
      options.onOpen?.();
      options.onReset();
    };
    source.addEventListener("reset", () => {
      lastSeq = null;
      options.onReset();
    });
    source.onmessage = onMessage;
    source.onerror = (event) => {
      source.close();
      if (stream === source) stream = null;
      options.onError?.(event);
      reconnectLater();
    };
  }

  const restart = () => {
    if (!blocked || stopped) return;
    blocked = false;
    attempt = 0;
    void connect(true);
  };
  const onVisibility = () => {
    if (document.visibilityState === "visible") restart();
  };
  if (typeof window !== "undefined") window.addEventListener("online", restart);
  if (typeof document !== "undefined") document.addEventListener("visibilitychange", onVisibility);

  void connect(false);

  return () => {
    stopped = true;
    stream?.close();
    stream = null;
    if (timer !== null) clearTimeout(timer);
    timer = null;
    if (typeof window !== "undefined") window.removeEventListener("online", restart);
    if (typeof document !== "undefined") document.removeEventListener("visibilitychange", onVisibility);
  };
}
