// A business's browser-side data: its book folder in the origin-private file
// system, its assistant threads database and its storage keys. Deleting them
// happens under the business's lock, the same lock the browser engine worker
// holds while the book is open, so no window loses a book it is writing.
import { BOOKS_ROOT } from "@/base/constants";
import { DbError } from "@/base/db-error";
import { invoke, isDesktopHost } from "@/host/desktop";
import { helperRequest } from "@/wasm/helpers";
import { isBusinessId } from "./businesses";
import { removeBusinessKeys } from "./storage";

const IN_USE = "That business is open in another window. Close it there first.";
const LOCK_WAIT_MS = 5_000;
const RETRY_STEP_MS = 150;
const MORE_ATTEMPTS = 8;
// The file system refuses to remove a folder for a moment after a worker let
// go of its handles; these are the names it gives that refusal.
const BUSY_FOLDER_ERRORS = new Set(["NoModificationAllowedError", "InvalidModificationError", "InvalidStateError"]);

/** The browser database that holds one business's assistant threads. */
export function assistantDatabaseName(businessId: string): string {
  return `tavoro-assistant:${businessId}`;
}

interface FolderHandle {
  getDirectoryHandle(name: string): Promise<FolderHandle>;
  removeEntry(name: string, options?: { recursive?: boolean }): Promise<void>;
  entries(): AsyncIterable<[string, { kind: string }]>;
}

export interface BusinessDataDeps {
  privateRoot: () => Promise<FolderHandle | null>;
  locks: () => LockManager | null;
  deleteDatabase: (name: string) => Promise<void>;
  sleep: (ms: number) => Promise<void>;
}

function errorName(error: unknown): string {
  return typeof error === "object" && error !== null ? String((error as { name?: unknown }).name) : "";
}

async function browserPrivateRoot(): Promise<FolderHandle | null> {
  const storage = typeof navigator === "undefined" ? undefined : navigator.storage;
  if (!storage?.getDirectory) return null;
  return (await storage.getDirectory()) as unknown as FolderHandle;
}

function deleteBrowserDatabase(name: string): Promise<void> {
  return new Promise((resolve) => {
    if (typeof indexedDB === "undefined") return resolve();
    const request = indexedDB.deleteDatabase(name);
    request.onsuccess = () => resolve();
    request.onerror = () => resolve();
    // Another tab still holds it open; the browser finishes the deletion when it closes.
    request.onblocked = () => resolve();
  });
}

export const browserDataDeps: BusinessDataDeps = {
  privateRoot: browserPrivateRoot,
  locks: () => (typeof navigator !== "undefined" && navigator.locks ? navigator.locks : null),
  deleteDatabase: deleteBrowserDatabase,
  sleep: (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
};

async function booksFolder(deps: BusinessDataDeps): Promise<FolderHandle | null> {
  try {
    const root = await deps.privateRoot();
    return root ? await root.getDirectoryHandle(BOOKS_ROOT) : null;
  } catch (error) {
    if (errorName(error) === "NotFoundError") return null;
    throw error;
  }
}

/** The business ids that have a book folder in this browser's private file system. */
export async function booksOnDevice(deps: BusinessDataDeps = browserDataDeps): Promise<string[]> {
  try {
    const folder = await booksFolder(deps);
    if (folder === null) return [];
    const ids: string[] = [];
    for await (const [name, handle] of folder.entries()) {
      if (handle.kind === "directory" && isBusinessId(name)) ids.push(name);
    }
    return ids;
  } catch {
    return [];
  }
}

async function removeBookFolder(businessId: string, deps: BusinessDataDeps): Promise<void> {
  const folder = await booksFolder(deps);
  if (folder === null) return;
  for (let attempt = 0; ; attempt++) {
    try {
      await folder.removeEntry(businessId, { recursive: true });
      return;
    } catch (error) {
      const name = errorName(error);
      if (name === "NotFoundError") return;
      if (!BUSY_FOLDER_ERRORS.has(name) || attempt >= MORE_ATTEMPTS) throw error;
      await deps.sleep(RETRY_STEP_MS * (attempt + 1));
    }
  }
}

function lockName(businessId: string): string {
  const layout = helperRequest<unknown>("booksLayout", [businessId]);
  const name = typeof layout === "object" && layout !== null ? (layout as { lockName?: unknown }).lockName : undefined;
  if (typeof name !== "string" || name === "") throw new Error("The book helpers gave no lock for this business.");
  return name;
}

function inUse(): DbError {
  return new DbError(IN_USE, "BUSINESS_IN_USE");
}

async function underLock(businessId: string, wait: boolean, deps: BusinessDataDeps, work: () => Promise<void>) {
  const locks = deps.locks();
  // Without Web Locks there is no browser engine worker either: nothing can hold the book.
  if (locks === null) return work();
  const options: LockOptions = wait
    ? { mode: "exclusive", signal: AbortSignal.timeout(LOCK_WAIT_MS) }
    : { mode: "exclusive", ifAvailable: true };
  try {
    await locks.request(lockName(businessId), options, async (lock) => {
      if (lock === null) throw inUse();
      await work();
    });
  } catch (error) {
    const name = errorName(error);
    if (name === "TimeoutError" || name === "AbortError") throw inUse();
    throw error;
  }
}

/**
 * Deletes a business's browser-side data. Without `wait` a held lock fails at
 * once; with it the lock is awaited for at most five seconds. The desktop's own
 * book files are not touched.
 */
export async function deleteBusinessData(
  businessId: string,
  wait: boolean,
  deps: BusinessDataDeps = browserDataDeps,
): Promise<void> {
  if (!isBusinessId(businessId)) throw new DbError("That business is no longer on this device.", "NOT_FOUND");
  await underLock(businessId, wait, deps, async () => {
    await removeBookFolder(businessId, deps);
    await deps.deleteDatabase(assistantDatabaseName(businessId));
    removeBusinessKeys(businessId);
  });
}

/**
 * Whether nobody holds the business's books now (the window that had them
 * closed them or went away). The lock is only looked at, and let go at once,
 * so this window's own engine worker can take it after a reload.
 */
export async function booksFree(businessId: string, deps: BusinessDataDeps = browserDataDeps): Promise<boolean> {
  const locks = deps.locks();
  if (locks === null) return false;
  try {
    return await locks.request(lockName(businessId), { mode: "exclusive", ifAvailable: true }, async (lock) => lock !== null);
  } catch {
    return false;
  }
}

/**
 * Resolves once the window holding the business's books lets them go, by a
 * handoff or by closing; stays pending in a browser without Web Locks and
 * rejects when `signal` aborts the wait.
 */
export async function whenBooksFree(businessId: string, signal: AbortSignal, deps: BusinessDataDeps = browserDataDeps): Promise<void> {
  const locks = deps.locks();
  if (locks === null) return new Promise<void>(() => {});
  await locks.request(lockName(businessId), { mode: "exclusive", signal }, async () => {});
}

/**
 * Deletes a business from this device: its browser-side data and, on the
 * desktop, its book folder, which the shell's books holder deletes under its
 * own lock after closing the book. The browser side goes first: its lock is
 * what refuses a business another window has open.
 */
export async function deleteDeviceBusiness(businessId: string, wait: boolean, deps: BusinessDataDeps = browserDataDeps): Promise<void> {
  await deleteBusinessData(businessId, wait, deps);
  if (isDesktopHost()) await invoke("books_delete", { businessId });
}
