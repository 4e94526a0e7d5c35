// @vitest-environment node
// The browser engine worker over a stand-in engine: the lock between tabs, the
// opening, one request at a time, the integrity check behind early requests, a
// damaged book closed for good, imports, byte answers and the replies.
import { DbError } from "@/base/db-error";
import { memoryBackend, type FileBackend } from "./book-files";
import type { BookHandle } from "./book-module";
import { type BooksWorkerDeps, startBooksWorker, takeLockWhileAlive } from "./books-worker";

const ID = "acme2024";
const WORKER_NAME = `tavoro-books-worker:${ID}`;

/** A lock manager of one origin, shared by the tabs of a test. */
function fakeLocks() {
  const held = new Set<string>();
  return {
    request(name: string, _options: LockOptions, callback: (lock: Lock | null) => unknown) {
      const free = !held.has(name);
      if (free) held.add(name);
      const result = Promise.resolve(callback(free ? ({ name, mode: "exclusive" } as Lock) : null));
      return result.finally(() => held.delete(name));
    },
  } as unknown as Pick<LockManager, "request">;
}

/** A stand-in engine book: every call is logged; answers and failures are set per method. */
function fakeBook() {
  const calls: string[] = [];
  const answers = new Map<string, (args: string) => unknown>();
  let pending = true;
  let damaged = false;
  const book: BookHandle & {
    calls: string[];
    answers: typeof answers;
    damage(): void;
    freed: boolean;
    keys: (number[] | null)[];
  } = {
    calls,
    answers,
    freed: false,
    keys: [],
    damage: () => {
      damaged = true;
    },
    open(id, journal, key) {
      calls.push(`open ${id} ${journal}`);
      book.keys.push(key === null ? null : Array.from(key));
    },
    sqliteVersion: () => "3.40.1",
    request(method, args) {
      if (method !== "company") calls.push(`${method} ${args}`);
      const answer = answers.get(method);
      return answer ? answer(args) : method === "company" ? { name: "Acme", packId: "ke", currency: "KES" } : { ok: method };
    },
    attach(mime, entry, bytes) {
      calls.push(`attach ${mime} ${entry} ${bytes.length}`);
      return { id: "att1" };
    },
    exportDatabase: () => {
      calls.push("export");
      return Uint8Array.of(83, 81, 76);
    },
    importDatabase(bytes) {
      calls.push(`import ${bytes.length}`);
      return null;
    },
    integrityPending: () => pending,
    verify() {
      calls.push("verify");
      pending = false;
      if (damaged) throw new DbError("The book failed its integrity check", "INVALID_DATABASE");
    },
    free() {
      book.freed = true;
    },
  };
  return book;
}

interface Posted {
  message: { id: number; ok: boolean; result?: unknown; error?: { name: string; message: string; code?: string } };
  transfer: Transferable[];
}

function startTab(
  options: { locks?: Pick<LockManager, "request">; book?: ReturnType<typeof fakeBook>; name?: string } & Partial<BooksWorkerDeps> = {},
) {
  const book = options.book ?? fakeBook();
  const locks = options.locks ?? fakeLocks();
  const posted: Posted[] = [];
  let files: FileBackend | null = null;
  const worker = startBooksWorker({
    workerName: options.name ?? WORKER_NAME,
    findBusiness: async (name) =>
      name === WORKER_NAME ? { businessId: ID, folder: `tavoro-books/${ID}`, lockName: `tavoro-books-lock:${ID}` } : null,
    takeLock: (name) => takeLockWhileAlive(locks, name),
    engine: Promise.resolve(async () => book),
    openFiles: async () => {
      files = memoryBackend();
      return files;
    },
    storage: "opfs-sahpool",
    deviceKey: async () => new Uint8Array(32).fill(5),
    post: (message, transfer) => posted.push({ message: message as Posted["message"], transfer }),
    ...options,
  });
  let nextId = 1;
  const call = async (method: string, ...args: unknown[]): Promise<Posted> => {
    const id = nextId++;
    worker.receive({ id, method, args });
    return replyTo(id);
  };
  // Waits on the worker's queue, never on the clock: the fake timers stay where the test put them.
  const replyTo = async (id: number): Promise<Posted> => {
    for (let turn = 0; turn < 20; turn++) {
      await worker.idle();
      const reply = posted.find((p) => p.message.id === id);
      if (reply) return reply;
    }
    throw new Error(`No reply to request ${id}`);
  };
  return { worker, book, posted, call, replyTo, files: () => files };
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "Date"] });
});

afterEach(() => {
  vi.useRealTimers();
});

describe("opening the book", () => {
  it("opens the named business with the write-ahead log and answers its status", async () => {
    const tab = startTab();
    const { message } = await tab.call("status");
    expect(message).toEqual({
      id: 1,
      ok: true,
      result: {
        businessId: ID,
        ready: true,
        lockedByOtherTab: false,
        storage: "memory",
        sqliteVersion: "3.40.1",
        company: { name: "Acme", packId: "ke", currency: "KES" },
        error: null,
      },
    });
    expect(tab.book.calls[0]).toBe(`open ${ID} 0`);
  });

  it("hands the engine the business's device key from outside the book and wipes its own copy", async () => {
    const given: Uint8Array[] = [];
    const tab = startTab({
      deviceKey: async (businessId) => {
        const key = new Uint8Array(32).fill(businessId === ID ? 7 : 1);
        given.push(key);
        return key;
      },
    });
    await tab.call("status");
    expect(tab.book.keys).toEqual([new Array(32).fill(7)]);
    expect(Array.from(given[0]!)).toEqual(new Array(32).fill(0));

    // A browser that keeps no key still opens the book; the engine then refuses to store secrets.
    const keyless = startTab({ deviceKey: async () => null });
    expect((await keyless.call("status")).message.result).toMatchObject({ ready: true });
    expect(keyless.book.keys).toEqual([null]);
  });

  it("opens nothing in a second tab of the same business, which reads as locked", async () => {
    const locks = fakeLocks();
    const first = startTab({ locks });
    await first.call("status");
    const second = startTab({ locks });
    const status = await second.call("status");
    expect(status.message.result).toMatchObject({ businessId: ID, ready: false, lockedByOtherTab: true, company: null, error: null });
    expect(second.book.calls).toEqual([]);
    expect(second.files()).toBeNull();
    const refused = await second.call("listAccounts");
    expect(refused.message.error).toMatchObject({ message: "Tavoro is open in another tab", code: "LOCKED" });
  });

  it.each([
    {
      name: "a worker name without a business",
      options: () => ({ name: "some-other-worker" }),
      error: "No business was given to open",
    },
    {
      name: "an engine that could not be loaded",
      options: () => ({
        engine: Promise.reject(new DbError("The database engine could not be loaded. Try again.", "ENGINE_LOAD")),
      }),
      error: "The database engine could not be loaded. Try again.",
    },
    {
      name: "an open failure without a message",
      options: () => ({ openFiles: () => Promise.reject(new Error("")) }),
      error: "Your books could not be opened. Try again.",
    },
  ])("records $name in the status and refuses every request with it", async ({ options, error }) => {
    const tab = startTab(options());
    const status = await tab.call("status");
    expect(status.message.result).toMatchObject({ ready: false, lockedByOtherTab: false, error });
    const refused = await tab.call("listAccounts");
    expect(refused.message).toMatchObject({ ok: false, error: { message: error } });
  });
});

describe("serving requests", () => {
  it("runs them one at a time in order, arguments with bytes as lists of numbers", async () => {
    const tab = startTab();
    tab.worker.receive({ id: 1, method: "postEntry", args: [{ memo: "a", file: Uint8Array.of(1, 2) }] });
    tab.worker.receive({ id: 2, method: "listEntries", args: [] });
    await tab.replyTo(2);
    expect(tab.posted.map((p) => p.message.id)).toEqual([1, 2]);
    expect(tab.book.calls.slice(1, 3)).toEqual(['postEntry [{"memo":"a","file":[1,2]}]', "listEntries []"]);
  });

  it("hands arguments written already to the engine as their text", async () => {
    const tab = startTab();
    const text = '[{"lines":[{"description":"Café","amount":5}]}]';
    tab.worker.receive({ id: 1, method: "importStatement", argsText: new TextEncoder().encode(text) });
    await tab.replyTo(1);
    expect(tab.book.calls[1]).toBe(`importStatement ${text}`);
  });

  it("decodes byte members of results and transfers them; a byte answer is split as the desktop's frame", async () => {
    const tab = startTab();
    tab.book.answers.set("readBackup", () => ({ file: { bytes: [7, 8] }, other: [7, 8] }));
    const meta = new TextEncoder().encode('{"mime":"image/png","name":"r.png"}');
    const frame = new Uint8Array(4 + meta.length + 3);
    new DataView(frame.buffer).setUint32(0, meta.length, true);
    frame.set(meta, 4);
    frame.set([9, 9, 9], 4 + meta.length);
    tab.book.answers.set("getAttachment", () => frame);

    const decoded = await tab.call("readBackup");
    expect(decoded.message.result).toEqual({ file: { bytes: Uint8Array.of(7, 8) }, other: [7, 8] });
    const attachment = await tab.call("getAttachment", "att1");
    expect(attachment.message.result).toEqual({ mime: "image/png", name: "r.png", bytes: Uint8Array.of(9, 9, 9) });
    expect(attachment.transfer).toEqual([(attachment.message.result as { bytes: Uint8Array }).bytes.buffer]);
    const exported = await tab.call("exportDatabase");
    expect(exported.message.result).toEqual(Uint8Array.of(83, 81, 76));
    expect(exported.transfer).toHaveLength(1);
  });

  it("hands an attachment's raw bytes to the engine's attach", async () => {
    const tab = startTab();
    const reply = await tab.call("addAttachment", { bytes: new Uint8Array(3000), mime: "image/jpeg", entryId: "e1" });
    expect(reply.message.result).toEqual({ id: "att1" });
    expect(tab.book.calls).toContain("attach image/jpeg e1 3000");
    const refused = await tab.call("addAttachment", { mime: "image/jpeg" });
    expect(refused.message.error).toMatchObject({ message: "Choose a receipt file", code: "INVALID_INPUT" });
  });

  it("imports a backup of at most 50 MB and answers the status; one byte more is refused untouched", async () => {
    const tab = startTab();
    const refused = await tab.call("importDatabase", new Uint8Array(52_428_801));
    expect(refused.message.error).toMatchObject({ message: "Choose a SQLite backup of at most 50 MB", code: "INVALID_INPUT" });
    expect(tab.book.calls.some((c) => c.startsWith("import"))).toBe(false);
    const imported = await tab.call("importDatabase", new Uint8Array(52_428_800));
    expect(imported.message.result).toMatchObject({ ready: true, businessId: ID });
    expect(tab.book.calls).toContain("import 52428800");
  });

  it("drains workflow runs once after successes, never after a failure, and ignores the drain's failure", async () => {
    const tab = startTab();
    tab.book.answers.set("wfDrain", () => {
      throw new DbError("No runs", "INVALID_INPUT");
    });
    tab.book.answers.set("postEntry", () => {
      throw new DbError("Unbalanced", "UNBALANCED");
    });
    await tab.call("postEntry");
    await vi.advanceTimersByTimeAsync(0);
    expect(tab.book.calls.filter((c) => c.startsWith("wfDrain"))).toHaveLength(0);

    tab.worker.receive({ id: 10, method: "recordMoney", args: [] });
    tab.worker.receive({ id: 11, method: "listEntries", args: [] });
    await tab.replyTo(11);
    await vi.advanceTimersByTimeAsync(0);
    await tab.worker.idle();
    expect(tab.book.calls.filter((c) => c.startsWith("wfDrain"))).toEqual(["wfDrain []"]);
    const after = await tab.call("listEntries");
    expect(after.message.ok).toBe(true);
  });

  it("answers with the posting failure when a result cannot be posted", async () => {
    const tab = startTab({
      post(message, transfer) {
        if ((message as { ok: boolean }).ok) throw new DOMException("could not be cloned", "DataCloneError");
        tab.posted.push({ message: message as Posted["message"], transfer });
      },
    });
    const reply = await tab.call("listEntries");
    expect(reply.message).toEqual({ id: 1, ok: false, error: { name: "DataCloneError", message: "could not be cloned" } });
  });
});

describe("the integrity check", () => {
  it("lets requests of the first seconds run first, and runs by five seconds after the opening", async () => {
    const tab = startTab();
    await tab.call("status");
    // A request each second moves the check back each time, but not past five seconds.
    for (let second = 1; second <= 4; second++) {
      await vi.advanceTimersByTimeAsync(1_000);
      await tab.call("listEntries");
    }
    await vi.advanceTimersByTimeAsync(999);
    expect(tab.book.calls).not.toContain("verify");
    await vi.advanceTimersByTimeAsync(1);
    await tab.call("listEntries");
    const served = tab.book.calls.slice(1).filter((c) => !c.startsWith("wfDrain"));
    expect(served).toEqual([...Array(4).fill("listEntries []"), "verify", "listEntries []"]);
  });

  it("runs after a quiet spell of 1.5 s", async () => {
    const tab = startTab();
    await tab.call("status");
    await vi.advanceTimersByTimeAsync(1_499);
    expect(tab.book.calls).not.toContain("verify");
    await vi.advanceTimersByTimeAsync(1);
    await tab.worker.idle();
    expect(tab.book.calls).toContain("verify");
  });

  it("closes a damaged book: every later request answers BOOKS_DAMAGED and the status carries it", async () => {
    const tab = startTab();
    tab.book.damage();
    const early = await tab.call("listEntries");
    expect(early.message.ok).toBe(true);
    await vi.advanceTimersByTimeAsync(5_000);
    await tab.worker.idle();
    for (const method of ["listEntries", "postEntry", "exportDatabase"]) {
      const later = await tab.call(method);
      expect(later.message.error).toMatchObject({ message: "The book failed its integrity check", code: "BOOKS_DAMAGED" });
    }
    const status = await tab.call("status");
    expect(status.message.result).toMatchObject({ ready: false, company: null, error: "The book failed its integrity check", code: "BOOKS_DAMAGED" });
    expect(tab.book.freed).toBe(true);
  });

  it("runs at once when a request finds the book invalid while the check is pending", async () => {
    const tab = startTab();
    tab.book.damage();
    tab.book.answers.set("listEntries", () => {
      throw new DbError("database disk image is malformed", "INVALID_DATABASE");
    });
    const reply = await tab.call("listEntries");
    expect(tab.book.calls.slice(-1)).toEqual(["verify"]);
    expect(reply.message.error).toMatchObject({ code: "BOOKS_DAMAGED" });
  });
});
