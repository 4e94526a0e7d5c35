// The few WASI calls the compiled modules make, answered in the page (or Node):
// output to the console, clocks, random bytes from crypto.getRandomValues, exit,
// and empty arguments and environment. Anything else answers "not supported".
export const WASI_MODULE = "wasi_snapshot_preview1";

const ERRNO_SUCCESS = 0;
const ERRNO_BADF = 8;
const ERRNO_FAULT = 21;
const ERRNO_INVAL = 28;
const ERRNO_NOSYS = 52;

const CLOCK_REALTIME = 0;
const NANOS_PER_MILLI = 1_000_000n;
const RANDOM_CHUNK_BYTES = 65_536;
const STDOUT = 1;
const STDERR = 2;

/** Thrown by proc_exit: the module asked to end with this status. */
export class WasiExit extends Error {
  constructor(readonly status: number) {
    super(`The engine module exited with status ${status}`);
    this.name = "WasiExit";
  }
}

export type MemorySource = () => WebAssembly.Memory;

type WasiFunction = (...args: never[]) => number | void;

/** The wasi_snapshot_preview1 imports over the memory the source gives once instantiated. */
export function createWasiImports(memory: MemorySource): Record<string, WasiFunction> {
  const view = () => new DataView(memory().buffer);
  const bytes = (ptr: number, length: number) => new Uint8Array(memory().buffer, ptr >>> 0, length >>> 0);
  const pending: Record<number, string> = { [STDOUT]: "", [STDERR]: "" };
  const decoder = new TextDecoder();

  // Console lines are written whole; a partial line waits for its end.
  function writeText(fd: number, text: string): void {
    const lines = ((pending[fd] ?? "") + text).split("\n");
    pending[fd] = lines.pop() ?? "";
    for (const line of lines) {
      if (fd === STDERR) console.error(line);
      else console.log(line);
    }
  }

  const sizesZero = (countPtr: number, sizePtr: number) => {
    view().setUint32(countPtr >>> 0, 0, true);
    view().setUint32(sizePtr >>> 0, 0, true);
    return ERRNO_SUCCESS;
  };

  const known: Record<string, WasiFunction> = {
    fd_write(fd: number, iovs: number, iovsLength: number, writtenPtr: number) {
      if (fd !== STDOUT && fd !== STDERR) return ERRNO_BADF;
      let written = 0;
      let text = "";
      for (let i = 0; i < iovsLength; i += 1) {
        const ptr = view().getUint32((iovs >>> 0) + i * 8, true);
        const length = view().getUint32((iovs >>> 0) + i * 8 + 4, true);
        text += decoder.decode(bytes(ptr, length), { stream: true });
        written += length;
      }
      writeText(fd, text);
      view().setUint32(writtenPtr >>> 0, written, true);
      return ERRNO_SUCCESS;
    },
    fd_close: () => ERRNO_SUCCESS,
    fd_seek: () => ERRNO_BADF,
    fd_fdstat_get: (fd: number) => (fd <= STDERR ? ERRNO_NOSYS : ERRNO_BADF),
    // No folders are open to the module: the first look ends its search.
    fd_prestat_get: () => ERRNO_BADF,
    fd_prestat_dir_name: () => ERRNO_BADF,
    environ_sizes_get: sizesZero,
    environ_get: () => ERRNO_SUCCESS,
    args_sizes_get: sizesZero,
    args_get: () => ERRNO_SUCCESS,
    clock_res_get(_id: number, resolutionPtr: number) {
      view().setBigUint64(resolutionPtr >>> 0, NANOS_PER_MILLI, true);
      return ERRNO_SUCCESS;
    },
    clock_time_get(id: number, _precision: bigint, timePtr: number) {
      const millis = id === CLOCK_REALTIME ? Date.now() : performance.now();
      const nanos = BigInt(Math.round(millis * 1_000_000));
      view().setBigUint64(timePtr >>> 0, nanos, true);
      return ERRNO_SUCCESS;
    },
    random_get(ptr: number, length: number) {
      if (length < 0) return ERRNO_INVAL;
      if ((ptr >>> 0) + (length >>> 0) > memory().buffer.byteLength) return ERRNO_FAULT;
      for (let offset = 0; offset < length; offset += RANDOM_CHUNK_BYTES) {
        crypto.getRandomValues(bytes(ptr + offset, Math.min(RANDOM_CHUNK_BYTES, length - offset)));
      }
      return ERRNO_SUCCESS;
    },
    proc_exit(status: number) {
      throw new WasiExit(status);
    },
  };

  const unsupported: WasiFunction = () => ERRNO_NOSYS;
  return new Proxy(known, {
    get: (target, name) => (typeof name === "string" ? (target[name] ?? unsupported) : undefined),
  });
}
