// The browser engine module under Node's WASI over the memory backend, driven
// through its exports the way the page's worker drives it.
import fs from 'node:fs';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { WASI } from 'node:wasi';
import { hostImports, memoryFiles, wasiImports } from './wasm-imports.mjs';

// The same imports over files of a folder of the system, each sync an fsync: a
// stand-in for the origin-private file system's synchronous handles, whose
// flush writes through as well.
function folderFiles(memory, folder) {
  const decoder = new TextDecoder();
  const name = (ptr, len) =>
    path.join(folder, decoder.decode(new Uint8Array(memory().buffer, ptr, len)).replaceAll('/', '_'));
  const view = (ptr, len) => new Uint8Array(memory().buffer, ptr, len);
  const imports = {
    open(ptr, len, create) {
      const file = name(ptr, len);
      if (!create && !fs.existsSync(file)) return 0;
      return fs.openSync(file, fs.existsSync(file) ? 'r+' : 'w+') + 1;
    },
    close: (handle) => fs.closeSync(handle - 1),
    size: (handle) => fs.fstatSync(handle - 1).size,
    read: (handle, ptr, len, offset) => fs.readSync(handle - 1, view(ptr, len), 0, len, offset),
    write(handle, ptr, len, offset) {
      fs.writeSync(handle - 1, view(ptr, len), 0, len, offset);
      return 0;
    },
    truncate(handle, size) {
      fs.ftruncateSync(handle - 1, size);
      return 0;
    },
    sync(handle) {
      fs.fsyncSync(handle - 1);
      return 0;
    },
    exists(ptr, len) {
      const file = name(ptr, len);
      return fs.existsSync(file) && fs.statSync(file).size > 0 ? 1 : 0;
    },
    remove(ptr, len) {
      fs.rmSync(name(ptr, len), { force: true });
      return 0;
    },
  };
  return { imports, files: null };
}

const encoder = new TextEncoder();
const decoder = new TextDecoder();

// With a folder, SQLite's files go to that folder's files (folderFiles above);
// without, to the memory backend (with the memory options: its quota).
// Compiled once per path: a check that opens many instances (one per reopen)
// would otherwise compile the 9 MB engine each time, which is slow and, with
// many compilations alive at once, has crashed Node itself.
const compiled = new Map();
function compileOnce(modulePath) {
  if (!compiled.has(modulePath)) {
    compiled.set(modulePath, readFile(modulePath).then((bytes) => WebAssembly.compile(bytes)));
  }
  return compiled.get(modulePath);
}

export async function loadBooksModule(modulePath, folder, memoryOptions) {
  const wasi = new WASI({ version: 'preview1', args: [], env: {} });
  let memory;
  const storage = folder
    ? folderFiles(() => memory, folder)
    : memoryFiles(() => memory, memoryOptions);
  // How often SQLite called each storage import: the memory backend's calls are
  // almost free, the origin-private file system's writes, syncs and truncations
  // are not.
  const calls = Object.fromEntries(Object.keys(storage.imports).map((name) => [name, 0]));
  const counted = Object.fromEntries(
    Object.entries(storage.imports).map(([name, run]) => [
      name,
      (...args) => {
        calls[name] += 1;
        return run(...args);
      },
    ]),
  );
  const module = await compileOnce(modulePath);
  const instance = await WebAssembly.instantiate(module, {
    ...wasiImports(wasi),
    tavoro_host: hostImports(() => memory),
    tavoro_files: counted,
  });
  memory = instance.exports.memory;
  wasi.initialize(instance);
  const x = instance.exports;

  // Copies the byte arguments in, calls the entry, frees them, reads the reply.
  const call = (entry, ...parts) => {
    const buffers = parts.map((part) => {
      const bytes = typeof part === 'string' ? encoder.encode(part) : part;
      const ptr = x.tavoro_alloc(bytes.length);
      new Uint8Array(memory.buffer, ptr, bytes.length).set(bytes);
      return [ptr, bytes.length];
    });
    const length = entry(...buffers.flat());
    for (const [ptr] of buffers) x.tavoro_free(ptr);
    const reply = JSON.parse(decoder.decode(new Uint8Array(memory.buffer, x.tavoro_reply_ptr(), length)));
    if (reply.error) throw Object.assign(new Error(reply.error.message), { code: reply.error.code });
    if ('bytes' in reply) {
      const out = new Uint8Array(memory.buffer, x.tavoro_output_ptr(), x.tavoro_output_size()).slice();
      x.tavoro_output_release();
      return out;
    }
    return reply.value;
  };

  return {
    files: storage.files,
    calls,
    // `key`: the book's 32-byte device key, as the worker gives it (none: a browser that keeps none).
    open: (businessId, journal, key = new Uint8Array(0)) =>
      call((p, n, kp, kn) => x.open(p, n, journal, kp, kn), businessId, key),
    sqliteVersion: () => call(x.sqlite_version),
    request: (method, args = []) => call(x.request, method, JSON.stringify(args)),
    exportDatabase: () => call(x.export_database),
    importDatabase: (bytes) => call(x.import_database, bytes),
    integrityPending: () => x.integrity_pending() === 1,
    verify: () => call(x.verify),
    free: () => x.free(),
  };
}
