// The engine client's queue, closing, offline refusal, the till's hold and what it reports.
import { DbError } from "@/base/db-error";
import { WrittenArgs } from "@/base/value-encoding";
import { createBooksSession, createDbClient, type EngineHost, type Transport } from "./client";
import { queryClient, STATUS_KEY } from "./query-client";
import { setTelemetrySink } from "./telemetry-events";
import { setTillHoldHandler } from "./till-hold";

vi.mock("@/device/businesses", () => ({ activeBusiness: () => ({ id: "b", mode: "device" }) }));

function deferred<T = unknown>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

/** A transport whose calls stay open until the test settles them. */
function heldTransport() {
  const calls: { method: string; args: unknown[]; answer: ReturnType<typeof deferred> }[] = [];
  let active = 0;
  let maxActive = 0;
  const transport: Transport = (method, args) => {
    const answer = deferred();
    calls.push({ method, args, answer });
    active += 1;
    maxActive = Math.max(maxActive, active);
    return answer.promise.finally(() => {
      active -= 1;
    });
  };
  return { transport, calls, maxActive: () => maxActive };
}

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

function nativeHost(transport: Transport): EngineHost {
  return { kind: "native", businessId: "b", transport };
}

afterEach(() => {
  vi.unstubAllGlobals();
  setTelemetrySink(null);
});

describe("the per-window queue", () => {
  it("sends calls in call order, one at a time, each once; a failure does not stop the next", async () => {
    const held = heldTransport();
    const client = createDbClient(held.transport);
    const first = client.listBills({});
    const second = client.createBill({ n: 2 });
    const secondFailure = second.catch((error: unknown) => error);
    const third = client.balances({ to: "2025-01-31" });

    await flush();
    expect(held.calls.map((c) => c.method)).toEqual(["listBills"]);
    held.calls[0]!.answer.resolve([]);
    await flush();
    expect(held.calls.map((c) => c.method)).toEqual(["listBills", "createBill"]);
    held.calls[1]!.answer.reject({ message: "Unknown account a1", code: "UNKNOWN_ACCOUNT" });
    await flush();
    held.calls[2]!.answer.resolve({ total: 1 });

    await expect(first).resolves.toEqual([]);
    expect(await secondFailure).toMatchObject({ name: "DbError", code: "UNKNOWN_ACCOUNT" });
    await expect(third).resolves.toEqual({ total: 1 });
    expect(held.calls.map((c) => c.method)).toEqual(["listBills", "createBill", "balances"]);
    expect(held.maxActive()).toBe(1);
  });

  it("sends the reads between two writes together; a write and the status read wait for every call before them, and the calls after for them", async () => {
    const held = heldTransport();
    const client = createDbClient(held.transport);
    const sent = () => held.calls.map((c) => c.method);
    const answers = Promise.allSettled([
      client.listBills({}),
      client.balances({ to: "2025-01-31" }),
      client.createBill({}),
      client.listAccounts(),
      client.status(),
      client.counts({}),
    ]);
    await flush();
    expect(sent()).toEqual(["listBills", "balances"]);
    // Answered out of order: the write still waits for the first read.
    held.calls[1]!.answer.resolve(2);
    await flush();
    expect(sent()).toEqual(["listBills", "balances"]);
    held.calls[0]!.answer.reject({ message: "Unknown account a1", code: "UNKNOWN_ACCOUNT" });
    await flush();
    expect(sent()).toEqual(["listBills", "balances", "createBill"]);
    held.calls[2]!.answer.resolve(3);
    await flush();
    expect(sent()).toEqual(["listBills", "balances", "createBill", "listAccounts"]);
    held.calls[3]!.answer.resolve(4);
    await flush();
    expect(sent()).toEqual(["listBills", "balances", "createBill", "listAccounts", "status"]);
    held.calls[4]!.answer.resolve(5);
    await flush();
    held.calls[5]!.answer.resolve(6);
    expect((await answers).map((answer) => (answer.status === "fulfilled" ? answer.value : (answer.reason as DbError).code))).toEqual(["UNKNOWN_ACCOUNT", 2, 3, 4, 5, 6]);
    expect(sent()).toEqual(["listBills", "balances", "createBill", "listAccounts", "status", "counts"]);
  });

  it("lets a transport that orders its own calls receive them at once", async () => {
    const held = heldTransport();
    const client = createDbClient(Object.assign(held.transport, { managesOrdering: true }));
    void client.a!();
    void client.b!();
    await flush();
    expect(held.calls).toHaveLength(2);
  });

  it("is never taken for a promise", async () => {
    const client = createDbClient(async () => 1);
    expect(client.then).toBeUndefined();
    await expect(Promise.resolve(client)).resolves.toBe(client);
  });
});

describe("a worker target", () => {
  function fakeWorker() {
    const listeners = new Map<string, ((event: Event) => void)[]>();
    const posted: { id: number; method: string; args: unknown[] }[] = [];
    return {
      posted,
      postMessage: (message: unknown) => posted.push(message as (typeof posted)[number]),
      addEventListener: (type: string, listener: (event: Event) => void) =>
        listeners.set(type, [...(listeners.get(type) ?? []), listener]),
      emit: (type: string, data?: unknown) =>
        listeners.get(type)?.forEach((listener) => listener(new MessageEvent(type, { data }))),
    };
  }

  it("posts arguments written already as their bytes", () => {
    const worker = fakeWorker();
    const written = new WrittenArgs(new TextEncoder().encode('[{"lines":[]}]'), 0);
    void createDbClient(worker).importStatement(written);
    expect(worker.posted).toEqual([{ id: 1, method: "importStatement", argsText: written.bytes }]);
  });

  it("matches replies by id and fails every waiting call when the worker dies", async () => {
    const worker = fakeWorker();
    const client = createDbClient(worker);
    const a = client.status();
    const b = client.createInvoice({});
    const c = client.listBills();
    expect(worker.posted.map((m) => m.id)).toEqual([1, 2, 3]);
    worker.emit("message", { id: 2, ok: false, error: { name: "Error", message: "No", code: "INVALID_INPUT" } });
    worker.emit("message", { id: 1, ok: true, result: { ready: true } });
    worker.emit("error");
    await expect(a).resolves.toEqual({ ready: true });
    await expect(b).rejects.toMatchObject({ message: "No", code: "INVALID_INPUT" });
    await expect(c).rejects.toMatchObject({
      message: "Your books stopped responding. Reload the page to open them again.",
      code: "CLOSED",
    });
  });
});

describe("the books session", () => {
  const closing = "Tavoro is closing your books. Reload the page to open them again.";

  it("refuses calls while closing and after closing, and a second close answers at once", async () => {
    const held = heldTransport();
    const books = createBooksSession(nativeHost(held.transport));
    const pending = books.client.createInvoice({});
    const closed = books.close(1_000);
    await expect(books.client.status()).rejects.toMatchObject({ message: closing, code: "CLOSED" });

    // The status round trip that drains the queue is sent after the call already queued.
    held.calls[0]!.answer.resolve({ id: "inv1" });
    await flush();
    expect(held.calls.map((c) => c.method)).toEqual(["createInvoice", "status"]);
    held.calls[1]!.answer.resolve({});
    await expect(pending).resolves.toEqual({ id: "inv1" });
    await expect(closed).resolves.toBe(true);
    await expect(books.client.status()).rejects.toMatchObject({ code: "CLOSED" });
    await expect(books.assistant.status()).rejects.toMatchObject({
      message: "Reload the page to open your books again.",
      code: "CLOSED",
    });
    await expect(books.close()).resolves.toBe(true);
  });

  it("stays usable when closing takes longer than the time-out", async () => {
    vi.useFakeTimers();
    try {
      const slow = deferred();
      const books = createBooksSession(
        nativeHost((method) => (method === "postEntry" ? slow.promise : Promise.resolve([method]))),
      );
      void books.client.postEntry({});
      const closed = books.close(5_000);
      await vi.advanceTimersByTimeAsync(5_000);
      await expect(closed).resolves.toBe(false);
      expect(books.state()).toBe("open");
      const next = books.client.listAccounts();
      slow.resolve({});
      await expect(next).resolves.toEqual(["listAccounts"]);
    } finally {
      vi.useRealTimers();
    }
  });

  it("stops the cloud host once its transport drained", async () => {
    const stop = vi.fn();
    const books = createBooksSession({
      kind: "cloud",
      businessId: "b",
      transport: Object.assign(async () => ({}), { managesOrdering: true }),
      drain: async () => {},
      stop,
    });
    await expect(books.close()).resolves.toBe(true);
    expect(stop).toHaveBeenCalledOnce();
  });

  it("refuses cloud writes while offline without sending them, but still reads", async () => {
    vi.stubGlobal("navigator", { onLine: false });
    const sent: string[] = [];
    const books = createBooksSession({
      kind: "cloud",
      businessId: "b",
      transport: Object.assign(async (method: string) => sent.push(method), { managesOrdering: true }),
    });
    await expect(books.client.createInvoice({})).rejects.toMatchObject({
      message: "You're offline. Changes to cloud books wait until you're back online.",
      code: "OFFLINE",
    });
    await expect(books.client.batch([{ method: "listBills", args: [] }])).resolves.toBe(1);
    expect(sent).toEqual(["batch"]);
  });

  it("answers a failed cloud status as a not-ready status", async () => {
    const books = createBooksSession({
      kind: "cloud",
      businessId: "biz",
      transport: Object.assign(() => Promise.reject(new DbError("Cannot reach your books.", "OFFLINE")), {
        managesOrdering: true,
      }),
    });
    await expect(books.client.status()).resolves.toEqual({
      businessId: "biz",
      ready: false,
      lockedByOtherTab: false,
      storage: "cloud",
      sqliteVersion: "",
      company: null,
      error: "Cannot reach your books.",
      code: "OFFLINE",
    });
  });

  it("marks the status stale on damaged books, except for status itself", async () => {
    queryClient.setQueryData(STATUS_KEY, { ready: true });
    const stale = () => queryClient.getQueryState(STATUS_KEY)?.isInvalidated;
    const books = createBooksSession(
      nativeHost(() => Promise.reject({ message: "These books are damaged.", code: "BOOKS_DAMAGED" })),
    );
    await expect(books.client.status()).rejects.toBeInstanceOf(DbError);
    expect(stale()).toBe(false);
    await expect(books.client.listBills()).rejects.toMatchObject({ code: "BOOKS_DAMAGED" });
    expect(stale()).toBe(true);
    queryClient.clear();
  });

  // A runner's write that reaches a locked till while the person at it has just
  // pressed something (tapped their name, typed a PIN) is the runner's, not theirs.
  it("asks for a PIN for a person's write the till held back, never for the page's background work", async () => {
    const prompts: string[] = [];
    setTillHoldHandler(async (_code, method) => (prompts.push(method), false));
    vi.stubGlobal("navigator", { ...navigator, userActivation: { isActive: true } });
    const books = createBooksSession(nativeHost(() => Promise.reject({ message: "Enter your PIN to use the till.", code: "TILL_LOCKED" })));
    try {
      await expect(books.background.runRecurring("2027-01-02")).rejects.toMatchObject({ code: "TILL_LOCKED" });
      await expect(books.background.stockSetEtims("m1", { state: "SENT" })).rejects.toMatchObject({ code: "TILL_LOCKED" });
      expect(prompts).toEqual([]);
      await expect(books.client.runRecurring("2027-01-02")).rejects.toMatchObject({ code: "CANCELLED" });
      expect(prompts).toEqual(["runRecurring"]);
    } finally {
      setTillHoldHandler(null);
    }
  });

  it("tells the telemetry what succeeded", async () => {
    const record = vi.fn();
    const context = vi.fn();
    setTelemetrySink({ record, context });
    const books = createBooksSession(
      nativeHost(async (method) => (method === "status" ? { company: { packId: "za" } } : {})),
    );
    await books.client.recordMoney({ direction: "in" });
    await books.client.importStatement({ lines: new Array(1000).fill({}) });
    // Lines written already are counted as they were written.
    await books.client.importStatement(new WrittenArgs(new TextEncoder().encode("[]"), 5000));
    await books.client.status();
    expect(record.mock.calls).toEqual([
      ["transaction_recorded", { kind: "income" }],
      ["statement_imported", { source: "other", lines_bucket: "101-1000" }],
      ["statement_imported", { source: "other", lines_bucket: "1000+" }],
    ]);
    expect(context).toHaveBeenCalledWith("ZA", "en-ZA");
  });

  // Both ways the engine pages what the assistant reads: every call it makes is one aiExecute.
  it.each(["device", "cloud"] as const)("runs the assistant's calls through aiExecute on a %s book, a later page as it came", async (kind) => {
    const sent: [string, unknown[]][] = [];
    const record = async (method: string, args: unknown[]) => {
      sent.push([method, args]);
      return method === "status" ? { ready: true } : "done";
    };
    const remote = Object.assign(record, { managesOrdering: true as const, drain: async () => {}, isOwnRequest: () => false });
    const host: EngineHost =
      kind === "device"
        ? nativeHost(record)
        : { kind: "cloud", businessId: "b", transport: Object.assign(async () => ({}), { managesOrdering: true }), openAssistant: () => remote };
    const books = createBooksSession(host);
    await expect(books.assistant.createBill({ total: 5 })).resolves.toBe("done");
    await expect(books.assistant.aiExecute("listInvoices", [null], { cursor: "200" })).resolves.toBe("done");
    await expect(books.assistant.status()).resolves.toEqual({ ready: true });
    expect(sent).toEqual([
      ["aiExecute", ["createBill", [{ total: 5 }]]],
      ["aiExecute", ["listInvoices", [null], { cursor: "200" }]],
      ["status", []],
    ]);
  });
});
