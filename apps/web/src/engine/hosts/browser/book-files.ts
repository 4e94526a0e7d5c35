// The storage under the engine's SQLite files in the browser, answered
// synchronously as the engine module's "tavoro_files" imports: a memory backend
// (private windows, tests) and a fixed pool of the origin-private file system's
// synchronous handles, opened before the book opens because SQLite cannot wait.
import type { MemorySource } from "@/wasm/wasi-shim";

export const FILES_MODULE = "tavoro_files";

export type StorageKind = "memory" | "opfs-sahpool";

/** What SQLite's files stand on. Handles are above 0; 0 means "no file". */
export interface FileBackend {
  readonly kind: StorageKind;
  open(name: string, create: boolean): number;
  close(handle: number): void;
  /** -1 for a handle that is not open. */
  size(handle: number): number;
  /** Bytes read (fewer at the end of the file), or -1. */
  read(handle: number, into: Uint8Array, offset: number): number;
  /** 0 written, FILE_FULL when the storage is full, -1 for any other failure. */
  write(handle: number, from: Uint8Array, offset: number): number;
  truncate(handle: number, size: number): number;
  sync(handle: number): number;
  /** The file exists and holds at least one byte. */
  exists(name: string): boolean;
  /** 0, also for a file that was missing, or -1. */
  remove(name: string): number;
  /** Lets go of every file (the book closed or the worker ends). */
  closeAll(): void;
}

export const FILE_FULL = -2;
const FAILED = -1;

/** The three files a book may have: the book, its rollback journal and its write-ahead log. */
export const BOOK_FILE_NAMES = ["book.sqlite", "book.sqlite-journal", "book.sqlite-wal"] as const;

// Handles given out by one backend, each naming what it was opened on.
class HandleTable<T> {
  private readonly open = new Map<number, T>();
  private next = 1;

  add(target: T): number {
    const handle = this.next;
    this.next += 1;
    this.open.set(handle, target);
    return handle;
  }

  get(handle: number): T | undefined {
    return this.open.get(handle);
  }

  delete(handle: number): void {
    this.open.delete(handle);
  }

  clear(): void {
    this.open.clear();
  }
}

// A file that grows by doubling, so appending pages costs little.
class MemoryFile {
  data = new Uint8Array(0);
  length = 0;

  reserve(size: number): void {
    if (size <= this.data.length) return;
    const grown = new Uint8Array(Math.max(size, this.data.length * 2, 4096));
    grown.set(this.data.subarray(0, this.length));
    this.data = grown;
  }
}

/**
 * Files kept in a Map of names. A removed file stays readable through handles
 * opened before (as SQLite expects of a deleted file it still holds), but its name is free.
 */
export function memoryBackend(): FileBackend {
  const files = new Map<string, MemoryFile>();
  const handles = new HandleTable<MemoryFile>();
  return {
    kind: "memory",
    open(name, create) {
      let file = files.get(name);
      if (!file) {
        if (!create) return 0;
        file = new MemoryFile();
        files.set(name, file);
      }
      return handles.add(file);
    },
    close: (handle) => handles.delete(handle),
    size: (handle) => handles.get(handle)?.length ?? FAILED,
    read(handle, into, offset) {
      const file = handles.get(handle);
      if (!file) return FAILED;
      const count = Math.max(0, Math.min(into.length, file.length - offset));
      into.set(file.data.subarray(offset, offset + count));
      return count;
    },
    write(handle, from, offset) {
      const file = handles.get(handle);
      if (!file) return FAILED;
      const end = offset + from.length;
      try {
        file.reserve(end);
      } catch {
        return FILE_FULL;
      }
      // Bytes between the old end and a write past it read as zeros.
      if (offset > file.length) file.data.fill(0, file.length, offset);
      file.data.set(from, offset);
      file.length = Math.max(file.length, end);
      return 0;
    },
    truncate(handle, size) {
      const file = handles.get(handle);
      if (!file) return FAILED;
      if (size > file.length) {
        try {
          file.reserve(size);
        } catch {
          return FILE_FULL;
        }
        file.data.fill(0, file.length, size);
      }
      file.length = size;
      return 0;
    },
    sync: (handle) => (handles.get(handle) ? 0 : FAILED),
    exists: (name) => (files.get(name)?.length ?? 0) > 0,
    remove(name) {
      files.delete(name);
      return 0;
    },
    closeAll: () => handles.clear(),
  };
}

/** The part of FileSystemSyncAccessHandle the pool uses. */
export interface SyncFile {
  read(buffer: Uint8Array, options: { at: number }): number;
  write(buffer: Uint8Array, options: { at: number }): number;
  truncate(size: number): void;
  getSize(): number;
  flush(): void;
  close(): void;
}

function isQuotaError(error: unknown): boolean {
  return typeof error === "object" && error !== null && (error as { name?: unknown }).name === "QuotaExceededError";
}

/**
 * The pool of synchronous handles, one per file name, opened by the caller. A
 * name outside the pool cannot be held; an empty file counts as missing, since
 * removing a pooled file only empties it.
 */
export function syncHandlePool(files: ReadonlyMap<string, SyncFile>): FileBackend {
  const handles = new HandleTable<SyncFile>();
  const guarded = (run: () => number): number => {
    try {
      return run();
    } catch {
      return FAILED;
    }
  };
  return {
    kind: "opfs-sahpool",
    open(name, create) {
      const file = files.get(name);
      if (!file) return 0;
      if (!create && guarded(() => file.getSize()) <= 0) return 0;
      return handles.add(file);
    },
    close: (handle) => handles.delete(handle),
    size: (handle) => guarded(() => handles.get(handle)?.getSize() ?? FAILED),
    read: (handle, into, offset) => guarded(() => handles.get(handle)?.read(into, { at: offset }) ?? FAILED),
    write(handle, from, offset) {
      const file = handles.get(handle);
      if (!file) return FAILED;
      try {
        return file.write(from, { at: offset }) === from.length ? 0 : FILE_FULL;
      } catch (error) {
        return isQuotaError(error) ? FILE_FULL : FAILED;
      }
    },
    truncate(handle, size) {
      const file = handles.get(handle);
      if (!file) return FAILED;
      try {
        file.truncate(size);
        return 0;
      } catch (error) {
        return isQuotaError(error) ? FILE_FULL : FAILED;
      }
    },
    sync: (handle) =>
      guarded(() => {
        const file = handles.get(handle);
        if (!file) return FAILED;
        file.flush();
        return 0;
      }),
    exists: (name) => {
      const file = files.get(name);
      return file !== undefined && guarded(() => file.getSize()) > 0;
    },
    remove: (name) =>
      guarded(() => {
        files.get(name)?.truncate(0);
        return 0;
      }),
    closeAll() {
      handles.clear();
      for (const file of files.values()) {
        try {
          file.close();
        } catch {
          // Already closed by the browser.
        }
      }
    },
  };
}

/** The part of the origin-private file system's folders the pool opens. */
export interface PrivateFolder {
  getDirectoryHandle(name: string, options: { create: boolean }): Promise<PrivateFolder>;
  getFileHandle(name: string, options: { create: boolean }): Promise<{ createSyncAccessHandle(): Promise<SyncFile> }>;
}

/**
 * Opens the book's three files under the books folder ("tavoro-books/<id>"),
 * creating them. Every handle already opened is closed again when one fails.
 */
export async function openSyncHandlePool(root: PrivateFolder, folder: string): Promise<FileBackend> {
  let at = root;
  for (const part of folder.split("/")) at = await at.getDirectoryHandle(part, { create: true });
  const files = new Map<string, SyncFile>();
  try {
    for (const name of BOOK_FILE_NAMES) {
      const handle = await at.getFileHandle(name, { create: true });
      files.set(`${folder}/${name}`, await handle.createSyncAccessHandle());
    }
  } catch (error) {
    for (const file of files.values()) file.close();
    throw error;
  }
  return syncHandlePool(files);
}

type FileImport = (...args: never[]) => number | void;

/** The "tavoro_files" imports over a backend and the module's memory (offsets and sizes are f64). */
export function createFileImports(backend: FileBackend, memory: MemorySource): Record<string, FileImport> {
  const decoder = new TextDecoder("utf-8", { fatal: true });
  const bytes = (ptr: number, length: number) => new Uint8Array(memory().buffer, ptr >>> 0, length >>> 0);
  const nameAt = (ptr: number, length: number): string | null => {
    try {
      return decoder.decode(bytes(ptr, length));
    } catch {
      return null;
    }
  };
  return {
    open(ptr: number, length: number, create: number) {
      const name = nameAt(ptr, length);
      return name === null ? 0 : backend.open(name, create !== 0);
    },
    close: (handle: number) => backend.close(handle),
    size: (handle: number) => backend.size(handle),
    read: (handle: number, ptr: number, length: number, offset: number) =>
      backend.read(handle, bytes(ptr, length), offset),
    write: (handle: number, ptr: number, length: number, offset: number) =>
      backend.write(handle, bytes(ptr, length), offset),
    truncate: (handle: number, size: number) => backend.truncate(handle, size),
    sync: (handle: number) => backend.sync(handle),
    exists(ptr: number, length: number) {
      const name = nameAt(ptr, length);
      return name !== null && backend.exists(name) ? 1 : 0;
    },
    remove(ptr: number, length: number) {
      const name = nameAt(ptr, length);
      return name === null ? FAILED : backend.remove(name);
    },
  };
}

/** What the browser offers for the books' files. */
export interface DeviceStorage {
  /** The origin-private file system's root, when the browser has one. */
  getDirectory: (() => Promise<PrivateFolder>) | null;
  /** Whether its files give synchronous handles (not in a private window or an old browser). */
  syncHandles: boolean;
}

export function browserStorage(): DeviceStorage {
  const storage = typeof navigator === "undefined" ? undefined : navigator.storage;
  const fileHandle = (globalThis as { FileSystemFileHandle?: { prototype: object } }).FileSystemFileHandle;
  return {
    getDirectory:
      typeof storage?.getDirectory === "function"
        ? () => storage.getDirectory() as unknown as Promise<PrivateFolder>
        : null,
    syncHandles: fileHandle !== undefined && "createSyncAccessHandle" in fileHandle.prototype,
  };
}

export function storageKindOf(storage: DeviceStorage): StorageKind {
  return storage.getDirectory !== null && storage.syncHandles ? "opfs-sahpool" : "memory";
}

/**
 * The book's files: the pool of synchronous handles, or memory where the
 * browser gives no such handles or refuses its private file system.
 */
export async function openBookFiles(folder: string, storage: DeviceStorage = browserStorage()): Promise<FileBackend> {
  if (storage.getDirectory === null || !storage.syncHandles) return memoryBackend();
  let root: PrivateFolder;
  try {
    root = await storage.getDirectory();
  } catch {
    return memoryBackend();
  }
  return openSyncHandlePool(root, folder);
}
