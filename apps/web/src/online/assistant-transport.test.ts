import { ASSISTANT_MESSAGES, HttpTransport, MAX_UPLOAD_BYTES, UPLOAD_TOO_LARGE, type AssistantEvent } from "./assistant-transport";
import { AssistantError } from "./errors";
import { createRealtimeClient } from "./realtime";
import { FakeEventStream, FakeService, type FakeReply } from "./testing/fake-service";
import { createWebService } from "./web-service";

const HOUR_MS = 3_600_000;

function setUp(options: { bookKind?: "cloud" | "device"; now?: () => number; ticket?: object } = {}) {
  const fake = new FakeService();
  fake.on("POST", "/api/assistant/ticket", {
    json: { address: "https://rt.example", ticket: "tk-1", expiresAt: Date.now() + HOUR_MS, ...options.ticket },
  });
  // Each realtime subscription gets a stream of its own, with the position it asked from.
  const subscriptions: { after: unknown; stream: FakeEventStream }[] = [];
  fake.on("POST", "/subscribe", (request) => {
    const stream = new FakeEventStream();
    const { args } = request.json() as { args: { after: unknown } };
    subscriptions.push({ after: args.after, stream });
    return { stream };
  });
  const service = createWebService({
    originSetting: "https://svc.example",
    fetch: fake.fetch,
    isDesktop: () => false,
    invoke: async () => null,
  });
  const sleep = vi.fn(async () => {});
  const transport = new HttpTransport({
    bookId: "book1234",
    bookKind: options.bookKind ?? "cloud",
    deviceAuthorization: async () => "Device sig",
    service,
    realtime: (address) => createRealtimeClient(address, { fetch: fake.fetch }),
    sleep,
    now: options.now,
  });
  return { fake, transport, subscriptions, sleep };
}

async function collect(events: AsyncGenerator<AssistantEvent>): Promise<AssistantEvent[]> {
  const seen: AssistantEvent[] = [];
  for await (const event of events) seen.push(event);
  return seen;
}

describe("assistant calls", () => {
  it("name the book on every request, with cookies and JSON labelled", async () => {
    const { fake, transport } = setUp({ bookKind: "device" });
    fake.on("POST", "/api/assistant/turn", { json: { turnId: "t1" } });
    expect(await transport.startTurn({ text: "hi" })).toEqual({ turnId: "t1", duplicate: false });
    const request = fake.to("/api/assistant/turn")[0]!;
    expect(request.headers.get("x-tavoro-book-id")).toBe("book1234");
    expect(request.headers.get("x-tavoro-book-kind")).toBe("device");
    expect(request.headers.get("content-type")).toBe("application/json");
    expect(request.headers.get("authorization")).toBe("Device sig");
    expect(request.credentials).toBe("include");
  });

  it.each<[string, FakeReply, Partial<AssistantError>]>([
    ["400", { status: 400 }, { kind: "invalid", message: ASSISTANT_MESSAGES.invalid }],
    ["404", { status: 404, text: "nope" }, { kind: "disabled", message: ASSISTANT_MESSAGES.disabled }],
    ["429", { status: 429, headers: { "retry-after": "20" } }, { kind: "rate_limited", retryAfterSeconds: 20 }],
    ["500 with a message", { status: 500, json: { message: "Model busy" } }, { kind: "server", message: "Model busy" }],
    ["502 with an error", { status: 502, json: { error: "Bad gateway" } }, { kind: "server", message: "Bad gateway" }],
    ["a dropped connection", { drop: true }, { kind: "offline", message: ASSISTANT_MESSAGES.offline, status: 0 }],
  ])("shape a %s failure", async (_case, reply, expected) => {
    const { fake, transport } = setUp();
    fake.on("GET", "/api/assistant/pending", reply);
    const error = await transport.pending("th1").catch((caught: unknown) => caught);
    expect(error).toBeInstanceOf(AssistantError);
    expect(error).toMatchObject(expected);
  });

  it("refuse an upload over 8 MiB without a request, and label the others", async () => {
    const { fake, transport } = setUp();
    fake.on("POST", "/api/assistant/upload", { json: { id: "f1" } });
    await expect(transport.upload(new Blob([new Uint8Array(MAX_UPLOAD_BYTES + 1)]), "big.pdf")).rejects.toThrow(
      UPLOAD_TOO_LARGE,
    );
    expect(fake.requests).toHaveLength(0);
    await transport.upload(new Blob(["x"], { type: "image/png" }), "risiti ya duka.png");
    const request = fake.to("/api/assistant/upload")[0]!;
    expect(request.headers.get("x-file-name")).toBe("risiti%20ya%20duka.png");
    expect(request.headers.get("content-type")).toBe("image/png");
  });

  it("ask for an uploaded bill's readings, and pass on the reader's refusal", async () => {
    const { fake, transport } = setUp();
    fake.on("POST", "/api/assistant/bill-readings", { json: { passes: [{ total: "1.00" }, { total: "1.00" }] } });
    expect(await transport.billReadings("f1")).toEqual([{ total: "1.00" }, { total: "1.00" }]);
    expect(fake.to("/api/assistant/bill-readings")[0]!.json()).toEqual({ fileId: "f1" });
    fake.on("POST", "/api/assistant/bill-readings", { status: 422, json: { message: "No bill in this file." } });
    await expect(transport.billReadings("f2")).rejects.toMatchObject({ kind: "server", message: "No bill in this file." });
  });

  it("keep a thread's ticket while it has more than a minute left", async () => {
    let now = Date.now();
    const { fake, transport } = setUp({ now: () => now });
    await transport.ticket("th1");
    now += HOUR_MS - 61_000;
    await transport.ticket("th1");
    expect(fake.to("/api/assistant/ticket")).toHaveLength(1);
    now += 2_000;
    await transport.ticket("th1");
    expect(fake.to("/api/assistant/ticket")).toHaveLength(2);
  });
});

describe("events of a turn", () => {
  it("renew the subscription each time the position moves, and stop at the turn's done", async () => {
    const { transport, subscriptions } = setUp();
    const events = collect(transport.events("th1", "turn-2", 0, new AbortController().signal));
    await vi.waitFor(() => expect(subscriptions).toHaveLength(1));
    subscriptions[0]!.stream.send({ events: [{ type: "text", n: 1 }], next: 5 });
    await vi.waitFor(() => expect(subscriptions).toHaveLength(2));
    subscriptions[1]!.stream.send({ events: [{ type: "done", turnId: "turn-1" }], next: 9 });
    await vi.waitFor(() => expect(subscriptions).toHaveLength(3));
    subscriptions[2]!.stream.send({ events: [{ type: "text", n: 2 }], next: 9 });
    subscriptions[2]!.stream.send({ events: [{ type: "done", turnId: "turn-2" }, { type: "text", n: 3 }], next: 9 });
    expect((await events).map((event) => event.n ?? event.turnId)).toEqual([1, "turn-1", 2, "turn-2"]);
    expect(subscriptions.map((subscription) => subscription.after)).toEqual([0, 5, 9]);
  });

  it("fail with a server error when the subscription drops, and take a new ticket next time", async () => {
    const { fake, transport, subscriptions } = setUp();
    const first = collect(transport.events("th1", "t", 0, new AbortController().signal));
    await vi.waitFor(() => expect(subscriptions).toHaveLength(1));
    subscriptions[0]!.stream.drop();
    await expect(first).rejects.toMatchObject({ kind: "server", message: ASSISTANT_MESSAGES.server });
    const controller = new AbortController();
    const second = collect(transport.events("th1", "t", 0, controller.signal));
    await vi.waitFor(() => expect(subscriptions).toHaveLength(2));
    expect(fake.to("/api/assistant/ticket")).toHaveLength(2);
    controller.abort();
    expect(await second).toEqual([]);
  });

  it("poll for the rest of the page when the realtime address is not secure", async () => {
    const { fake, transport, sleep, subscriptions } = setUp({ ticket: { address: "http://rt.example" } });
    fake.on(
      "GET",
      "/api/assistant/events",
      { json: { events: [{ type: "text", n: 1 }], next: 4, more: true } },
      { json: { events: [], next: 4 } },
      { json: { events: [{ type: "done", turnId: "t" }], next: 6 } },
    );
    const seen = await collect(transport.events("th1", "t", 2, new AbortController().signal));
    expect(seen.map((event) => event.type)).toEqual(["text", "done"]);
    expect(fake.to("/api/assistant/events").map((request) => request.url.searchParams.get("after"))).toEqual([
      "2",
      "4",
      "4",
    ]);
    expect(sleep).toHaveBeenCalledTimes(1);
    expect(subscriptions).toHaveLength(0);
    expect(transport.pollsEvents).toBe(true);
  });

  it("tell a thread again from its events, page by page, without the realtime path", async () => {
    const { fake, transport, subscriptions } = setUp();
    fake.on(
      "GET",
      "/api/assistant/events",
      { json: { events: [{ type: "message", seq: 1 }, { type: "text", seq: 2 }], next: 2, more: true } },
      // A page that says more without moving on ends the reading rather than looping.
      { json: { events: [{ type: "done", seq: 3 }], next: 3, more: true } },
      { json: { events: [], next: 3, more: true } },
    );
    const told = await transport.history("th1");
    expect([told.events.map((event) => event.type), told.next]).toEqual([["message", "text", "done"], 3]);
    expect(fake.to("/api/assistant/events").map((request) => request.url.searchParams.get("after"))).toEqual(["0", "2", "3"]);
    expect(subscriptions).toHaveLength(0);
  });

  it("pass a failed ticket through instead of polling", async () => {
    const { fake, transport } = setUp();
    fake.on("POST", "/api/assistant/ticket", { status: 404 });
    await expect(collect(transport.events("th1", "t", 0, new AbortController().signal))).rejects.toMatchObject({
      kind: "disabled",
    });
    expect(transport.pollsEvents).toBe(false);
  });
});
