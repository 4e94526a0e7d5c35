// @vitest-environment node
// The book handle's side of the engine module's memory handshake, over exports
// made here on a real WebAssembly memory: inputs copied in and freed, reply
// texts read as values, failures or bytes waiting in the output buffer.
import { type BookExports, bookOverExports } from "./book-module";

/** Exports whose entries answer what the test sets, allocating with a bump pointer. */
function fakeExports() {
  const memory = new WebAssembly.Memory({ initial: 2 });
  const heap = () => new Uint8Array(memory.buffer);
  let top = 1024;
  const live = new Set<number>();
  const seen: unknown[][] = [];
  const text = (ptr: number, length: number) => new TextDecoder().decode(heap().subarray(ptr, ptr + length));
  let answer: () => string = () => '{"value":null}';
  let output = new Uint8Array(0);
  let released = 0;
  const reply = () => {
    const bytes = new TextEncoder().encode(answer());
    heap().set(bytes, 16);
    return bytes.length;
  };
  const exports = {
    memory,
    _initialize: vi.fn(),
    tavoro_alloc(size: number) {
      const ptr = top;
      top += size + 8;
      // Growing replaces the memory's buffer: a handle that kept the old one would write nowhere.
      while (top > memory.buffer.byteLength) memory.grow(1);
      live.add(ptr);
      return ptr;
    },
    tavoro_free: (ptr: number) => live.delete(ptr),
    tavoro_reply_ptr: () => 16,
    tavoro_output_ptr: () => 512,
    tavoro_output_size: () => output.length,
    tavoro_output_release: () => {
      released += 1;
    },
    open: (ptr: number, length: number, journal: number, keyPtr: number, keyLength: number) => (
      seen.push(["open", text(ptr, length), journal, keyLength === 0 ? null : { at: keyPtr, bytes: Array.from(heap().subarray(keyPtr, keyPtr + keyLength)) }]),
      reply()
    ),
    sqlite_version: () => ((answer = () => '{"value":"3.40.1"}'), reply()),
    request: (n: number, nl: number, a: number, al: number) => (seen.push(["request", text(n, nl), text(a, al)]), reply()),
    attach: (m: number, ml: number, e: number, el: number, b: number, bl: number) => (
      seen.push(["attach", text(m, ml), el === 0 ? null : text(e, el), Array.from(heap().subarray(b, b + bl))]), reply()
    ),
    export_database: () => reply(),
    import_database: (_b: number, bl: number) => (seen.push(["import", bl]), reply()),
    integrity_pending: () => 1,
    verify: () => reply(),
    free: vi.fn(),
  };
  return {
    exports: exports as unknown as BookExports,
    seen,
    live,
    released: () => released,
    answer(next: string, bytes?: number[]) {
      answer = () => next;
      if (bytes) {
        output = Uint8Array.from(bytes);
        heap().set(output, 512);
      }
    },
    trap() {
      answer = () => {
        throw new WebAssembly.RuntimeError("unreachable");
      };
    },
  };
}

describe("the book handle over the engine module", () => {
  it("starts the module once and passes texts and raw bytes in, freeing every input", () => {
    const fake = fakeExports();
    const book = bookOverExports(fake.exports);
    expect(fake.exports._initialize).toHaveBeenCalledTimes(1);
    book.open("acme2024", 0, null);
    fake.answer('{"value":{"id":"e1","lines":[1,2]}}');
    expect(book.request("postEntry", '[{"memo":"Rent"}]')).toEqual({ id: "e1", lines: [1, 2] });
    fake.answer('{"value":{"id":"a1"}}');
    expect(book.attach("image/png", null, new Uint8Array(200_000).fill(3))).toEqual({ id: "a1" });
    expect(fake.seen.slice(0, 2)).toEqual([
      ["open", "acme2024", 0, null],
      ["request", "postEntry", '[{"memo":"Rent"}]'],
    ]);
    const attached = fake.seen[2] as [string, string, string | null, number[]];
    expect([attached[1], attached[2], attached[3].length, attached[3][199_999]]).toEqual(["image/png", null, 200_000, 3]);
    expect(fake.live.size).toBe(0);
    expect(book.sqliteVersion()).toBe("3.40.1");
    expect(book.integrityPending()).toBe(true);
  });

  it("hands the book's device key to the open and wipes the module's copy of it", () => {
    const fake = fakeExports();
    const book = bookOverExports(fake.exports);
    book.open("acme2024", 0, new Uint8Array(32).fill(9));
    const [, , , key] = fake.seen[0] as [string, string, number, { at: number; bytes: number[] }];
    expect(key.bytes).toEqual(new Array(32).fill(9));
    expect(Array.from(new Uint8Array(fake.exports.memory.buffer, key.at, 32))).toEqual(new Array(32).fill(0));
    expect(fake.live.size).toBe(0);
  });

  it("reads a byte answer from the output buffer as a copy of its own, then releases it", () => {
    const fake = fakeExports();
    const book = bookOverExports(fake.exports);
    fake.answer('{"bytes":3}', [83, 81, 76]);
    const bytes = book.exportDatabase();
    expect(bytes).toEqual(Uint8Array.of(83, 81, 76));
    expect(bytes.buffer.byteLength).toBe(3);
    expect(fake.released()).toBe(1);
  });

  it("throws the module's failure with its code", () => {
    const fake = fakeExports();
    const book = bookOverExports(fake.exports);
    fake.answer('{"error":{"message":"The book failed its integrity check","code":"INVALID_DATABASE"}}');
    expect(() => book.verify()).toThrow(expect.objectContaining({ message: "The book failed its integrity check", code: "INVALID_DATABASE" }));
  });

  it("stops calling a module that trapped", () => {
    const fake = fakeExports();
    const book = bookOverExports(fake.exports);
    fake.trap();
    const stopped = expect.objectContaining({ code: "ENGINE_STOPPED" });
    expect(() => book.request("listEntries", "[]")).toThrow(stopped);
    fake.answer('{"value":[]}');
    expect(() => book.request("listEntries", "[]")).toThrow(stopped);
    book.free();
    expect(fake.exports.free).not.toHaveBeenCalled();
  });
});
