// The book handle over the browser engine module: one instance per worker,
// started over a file backend, its calls made through the module's memory
// handshake. Every entry answers a reply text: a value, an error, or a count of
// bytes waiting in the module's output buffer.
import { DbError } from "@/base/db-error";
import { ENGINE_NOT_STARTED, ENGINE_STOPPED, moduleImports } from "@/wasm/module-loader";
import { createFileImports, FILES_MODULE, type FileBackend } from "./book-files";

/** Rollback journal or write-ahead log, as the module's open takes it. */
export type JournalChoice = 0 | 1;
/** The write-ahead log in exclusive locking mode: its index lives in the module's heap. */
export const JOURNAL_WAL_EXCLUSIVE: JournalChoice = 0;
export const JOURNAL_ROLLBACK: JournalChoice = 1;

const INPUT_TOO_LARGE = "This input is too large. Split it into smaller parts.";

/** One open book of the engine module (at most one per instance). */
export interface BookHandle {
  /** `deviceKey`: the book's 32-byte sealing key kept outside it; null when the browser keeps none. */
  open(businessId: string, journal: JournalChoice, deviceKey: Uint8Array | null): void;
  sqliteVersion(): string;
  /** The method's result, or its bytes for a byte answer. Arguments are the JSON text of the list. */
  request(method: string, argsJson: string): unknown;
  attach(mime: string, entryId: string | null, bytes: Uint8Array): unknown;
  exportDatabase(): Uint8Array;
  importDatabase(bytes: Uint8Array): unknown;
  integrityPending(): boolean;
  /** Runs the integrity check; throws its failure (INVALID_DATABASE when damaged). */
  verify(): void;
  free(): void;
}

/** The module's exports, as the contract between it and this worker fixes them. */
export interface BookExports {
  memory: WebAssembly.Memory;
  _initialize(): void;
  tavoro_alloc(size: number): number;
  tavoro_free(ptr: number): void;
  tavoro_reply_ptr(): number;
  tavoro_output_ptr(): number;
  tavoro_output_size(): number;
  tavoro_output_release(): void;
  open(idPtr: number, idLength: number, journal: number, keyPtr: number, keyLength: number): number;
  sqlite_version(): number;
  request(namePtr: number, nameLength: number, argsPtr: number, argsLength: number): number;
  attach(
    mimePtr: number,
    mimeLength: number,
    entryPtr: number,
    entryLength: number,
    bytesPtr: number,
    bytesLength: number,
  ): number;
  export_database(): number;
  import_database(bytesPtr: number, bytesLength: number): number;
  integrity_pending(): number;
  verify(): number;
  free(): void;
}

const FUNCTIONS = [
  "_initialize",
  "tavoro_alloc",
  "tavoro_free",
  "tavoro_reply_ptr",
  "tavoro_output_ptr",
  "tavoro_output_size",
  "tavoro_output_release",
  "open",
  "sqlite_version",
  "request",
  "attach",
  "export_database",
  "import_database",
  "integrity_pending",
  "verify",
  "free",
] as const;

interface Reply {
  value?: unknown;
  bytes?: number;
  error?: { message?: string; code?: string };
}

class ModuleBook implements BookHandle {
  private readonly encoder = new TextEncoder();
  private readonly decoder = new TextDecoder();
  private trapped = false;

  constructor(private readonly exports: BookExports) {}

  open(businessId: string, journal: JournalChoice, deviceKey: Uint8Array | null): void {
    this.run(
      [this.encoder.encode(businessId), deviceKey ?? new Uint8Array(0)],
      ([id, key]) => this.exports.open(id!.ptr, id!.length, journal, key!.ptr, key!.length),
      { wipe: true },
    );
  }

  sqliteVersion(): string {
    return String(this.run([], () => this.exports.sqlite_version()));
  }

  request(method: string, argsJson: string): unknown {
    return this.run([this.encoder.encode(method), this.encoder.encode(argsJson)], ([name, args]) =>
      this.exports.request(name!.ptr, name!.length, args!.ptr, args!.length),
    );
  }

  attach(mime: string, entryId: string | null, bytes: Uint8Array): unknown {
    const entry = this.encoder.encode(entryId ?? "");
    return this.run([this.encoder.encode(mime), entry, bytes], ([m, e, b]) =>
      this.exports.attach(m!.ptr, m!.length, e!.ptr, e!.length, b!.ptr, b!.length),
    );
  }

  exportDatabase(): Uint8Array {
    const answer = this.run([], () => this.exports.export_database());
    if (!(answer instanceof Uint8Array)) throw new DbError(ENGINE_NOT_STARTED, "ENGINE_NOT_STARTED");
    return answer;
  }

  importDatabase(bytes: Uint8Array): unknown {
    return this.run([bytes], ([b]) => this.exports.import_database(b!.ptr, b!.length));
  }

  integrityPending(): boolean {
    return this.guard(() => this.exports.integrity_pending()) === 1;
  }

  verify(): void {
    this.run([], () => this.exports.verify());
  }

  free(): void {
    if (!this.trapped) this.guard(() => this.exports.free());
  }

  // A trap leaves the module's memory in an unknown state: it is not called again.
  private guard<T>(call: () => T): T {
    if (this.trapped) throw new DbError(ENGINE_STOPPED, "ENGINE_STOPPED");
    try {
      return call();
    } catch (error) {
      if (error instanceof WebAssembly.RuntimeError) {
        this.trapped = true;
        throw new DbError(ENGINE_STOPPED, "ENGINE_STOPPED", { cause: error });
      }
      throw error;
    }
  }

  /**
   * Copies the inputs into the module's memory, calls the entry, and reads its reply.
   * With `wipe` (a key among the inputs) their copies are zeroed before they are freed.
   */
  private run(
    inputs: Uint8Array[],
    call: (at: { ptr: number; length: number }[]) => number,
    { wipe = false }: { wipe?: boolean } = {},
  ): unknown {
    return this.guard(() => {
      const { tavoro_alloc: alloc, tavoro_free: free } = this.exports;
      const placed: { ptr: number; length: number }[] = [];
      try {
        for (const input of inputs) {
          const ptr = input.length === 0 ? 0 : alloc(input.length) >>> 0;
          if (input.length > 0 && ptr === 0) throw new DbError(INPUT_TOO_LARGE, "INVALID_INPUT");
          placed.push({ ptr, length: input.length });
        }
        // Written only once all are allocated: growing the memory replaces its buffer.
        inputs.forEach((input, index) => {
          if (input.length > 0) new Uint8Array(this.exports.memory.buffer, placed[index]!.ptr, input.length).set(input);
        });
        const length = call(placed) >>> 0;
        return this.readReply(length);
      } finally {
        for (const { ptr, length } of placed) {
          if (ptr === 0) continue;
          if (wipe) new Uint8Array(this.exports.memory.buffer, ptr, length).fill(0);
          free(ptr);
        }
      }
    });
  }

  private readReply(length: number): unknown {
    const ptr = this.exports.tavoro_reply_ptr() >>> 0;
    const reply = JSON.parse(this.decoder.decode(new Uint8Array(this.exports.memory.buffer, ptr, length))) as Reply;
    if (reply.error) {
      throw new DbError(reply.error.message || "Your books could not be opened. Try again.", reply.error.code);
    }
    if (typeof reply.bytes === "number") {
      const at = this.exports.tavoro_output_ptr() >>> 0;
      const size = this.exports.tavoro_output_size() >>> 0;
      // A copy of its own: the reply's buffer is transferred to the page.
      const bytes = new Uint8Array(this.exports.memory.buffer, at, size).slice();
      this.exports.tavoro_output_release();
      return bytes;
    }
    return reply.value ?? null;
  }
}

/** Instantiates the compiled engine over the files and starts it. */
export async function startBook(module: WebAssembly.Module, files: FileBackend): Promise<BookHandle> {
  const { imports, attach } = moduleImports({
    [FILES_MODULE]: (memory) => createFileImports(files, memory) as unknown as WebAssembly.ModuleImports,
  });
  const instance = await WebAssembly.instantiate(module, imports);
  const exports = instance.exports;
  const complete =
    exports.memory instanceof WebAssembly.Memory && FUNCTIONS.every((name) => typeof exports[name] === "function");
  if (!complete) throw new DbError(ENGINE_NOT_STARTED, "ENGINE_NOT_STARTED");
  const book = exports as unknown as BookExports;
  attach(book.memory);
  return bookOverExports(book);
}

/** Starts an instantiated engine and gives its book handle. */
export function bookOverExports(exports: BookExports): BookHandle {
  exports._initialize();
  return new ModuleBook(exports);
}
