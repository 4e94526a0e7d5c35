// The host side of the compiled modules under Node, as the browser interface
// answers them: the "tavoro_host" imports (time zones through Intl), the
// imports of Node's WASI behind plain functions, and the
// "tavoro_files" storage under the
// browser engine module's SQLite, here a memory backend (a Map of names to
// growing byte arrays), the one the page falls back to without the
// origin-private file system. Used by scripts/wasm-host.mjs,
// scripts/wasm-tests.mjs and bench/browser/.

const decoder = new TextDecoder('utf-8', { fatal: true });

// Intl accepts any letter case, so the exact spelling is compared here.
function zoneKnown(name) {
  try {
    return new Intl.DateTimeFormat('en', { timeZone: name }).resolvedOptions().timeZone === name;
  } catch {
    return false;
  }
}

function zoneOffsetSeconds(name, unixSeconds) {
  const parts = new Intl.DateTimeFormat('en', { timeZone: name, timeZoneName: 'longOffset' })
    .formatToParts(new Date(Number(unixSeconds) * 1000));
  const label = parts.find((p) => p.type === 'timeZoneName').value; // "GMT", "GMT+03:00"
  const m = /^GMT(?:([+-])(\d{2}):(\d{2}))?$/.exec(label);
  if (!m || !m[1]) return 0;
  const seconds = Number(m[2]) * 3600 + Number(m[3]) * 60;
  return m[1] === '-' ? -seconds : seconds;
}

/** The "tavoro_host" imports over the memory the instance will export. */
export function hostImports(memory) {
  const text = (ptr, len) => decoder.decode(new Uint8Array(memory().buffer, ptr >>> 0, len >>> 0));
  return {
    tz_known: (ptr, len) => {
      try {
        return zoneKnown(text(ptr, len)) ? 1 : 0;
      } catch {
        return 0;
      }
    },
    tz_offset: (ptr, len, unixSeconds, outPtr) => {
      let name;
      try {
        name = text(ptr, len);
      } catch {
        return 0;
      }
      if (!zoneKnown(name)) return 0;
      new DataView(memory().buffer).setInt32(outPtr >>> 0, zoneOffsetSeconds(name, unixSeconds), true);
      return 1;
    },
  };
}

/**
 * The imports of a `node:wasi` instance, each function behind a plain
 * JavaScript one. Called from a module directly, Node 20's WASI functions take
 * V8's fast API path from WebAssembly, which corrupts the JavaScript heap once
 * an earlier instance's memory has been collected: Node then crashes in the
 * next JavaScript to run, mostly with two cores, where the garbage collector
 * has few helper threads. Called from JavaScript they take the ordinary path.
 */
export function wasiImports(wasi) {
  return Object.fromEntries(
    Object.entries(wasi.getImportObject()).map(([module, functions]) => [
      module,
      Object.fromEntries(Object.entries(functions).map(([name, run]) => [name, (...args) => run(...args)])),
    ]),
  );
}

/** A file of the memory backend: its bytes (capacity grows by doubling) and length. */
class MemoryFile {
  bytes = new Uint8Array(0);
  size = 0;

  reserve(size) {
    if (size <= this.bytes.length) return;
    const grown = new Uint8Array(Math.max(size, this.bytes.length * 2, 4096));
    grown.set(this.bytes.subarray(0, this.size));
    this.bytes = grown;
  }
}

/**
 * The "tavoro_files" imports over a Map of names to files: `options.files` when
 * given (another instance's, as after a reload), else a new one, exposed as
 * `files`. While `options.quota` (bytes over all files, read at each write) is
 * set, a write past it answers "storage full" as a full origin would.
 */
export function memoryFiles(memory, options = {}) {
  const files = options.files ?? new Map();
  const used = () => [...files.values()].reduce((sum, file) => sum + file.size, 0);
  const open = new Map(); // handle -> file
  let nextHandle = 1;
  const name = (ptr, len) => decoder.decode(new Uint8Array(memory().buffer, ptr >>> 0, len >>> 0));
  const view = (ptr, len) => new Uint8Array(memory().buffer, ptr >>> 0, len >>> 0);
  const imports = {
    open(ptr, len, create) {
      const key = name(ptr, len);
      let file = files.get(key);
      if (!file) {
        if (!create) return 0;
        file = new MemoryFile();
        files.set(key, file);
      }
      const handle = nextHandle++;
      open.set(handle, file);
      return handle;
    },
    close(handle) {
      open.delete(handle);
    },
    size(handle) {
      const file = open.get(handle);
      return file ? file.size : -1;
    },
    read(handle, ptr, len, offset) {
      const file = open.get(handle);
      if (!file) return -1;
      const start = Math.min(offset, file.size);
      const end = Math.min(offset + len, file.size);
      view(ptr, end - start).set(file.bytes.subarray(start, end));
      return end - start;
    },
    write(handle, ptr, len, offset) {
      const file = open.get(handle);
      if (!file) return -1;
      const quota = options.quota ?? Infinity;
      if (used() - file.size + Math.max(file.size, offset + len) > quota) return -2;
      file.reserve(offset + len);
      file.bytes.set(view(ptr, len), offset);
      file.size = Math.max(file.size, offset + len);
      return 0;
    },
    truncate(handle, size) {
      const file = open.get(handle);
      if (!file) return -1;
      file.reserve(size);
      if (size > file.size) file.bytes.fill(0, file.size, size);
      file.size = size;
      return 0;
    },
    sync: (handle) => (open.has(handle) ? 0 : -1),
    exists(ptr, len) {
      const file = files.get(name(ptr, len));
      return file && file.size > 0 ? 1 : 0;
    },
    remove(ptr, len) {
      files.delete(name(ptr, len));
      return 0;
    },
  };
  return { imports, files };
}
