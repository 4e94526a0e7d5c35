// Loading one compiled module of the interface and calling it: fetch and
// instantiate (streaming, or from the whole bytes when the server labels the file
// otherwise), run its start entry, then JSON requests over its memory. Also the
// once-per-page rule: one load at a time, kept when it succeeds, forgotten when
// it fails so the next use tries again (or when its module traps, for a loader
// that can start a fresh one).
import { DbError } from "@/base/db-error";
import { decodeDbResult, OUTSIDE_INPUT, sizeCheck, type SizeLimits, strictJsonText } from "@/base/value-encoding";
import { createHostImports, HOST_MODULE } from "./host-imports";
import { takePrecompiled } from "./precompile";
import { createWasiImports, type MemorySource, WASI_MODULE } from "./wasi-shim";

export const ENGINE_NOT_STARTED = "The engine could not start. Reload the app and try again.";
export const ENGINE_STOPPED = "The engine stopped unexpectedly. Reload the app and try again.";
const INPUT_TOO_LARGE = "This input is too large. Split it into smaller parts.";
const WASM_TYPE = "application/wasm";
// The size check's problems sit in the low bits; 8 only says the strict form is needed.
const SIZE_PROBLEM_BITS = 7;

interface ModuleExports {
  memory: WebAssembly.Memory;
  _initialize: () => void;
  tavoro_alloc: (size: number) => number;
  tavoro_free: (ptr: number) => void;
  tavoro_reply_ptr: () => number;
  [entry: string]: unknown;
}

/** The exports of a module whose answers are bytes kept beside the reply (the sealing module). */
interface OutputExports {
  tavoro_output_ptr: () => number;
  tavoro_output_size: () => number;
  tavoro_output_release: () => void;
}

type RequestEntry = (namePtr: number, nameLength: number, argsPtr: number, argsLength: number) => number;
type BytesEntry = (
  namePtr: number,
  nameLength: number,
  argsPtr: number,
  argsLength: number,
  inputPtr: number,
  inputLength: number,
) => number;

const VALUE_OPENING = new TextEncoder().encode('{"value":');
const startsWith = (bytes: Uint8Array, opening: Uint8Array) => bytes.length > opening.length && opening.every((byte, at) => bytes[at] === byte);

interface ModuleReply {
  value?: unknown;
  error?: { message: string; code?: string };
}

/** A started module and its one request entry (core_request, helper_request). */
export class CompiledModule {
  private readonly encoder = new TextEncoder();
  private readonly decoder = new TextDecoder();
  private trapped = false;

  constructor(
    private readonly exports: ModuleExports,
    private readonly entry: RequestEntry,
  ) {}

  /**
   * The module trapped (ran out of memory, or hit a fault) part-way through a call:
   * its memory is in an unknown state and it must not be called again.
   */
  get stopped(): boolean {
    return this.trapped;
  }

  /** The bytes of the module's memory, which grows and never shrinks: the most it has held. */
  get memoryBytes(): number {
    return this.exports.memory.buffer.byteLength;
  }

  private stop(): DbError {
    this.trapped = true;
    return new DbError(ENGINE_STOPPED, "ENGINE_STOPPED");
  }

  /**
   * Runs one function of the module; its failure is thrown as a DbError with the module's
   * message. The arguments are held to `limits`: those of outside input unless they are
   * the engine's own replies.
   */
  request(name: string, args: unknown[], limits: SizeLimits = OUTSIDE_INPUT): unknown {
    const problems = sizeCheck(args, true, limits) & SIZE_PROBLEM_BITS;
    if (problems !== 0) throw new DbError(INPUT_TOO_LARGE, "INVALID_INPUT");
    const text = this.call(name, strictJsonText(args, { strict: true, records: false }));
    const reply = JSON.parse(text) as ModuleReply;
    if (reply.error) throw new DbError(reply.error.message, reply.error.code);
    return decodeDbResult(reply.value);
  }

  /**
   * Runs one function whose value is written as JSON text, and answers that text's
   * bytes as the module wrote them, never parsed: the save's hundred thousand lines
   * go on to the engine as they stand.
   */
  requestWritten(name: string, args: unknown[]): Uint8Array<ArrayBuffer> {
    const problems = sizeCheck(args, true, OUTSIDE_INPUT) & SIZE_PROBLEM_BITS;
    if (problems !== 0) throw new DbError(INPUT_TOO_LARGE, "INVALID_INPUT");
    const written = this.answer(name, strictJsonText(args, { strict: true, records: false }), (reply) =>
      // A value is written {"value":<text>}; anything else is the module's refusal, read as text.
      startsWith(reply, VALUE_OPENING) ? reply.slice(VALUE_OPENING.length, reply.length - 1) : this.decoder.decode(reply),
    );
    if (typeof written !== "string") return written;
    const failure = JSON.parse(written) as ModuleReply;
    throw new DbError(failure.error?.message ?? ENGINE_STOPPED, failure.error?.code);
  }

  /**
   * Runs one function of a module whose entry also takes input bytes and whose
   * answer is bytes (the sealing module): the bytes are written into and copied
   * out of its memory as they are, since a whole book would not fit the JSON
   * limits. The arguments' and the input's buffers are zeroed before they are freed:
   * secrets and keys travel in them.
   */
  requestBytes(name: string, args: unknown[], input: Uint8Array): Uint8Array<ArrayBuffer> {
    const problems = sizeCheck(args, true) & SIZE_PROBLEM_BITS;
    if (problems !== 0) throw new DbError(INPUT_TOO_LARGE, "INVALID_INPUT");
    const output = this.exports as unknown as Partial<OutputExports>;
    const { tavoro_output_ptr: outputPtr, tavoro_output_size: outputSize, tavoro_output_release: release } = output;
    if (!outputPtr || !outputSize || !release) throw new DbError(ENGINE_NOT_STARTED, "ENGINE_NOT_STARTED");
    const inputPtr = input.length === 0 ? 0 : this.exports.tavoro_alloc(input.length) >>> 0;
    if (input.length > 0 && inputPtr === 0) throw new DbError(INPUT_TOO_LARGE, "INVALID_INPUT");
    try {
      if (input.length > 0) new Uint8Array(this.exports.memory.buffer, inputPtr, input.length).set(input);
      const entry = this.entry as unknown as BytesEntry;
      const text = this.call(name, strictJsonText(args, { strict: true, records: false }), (n, nl, a, al) =>
        entry(n, nl, a, al, inputPtr, input.length),
      );
      const reply = JSON.parse(text) as ModuleReply;
      if (reply.error) throw new DbError(reply.error.message, reply.error.code);
      const ptr = outputPtr() >>> 0;
      const size = outputSize() >>> 0;
      // A copy: the module's memory is reused by the next call.
      const bytes = new Uint8Array(this.exports.memory.buffer, ptr, size).slice();
      release();
      return bytes;
    } catch (error) {
      if (error instanceof WebAssembly.RuntimeError) throw this.stop();
      throw error;
    } finally {
      // The input may be a data key.
      if (inputPtr !== 0) {
        new Uint8Array(this.exports.memory.buffer, inputPtr, input.length).fill(0);
        this.exports.tavoro_free(inputPtr);
      }
    }
  }

  private call(name: string, argsText: string, run: RequestEntry = this.entry): string {
    return this.answer(name, argsText, (reply) => this.decoder.decode(reply), run);
  }

  // `take` reads the reply where the module left it, before the next call reuses its memory.
  private answer<T>(name: string, argsText: string, take: (reply: Uint8Array<ArrayBuffer>) => T, run: RequestEntry = this.entry): T {
    const nameBytes = this.encoder.encode(name);
    const argsBytes = this.encoder.encode(argsText);
    const { tavoro_alloc: alloc, tavoro_free: free } = this.exports;
    const namePtr = alloc(nameBytes.length) >>> 0;
    const argsPtr = alloc(argsBytes.length) >>> 0;
    try {
      if (namePtr === 0 || argsPtr === 0) throw new DbError(INPUT_TOO_LARGE, "INVALID_INPUT");
      // Read the buffer only after allocating: growing memory replaces it.
      new Uint8Array(this.exports.memory.buffer, namePtr, nameBytes.length).set(nameBytes);
      new Uint8Array(this.exports.memory.buffer, argsPtr, argsBytes.length).set(argsBytes);
      const length = run(namePtr, nameBytes.length, argsPtr, argsBytes.length) >>> 0;
      const replyPtr = this.exports.tavoro_reply_ptr() >>> 0;
      return take(new Uint8Array(this.exports.memory.buffer, replyPtr, length));
    } catch (error) {
      if (error instanceof WebAssembly.RuntimeError) throw this.stop();
      throw error;
    } finally {
      if (namePtr !== 0) free(namePtr);
      if (argsPtr !== 0) {
        new Uint8Array(this.exports.memory.buffer, argsPtr, argsBytes.length).fill(0);
        free(argsPtr);
      }
    }
  }
}

function isWasmResponse(response: Response): boolean {
  const type = response.headers.get("content-type") ?? "";
  return type.split(";")[0]?.trim().toLowerCase() === WASM_TYPE;
}

async function instantiate(url: string, imports: WebAssembly.Imports): Promise<WebAssembly.Instance> {
  const compiled = await takePrecompiled(url)?.catch(() => undefined);
  // A compile that failed ahead is tried again here, where its failure counts.
  if (compiled) return WebAssembly.instantiate(compiled, imports);
  const response = await fetch(url, { credentials: "same-origin" });
  if (!response.ok) throw new DbError(ENGINE_NOT_STARTED, "ENGINE_NOT_STARTED");
  if (typeof WebAssembly.instantiateStreaming === "function") {
    try {
      return (await WebAssembly.instantiateStreaming(response.clone(), imports)).instance;
    } catch (error) {
      if (isWasmResponse(response)) throw error;
      console.warn(
        `${url} is not served as ${WASM_TYPE} (${response.headers.get("content-type") ?? "no type"}); ` +
          "compiling it from its whole bytes instead.",
      );
    }
  }
  return (await WebAssembly.instantiate(await response.arrayBuffer(), imports)).instance;
}

function hasFunction(exports: WebAssembly.Exports, name: string): boolean {
  return typeof exports[name] === "function";
}

/**
 * Fetches, instantiates and starts the module at the URL, whose request entry is
 * `entryName`. Every failure reads "The engine could not start…", with what went
 * wrong kept as its cause.
 */
export async function startModule(url: string, entryName: string): Promise<CompiledModule> {
  try {
    return await startModuleAt(url, entryName);
  } catch (error) {
    if (error instanceof DbError) throw error;
    const failure = new DbError(ENGINE_NOT_STARTED, "ENGINE_NOT_STARTED");
    Object.defineProperty(failure, "cause", { value: error });
    throw failure;
  }
}

type ImportsOver = (memory: MemorySource) => WebAssembly.ModuleImports;

/**
 * The imports every compiled module takes (WASI and the host's), plus any the
 * caller adds, over the memory the module exports: the import functions read it
 * through `memorySource`, which answers once `attach` has been given it.
 */
export function moduleImports(extra: Record<string, ImportsOver> = {}): {
  imports: WebAssembly.Imports;
  attach: (memory: WebAssembly.Memory) => void;
} {
  let memory: WebAssembly.Memory | undefined;
  const memorySource = () => {
    if (!memory) throw new DbError(ENGINE_NOT_STARTED, "ENGINE_NOT_STARTED");
    return memory;
  };
  const imports: WebAssembly.Imports = {
    [WASI_MODULE]: createWasiImports(memorySource) as WebAssembly.ModuleImports,
    [HOST_MODULE]: createHostImports(memorySource) as WebAssembly.ModuleImports,
  };
  for (const [name, make] of Object.entries(extra)) imports[name] = make(memorySource);
  return {
    imports,
    attach: (exported) => {
      memory = exported;
    },
  };
}

async function startModuleAt(url: string, entryName: string): Promise<CompiledModule> {
  const { imports, attach } = moduleImports();
  const { exports } = await instantiate(url, imports);
  const complete =
    exports.memory instanceof WebAssembly.Memory &&
    ["_initialize", "tavoro_alloc", "tavoro_free", "tavoro_reply_ptr", entryName].every((name) =>
      hasFunction(exports, name),
    );
  if (!complete) throw new DbError(ENGINE_NOT_STARTED, "ENGINE_NOT_STARTED");
  const moduleExports = exports as unknown as ModuleExports;
  attach(moduleExports.memory);
  moduleExports._initialize();
  return new CompiledModule(moduleExports, moduleExports[entryName] as RequestEntry);
}

/** A load kept once it succeeds; `forget` drops it, so the next call loads afresh. */
export interface OnceLoad<T> {
  (): Promise<T>;
  forget(): void;
}

/**
 * A load that runs at most once per page: callers during a load share it, a
 * success is kept, and a failure is forgotten so the next call starts afresh.
 */
export function loadOnce<T>(load: () => Promise<T>): OnceLoad<T> {
  let pending: Promise<T> | undefined;
  const once = () => {
    pending ??= load().catch((error: unknown) => {
      pending = undefined;
      throw error;
    });
    return pending;
  };
  return Object.assign(once, {
    forget() {
      pending = undefined;
    },
  });
}
