// The change events of a cloud book: sequence gaps, reconnects, blocking.
import { DbError } from "@/base/db-error";
import { reconnectDelay, subscribeBookEvents, type EventStream } from "./book-events";

class FakeStream implements EventStream {
  onopen: ((event: Event) => void) | null = null;
  onmessage: ((event: MessageEvent) => void) | null = null;
  onerror: ((event: Event) => void) | null = null;
  closed = false;
  private resets: ((event: Event) => void)[] = [];
  constructor(readonly url: string) {}
  addEventListener(type: string, listener: (event: Event) => void) {
    if (type === "reset") this.resets.push(listener);
  }
  close() {
    this.closed = true;
  }
  message(data: unknown) {
    this.onmessage?.(new MessageEvent("message", { data: typeof data === "string" ? data : JSON.stringify(data) }));
  }
  reset() {
    this.resets.forEach((listener) => listener(new Event("reset")));
  }
}

function subscribe(getTicket: (force: boolean) => Promise<string> = async () => "tk/1") {
  const streams: FakeStream[] = [];
  const log: string[] = [];
  const stop = subscribeBookEvents({
    baseUrl: "https://books.example.com/v1/books/bk1",
    getTicket,
    onEvent: (event) => log.push(`event ${event.seq}`),
    onReset: () => log.push("reset"),
    onError: () => log.push("error"),
    eventSource: (url) => {
      const stream = new FakeStream(url);
      streams.push(stream);
      return stream;
    },
  });
  return { streams, log, stop };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("book events", () => {
  it("resets once before an event that skips a sequence number, and on a bad event", async () => {
    const { streams, log } = subscribe();
    await vi.advanceTimersByTimeAsync(0);
    expect(streams[0]!.url).toBe("https://books.example.com/v1/books/bk1/events?ticket=tk%2F1");
    for (const seq of [4, 5, 7]) streams[0]!.message({ seq, areas: ["sales"] });
    streams[0]!.message({ seq: 8.5, areas: [] });
    streams[0]!.message("not json");
    streams[0]!.reset();
    streams[0]!.message({ seq: 20, areas: [] });
    expect(log).toEqual(["event 4", "event 5", "reset", "event 7", "reset", "reset", "reset", "event 20"]);
  });

  it("waits 500 ms doubling up to 30 s between reconnects, with a forced ticket each time", async () => {
    expect([0, 1, 2, 3, 4, 5, 6, 7, 20].map(reconnectDelay)).toEqual([
      500, 1_000, 2_000, 4_000, 8_000, 16_000, 30_000, 30_000, 30_000,
    ]);
    const getTicket = vi.fn(async () => "t");
    const { streams, stop } = subscribe(getTicket);
    await vi.advanceTimersByTimeAsync(0);
    streams[0]!.onerror?.(new Event("error"));
    expect(streams[0]!.closed).toBe(true);
    await vi.advanceTimersByTimeAsync(499);
    expect(streams).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(streams).toHaveLength(2);
    expect(getTicket.mock.calls).toEqual([[false], [true]]);
    streams[1]!.onopen?.(new Event("open"));
    streams[1]!.onerror?.(new Event("error"));
    await vi.advanceTimersByTimeAsync(500);
    expect(streams).toHaveLength(3);
    stop();
    expect(streams[2]!.closed).toBe(true);
  });

  it("stops reconnecting after a refused ticket until the browser is online again", async () => {
    let refuse = true;
    const { streams, log } = subscribe(async () => {
      if (refuse) throw new DbError("Cannot open these books right now.", "FORBIDDEN");
      return "t";
    });
    await vi.advanceTimersByTimeAsync(60_000);
    expect(streams).toHaveLength(0);
    expect(log).toEqual(["error"]);
    refuse = false;
    window.dispatchEvent(new Event("online"));
    await vi.advanceTimersByTimeAsync(0);
    expect(streams).toHaveLength(1);
  });
});
