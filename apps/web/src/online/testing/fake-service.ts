// A programmable stand-in for the maker's web service in unit tests: a fetch
// function whose routes answer with chosen statuses, headers and bodies, after
// a delay, by dropping the connection, or with an event stream the test feeds,
// ends or drops. It honours abort signals as a browser does and records every
// request it saw.

export interface FakeRequest {
  method: string;
  url: URL;
  headers: Headers;
  credentials: RequestCredentials | undefined;
  body: unknown;
  /** The body as text when it was text (JSON bodies are). */
  text: string | null;
  json(): unknown;
}

export interface FakeReply {
  status?: number;
  headers?: Record<string, string>;
  json?: unknown;
  text?: string;
  bytes?: Uint8Array;
  /** Milliseconds before the answer's headers arrive. */
  delayMs?: number;
  /** The connection fails instead of answering. */
  drop?: boolean;
  stream?: FakeEventStream;
}

export type FakeHandler = FakeReply | ((request: FakeRequest) => FakeReply | Promise<FakeReply>);

function abortReason(signal: AbortSignal): unknown {
  return signal.reason ?? new DOMException("The operation was aborted.", "AbortError");
}

/** An event stream body the test writes to. */
export class FakeEventStream {
  private controller: ReadableStreamDefaultController<Uint8Array> | null = null;
  private readonly pending: Uint8Array[] = [];
  private closedWith: "end" | { error: unknown } | null = null;
  private readonly encoder = new TextEncoder();
  /** Becomes true once a request is reading this stream. */
  connected = false;

  body(signal: AbortSignal | null | undefined): ReadableStream<Uint8Array> {
    this.connected = true;
    return new ReadableStream<Uint8Array>({
      start: (controller) => {
        this.controller = controller;
        for (const chunk of this.pending.splice(0)) controller.enqueue(chunk);
        if (this.closedWith === "end") controller.close();
        else if (this.closedWith) controller.error(this.closedWith.error);
        signal?.addEventListener("abort", () => {
          try {
            controller.error(abortReason(signal));
          } catch {
            // Already closed.
          }
        });
      },
    });
  }

  /** Writes raw event-stream text (may split events anywhere). */
  write(text: string): this {
    const chunk = this.encoder.encode(text);
    if (!this.controller) this.pending.push(chunk);
    else {
      try {
        this.controller.enqueue(chunk);
      } catch {
        // The reader went away: what the server writes now reaches no one.
      }
    }
    return this;
  }

  /** Writes one event: `data` (objects as JSON), optional name and id. */
  send(data: unknown, options: { event?: string; id?: string } = {}): this {
    const text = typeof data === "string" ? data : JSON.stringify(data);
    let frame = "";
    if (options.event) frame += `event: ${options.event}\n`;
    if (options.id) frame += `id: ${options.id}\n`;
    for (const line of text.split("\n")) frame += `data: ${line}\n`;
    return this.write(`${frame}\n`);
  }

  /** The server closes the stream cleanly. */
  end(): void {
    if (!this.controller) this.closedWith = "end";
    else this.settle(() => this.controller!.close());
  }

  /** The connection breaks mid-stream. */
  drop(): void {
    const error = new TypeError("network error");
    if (!this.controller) this.closedWith = { error };
    else this.settle(() => this.controller!.error(error));
  }

  private settle(close: () => void): void {
    try {
      close();
    } catch {
      // Already closed by the reader's abort.
    }
  }
}

function requestFrom(input: string, init: RequestInit = {}): FakeRequest {
  const body = init.body ?? null;
  const text = typeof body === "string" ? body : null;
  return {
    method: (init.method ?? "GET").toUpperCase(),
    url: new URL(input),
    headers: new Headers(init.headers),
    credentials: init.credentials,
    body,
    text,
    json: () => (text === null ? undefined : (JSON.parse(text) as unknown)),
  };
}

function delay(ms: number, signal: AbortSignal | null | undefined): Promise<void> {
  return new Promise((resolve, reject) => {
    if (signal?.aborted) return reject(abortReason(signal));
    const timer = setTimeout(resolve, ms);
    signal?.addEventListener("abort", () => {
      clearTimeout(timer);
      reject(abortReason(signal));
    });
  });
}

export class FakeService {
  readonly requests: FakeRequest[] = [];
  private readonly routes: { method: string; path: string | RegExp; handlers: FakeHandler[] }[] = [];

  /**
   * Answers requests to the path (exact pathname, or a pattern) with the
   * handlers in turn; the last one keeps answering.
   */
  on(method: string, path: string | RegExp, ...handlers: FakeHandler[]): this {
    this.routes.unshift({ method: method.toUpperCase(), path, handlers });
    return this;
  }

  /** The requests made to a pathname. */
  to(path: string): FakeRequest[] {
    return this.requests.filter((request) => request.url.pathname === path);
  }

  readonly fetch = async (input: string, init: RequestInit = {}): Promise<Response> => {
    const request = requestFrom(input, init);
    this.requests.push(request);
    const signal = init.signal;
    if (signal?.aborted) throw abortReason(signal);
    const route = this.routes.find(
      (candidate) =>
        candidate.method === request.method &&
        (typeof candidate.path === "string"
          ? candidate.path === request.url.pathname
          : candidate.path.test(request.url.pathname)),
    );
    if (!route) return new Response(JSON.stringify({ error: "No such route" }), { status: 404 });
    const handler = route.handlers.length > 1 ? route.handlers.shift()! : route.handlers[0]!;
    const reply = typeof handler === "function" ? await handler(request) : handler;
    if (reply.delayMs) await delay(reply.delayMs, signal);
    if (reply.drop) throw new TypeError("Failed to fetch");
    const headers = new Headers(reply.headers);
    let body: BodyInit | null = null;
    if (reply.stream) {
      if (!headers.has("content-type")) headers.set("content-type", "text/event-stream");
      body = reply.stream.body(signal);
    } else if (reply.json !== undefined) {
      if (!headers.has("content-type")) headers.set("content-type", "application/json");
      body = JSON.stringify(reply.json);
    } else if (reply.text !== undefined) {
      body = reply.text;
    } else if (reply.bytes) {
      body = reply.bytes as BodyInit;
    }
    return new Response(body, { status: reply.status ?? 200, headers });
  };
}
