import { CLOSED, EventStreamParser, OPEN, openEventStream, type EventStream } from "./event-stream";
import { FakeEventStream, FakeService, type FakeReply } from "./testing/fake-service";

describe("EventStreamParser", () => {
  it("reads events split anywhere, with every line ending", () => {
    const text =
      "\uFEFF: comment\r\nevent: reset\r\ndata: {}\r\n\r\ndata: line one\ndata: line two\nid: 7\n\ndata:no space\rretry: 1500\r\r\n";
    for (const size of [1, 2, 3, text.length]) {
      const parser = new EventStreamParser();
      const events = [];
      for (let at = 0; at < text.length; at += size) events.push(...parser.push(text.slice(at, at + size)));
      expect(events).toEqual([
        { type: "reset", data: "{}", lastEventId: "" },
        { type: "message", data: "line one\nline two", lastEventId: "7" },
        { type: "message", data: "no space", lastEventId: "7" },
      ]);
      expect(parser.retryMs).toBe(1_500);
    }
  });

  it("dispatches nothing for an event without data or an unfinished one", () => {
    const parser = new EventStreamParser();
    expect(parser.push("event: ping\n\ndata: half")).toEqual([]);
  });
});

function watch(stream: EventStream) {
  const seen: string[] = [];
  stream.onopen = () => seen.push("open");
  stream.onmessage = (event) => seen.push(`message ${event.data}`);
  stream.addEventListener("reset", () => seen.push("reset"));
  const failed = new Promise<void>((resolve) => {
    stream.onerror = () => {
      seen.push("error");
      resolve();
    };
  });
  return { seen, failed };
}

function open(reply: FakeReply, options: Parameters<typeof openEventStream>[1] = {}) {
  const fake = new FakeService().on("GET", "/events", reply);
  return openEventStream("https://books.example/events", { fetch: fake.fetch, ...options });
}

describe("openEventStream", () => {
  it("delivers messages and named events until the connection drops", async () => {
    const body = new FakeEventStream().send({ seq: 1 }).send("", { event: "reset" }).send("x");
    const stream = open({ stream: body });
    const { seen, failed } = watch(stream);
    await vi.waitFor(() => expect(seen).toHaveLength(4));
    expect(stream.readyState).toBe(OPEN);
    body.send({ seq: 2 });
    await vi.waitFor(() => expect(seen).toHaveLength(5));
    body.drop();
    await failed;
    expect(seen).toEqual(["open", 'message {"seq":1}', "reset", "message x", 'message {"seq":2}', "error"]);
    expect(stream.failure).toEqual({ reason: "network" });
    expect(stream.readyState).toBe(CLOSED);
  });

  it("counts a stream the server ended as dropped", async () => {
    const body = new FakeEventStream().send("last");
    body.end();
    const stream = open({ stream: body });
    await watch(stream).failed;
    expect(stream.failure).toEqual({ reason: "ended" });
  });

  it.each<[string, FakeReply, object]>([
    ["a refusal", { status: 503, headers: { "retry-after": "12" }, text: "" }, { reason: "status", status: 503, retryAfterSeconds: 12 }],
    ["an answer that is not a stream", { json: { ok: true } }, { reason: "not-a-stream", status: 200 }],
    ["a connection that fails", { drop: true }, { reason: "network" }],
  ])("reports %s without opening", async (_case, reply, failure) => {
    const stream = open(reply);
    const { seen, failed } = watch(stream);
    await failed;
    expect(seen).toEqual(["error"]);
    expect(stream.failure).toEqual(failure);
  });

  it("drops a stream that stays silent, and one whose answer never comes", async () => {
    vi.useFakeTimers();
    try {
      const silent = open({ stream: new FakeEventStream() }, { idleTimeoutMs: 45_000 });
      const slow = open({ delayMs: 120_000, stream: new FakeEventStream() }, { connectTimeoutMs: 10_000 });
      const silentWatch = watch(silent);
      const slowWatch = watch(slow);
      await vi.advanceTimersByTimeAsync(10_000);
      expect(slow.failure).toEqual({ reason: "timeout" });
      expect(silentWatch.seen).toEqual(["open"]);
      await vi.advanceTimersByTimeAsync(35_000);
      expect(silent.failure).toEqual({ reason: "timeout" });
      expect(slowWatch.seen).toEqual(["error"]);
    } finally {
      vi.useRealTimers();
    }
  });

  it("says nothing more once closed", async () => {
    const body = new FakeEventStream();
    const stream = open({ stream: body });
    const { seen } = watch(stream);
    await vi.waitFor(() => expect(seen).toEqual(["open"]));
    stream.close();
    body.send("late");
    await new Promise((resolve) => setTimeout(resolve, 10));
    expect(seen).toEqual(["open"]);
    expect(stream.failure).toBeNull();
  });
});
