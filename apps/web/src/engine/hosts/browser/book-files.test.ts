// @vitest-environment node
// The storage under the engine's SQLite files: the memory backend's semantics,
// the pool of synchronous handles, the choice between them, and the imports'
// reading of names and buffers from the module's memory.
import {
  createFileImports,
  FILE_FULL,
  type FileBackend,
  memoryBackend,
  openBookFiles,
  type PrivateFolder,
  type SyncFile,
  syncHandlePool,
} from "./book-files";

const BOOK = "tavoro-books/acme2024/book.sqlite";
const WAL = "tavoro-books/acme2024/book.sqlite-wal";

function readAll(backend: FileBackend, handle: number, length: number, offset = 0) {
  const into = new Uint8Array(length).fill(0xee);
  const count = backend.read(handle, into, offset);
  return { count, bytes: Array.from(into.subarray(0, Math.max(count, 0))) };
}

describe("the memory backend", () => {
  // Each row runs on a fresh backend whose BOOK holds 1, 2, 3 through handle h.
  const rows: { name: string; run: (files: FileBackend, h: number) => unknown; expected: unknown }[] = [
    { name: "a missing file without create is no file", run: (f) => f.open(WAL, false), expected: 0 },
    { name: "an open with create makes an empty file", run: (f) => [f.open(WAL, true) > 0, f.exists(WAL)], expected: [true, false] },
    { name: "a file holding bytes exists", run: (f) => f.exists(BOOK), expected: true },
    { name: "a read at the end is short", run: (f, h) => readAll(f, h, 5, 1), expected: { count: 2, bytes: [2, 3] } },
    { name: "a read past the end reads nothing", run: (f, h) => readAll(f, h, 4, 10), expected: { count: 0, bytes: [] } },
    {
      name: "a write past the end leaves zeros in the gap",
      run: (f, h) => [f.write(h, Uint8Array.of(9), 5), f.size(h), readAll(f, h, 6).bytes],
      expected: [0, 6, [1, 2, 3, 0, 0, 9]],
    },
    {
      name: "truncating shrinks, and growing again reads zeros, not the old bytes",
      run: (f, h) => [f.truncate(h, 1), f.truncate(h, 3), readAll(f, h, 3).bytes],
      expected: [0, 0, [1, 0, 0]],
    },
    {
      name: "truncating to 0 leaves a file that no longer exists",
      run: (f, h) => [f.truncate(h, 0), f.exists(BOOK)],
      expected: [0, false],
    },
    {
      name: "removing frees the name, while a handle opened before still reads",
      run: (f, h) => [f.remove(BOOK), f.exists(BOOK), f.open(BOOK, false), readAll(f, h, 3).bytes],
      expected: [0, false, 0, [1, 2, 3]],
    },
    { name: "removing a missing file is done too", run: (f) => f.remove(WAL), expected: 0 },
    {
      name: "a second handle sees the first's writes",
      run: (f, h) => {
        const other = f.open(BOOK, false);
        f.write(h, Uint8Array.of(7), 0);
        return readAll(f, other, 3).bytes;
      },
      expected: [7, 2, 3],
    },
    {
      name: "a closed handle fails every call",
      run: (f, h) => {
        f.close(h);
        return [f.size(h), f.read(h, new Uint8Array(1), 0), f.write(h, new Uint8Array(1), 0), f.truncate(h, 0), f.sync(h)];
      },
      expected: [-1, -1, -1, -1, -1],
    },
  ];

  it.each(rows)("$name", ({ run, expected }) => {
    const files = memoryBackend();
    const handle = files.open(BOOK, true);
    files.write(handle, Uint8Array.of(1, 2, 3), 0);
    expect(run(files, handle)).toEqual(expected);
  });

  it("grows a file written page by page and keeps every page", () => {
    const files = memoryBackend();
    const handle = files.open(BOOK, true);
    for (let page = 0; page < 64; page++) files.write(handle, new Uint8Array(4096).fill(page), page * 4096);
    expect(files.size(handle)).toBe(64 * 4096);
    expect(readAll(files, handle, 2, 63 * 4096 - 1).bytes).toEqual([62, 63]);
  });
});

/** A synchronous handle over an array, as the origin-private file system gives one. */
function fakeSyncFile(initial: number[] = [], quota = Infinity) {
  let data = Uint8Array.from(initial);
  const file: SyncFile & { closed: boolean } = {
    closed: false,
    getSize: () => data.length,
    read(buffer, { at }) {
      const part = data.subarray(at, at + buffer.length);
      buffer.set(part);
      return part.length;
    },
    write(buffer, { at }) {
      if (at + buffer.length > quota) throw Object.assign(new Error("quota"), { name: "QuotaExceededError" });
      if (at + buffer.length > data.length) {
        const grown = new Uint8Array(at + buffer.length);
        grown.set(data);
        data = grown;
      }
      data.set(buffer, at);
      return buffer.length;
    },
    truncate(size) {
      const next = new Uint8Array(size);
      next.set(data.subarray(0, size));
      data = next;
    },
    flush: () => {},
    close() {
      file.closed = true;
    },
  };
  return file;
}

describe("the pool of synchronous handles", () => {
  it("holds only its own names, takes an empty file for a missing one, and removes by emptying", () => {
    const book = fakeSyncFile([1, 2, 3]);
    const wal = fakeSyncFile();
    const pool = syncHandlePool(new Map([[BOOK, book], [WAL, wal]]));
    expect(pool.open("tavoro-books/acme2024/other.sqlite", true)).toBe(0);
    expect(pool.open(WAL, false)).toBe(0);
    expect(pool.exists(WAL)).toBe(false);
    const handle = pool.open(BOOK, false);
    expect(readAll(pool, handle, 8).bytes).toEqual([1, 2, 3]);
    expect(pool.remove(BOOK)).toBe(0);
    expect([pool.exists(BOOK), book.getSize()]).toEqual([false, 0]);
    pool.closeAll();
    expect([book.closed, wal.closed, pool.size(handle)]).toEqual([true, true, -1]);
  });

  it("answers a full storage apart from other failures", () => {
    const pool = syncHandlePool(new Map([[BOOK, fakeSyncFile([], 4)]]));
    const handle = pool.open(BOOK, true);
    expect(pool.write(handle, Uint8Array.of(1, 2, 3, 4), 0)).toBe(0);
    expect(pool.write(handle, Uint8Array.of(5), 4)).toBe(FILE_FULL);
    expect(pool.write(99, Uint8Array.of(5), 0)).toBe(-1);
  });
});

/** A private folder tree whose files hand out fake synchronous handles. */
function fakeRoot() {
  const made: string[] = [];
  const folder = (path: string): PrivateFolder => ({
    getDirectoryHandle: async (name) => folder(path ? `${path}/${name}` : name),
    getFileHandle: async (name) => ({
      createSyncAccessHandle: async () => {
        made.push(`${path}/${name}`);
        return fakeSyncFile();
      },
    }),
  });
  return { root: folder(""), made };
}

describe("choosing the books' storage", () => {
  it("opens the book, its journal and its log under the business's folder", async () => {
    const { root, made } = fakeRoot();
    const files = await openBookFiles("tavoro-books/acme2024", { getDirectory: async () => root, syncHandles: true });
    expect(files.kind).toBe("opfs-sahpool");
    expect(made).toEqual([BOOK, "tavoro-books/acme2024/book.sqlite-journal", WAL]);
  });

  it.each([
    { name: "no synchronous handles", storage: { getDirectory: async () => fakeRoot().root, syncHandles: false } },
    { name: "no private file system", storage: { getDirectory: null, syncHandles: true } },
    {
      name: "a private file system the browser refuses",
      storage: { getDirectory: () => Promise.reject(new Error("SecurityError")), syncHandles: true },
    },
  ])("keeps the book in memory with $name", async ({ storage }) => {
    expect((await openBookFiles("tavoro-books/acme2024", storage)).kind).toBe("memory");
  });
});

describe("the files imports", () => {
  it("read names and buffers at the module's pointers", () => {
    const memory = new WebAssembly.Memory({ initial: 1 });
    const heap = new Uint8Array(memory.buffer);
    const name = new TextEncoder().encode(BOOK);
    heap.set(name, 100);
    heap.set([4, 5, 6], 400);
    const files = createFileImports(memoryBackend(), () => memory) as Record<string, (...args: number[]) => number>;
    const handle = files.open!(100, name.length, 1);
    expect(handle).toBeGreaterThan(0);
    expect(files.write!(handle, 400, 3, 2)).toBe(0);
    expect(files.size!(handle)).toBe(5);
    expect(files.read!(handle, 500, 8, 0)).toBe(5);
    expect(Array.from(heap.subarray(500, 505))).toEqual([0, 0, 4, 5, 6]);
    expect(files.exists!(100, name.length)).toBe(1);
    expect(files.remove!(100, name.length)).toBe(0);
    expect(files.exists!(100, name.length)).toBe(0);
    heap.set([0xff, 0xfe], 200);
    expect(files.open!(200, 2, 1)).toBe(0);
  });
});
