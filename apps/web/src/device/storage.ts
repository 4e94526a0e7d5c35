// The page's local and session storage, reached only through helpers that never
// throw (a blocked or full storage falls back to memory for the page), keys that
// belong to one business, and what the browser promises about keeping our data.
import { isDesktopHost } from "@/host/desktop";
import { reportError } from "@/notify/notify";

export type StorageAreaName = "local" | "session";

/** The part of the Web Storage interface the helpers use. */
export interface KeyValueStore {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
  removeItem(key: string): void;
  readonly length: number;
  key(index: number): string | null;
}

export const PROBE_KEY = "tavoro.probe";

// Local storage is a plain file on the device that every script of the origin
// reads; a key named like a credential is refused so that no screen can park a
// token or passphrase there by mistake.
const SECRET_KEY_NAME = /token|secret|passw|passphrase|recovery|private|credential/i;

class MemoryStore implements KeyValueStore {
  private readonly values = new Map<string, string>();
  get length(): number {
    return this.values.size;
  }
  key(index: number): string | null {
    return [...this.values.keys()][index] ?? null;
  }
  getItem(key: string): string | null {
    return this.values.get(key) ?? null;
  }
  setItem(key: string, value: string): void {
    this.values.set(key, String(value));
  }
  removeItem(key: string): void {
    this.values.delete(key);
  }
}

const chosen: Partial<Record<StorageAreaName, KeyValueStore>> = {};

function browserArea(name: StorageAreaName): KeyValueStore {
  return name === "local" ? window.localStorage : window.sessionStorage;
}

// The first use of an area writes and removes a probe key; an area that cannot
// be written (private modes, a policy, no window) is replaced by memory so the
// page still works, and the user hears once why nothing will be remembered.
function area(name: StorageAreaName): KeyValueStore {
  const known = chosen[name];
  if (known) return known;
  let store: KeyValueStore;
  try {
    store = browserArea(name);
    store.setItem(PROBE_KEY, "1");
    store.removeItem(PROBE_KEY);
  } catch (error) {
    store = new MemoryStore();
    reportError(error, { source: "operation", operation: "load" });
  }
  chosen[name] = store;
  return store;
}

/** Forgets which store each area uses, so the next use probes again (tests). */
export function resetStorageProbe(): void {
  delete chosen.local;
  delete chosen.session;
}

export function isSecretKeyName(key: string): boolean {
  return SECRET_KEY_NAME.test(key);
}

export function readStored(name: StorageAreaName, key: string): string | null {
  try {
    return area(name).getItem(key);
  } catch {
    return null;
  }
}

/** False when the value was not stored (a full storage, or a key named like a secret). */
export function writeStored(name: StorageAreaName, key: string, value: string): boolean {
  if (name === "local" && isSecretKeyName(key)) return false;
  try {
    area(name).setItem(key, value);
    return true;
  } catch {
    return false;
  }
}

export function removeStored(name: StorageAreaName, key: string): void {
  try {
    area(name).removeItem(key);
  } catch {
    // Nothing to do: a key that cannot be removed could not have been read either.
  }
}

export const readLocal = (key: string) => readStored("local", key);
export const writeLocal = (key: string, value: string) => writeStored("local", key, value);
export const removeLocal = (key: string) => removeStored("local", key);
export const readSession = (key: string) => readStored("session", key);
export const writeSession = (key: string, value: string) => writeStored("session", key, value);
export const removeSession = (key: string) => removeStored("session", key);

/** The stored JSON value, or undefined when the key is absent or its text is not JSON. */
export function readStoredJson(name: StorageAreaName, key: string): unknown {
  const text = readStored(name, key);
  if (text === null) return undefined;
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return undefined;
  }
}

export function writeStoredJson(name: StorageAreaName, key: string, value: unknown): boolean {
  return writeStored(name, key, JSON.stringify(value));
}

/** A key that belongs to one business: the key, ":", the business id. */
export function scopedKey(key: string, businessId: string): string {
  return `${key}:${businessId}`;
}

function storedKeys(name: StorageAreaName): string[] {
  try {
    const store = area(name);
    const keys: string[] = [];
    for (let i = 0; i < store.length; i++) {
      const key = store.key(i);
      if (key !== null) keys.push(key);
    }
    return keys;
  } catch {
    return [];
  }
}

/** Removes every local and session key of one business. */
export function removeBusinessKeys(businessId: string): void {
  const suffix = `:${businessId}`;
  for (const name of ["local", "session"] as const) {
    for (const key of storedKeys(name)) {
      if (key.endsWith(suffix)) removeStored(name, key);
    }
  }
}

/**
 * Calls the listener when another window changes the local key (or clears the
 * storage); the page's own writes raise no storage event. Returns the unsubscribe.
 */
export function onLocalKeyChange(key: string, listener: () => void): () => void {
  if (typeof window === "undefined") return () => {};
  const onStorage = (event: StorageEvent) => {
    if (event.key === key || event.key === null) listener();
  };
  window.addEventListener("storage", onStorage);
  return () => window.removeEventListener("storage", onStorage);
}

export interface StorageInfo {
  /** The browser promised not to evict the site's data. */
  persisted: boolean;
  /** Running as an installed app. */
  installed: boolean;
  usageBytes: number | null;
  quotaBytes: number | null;
}

function storageManager(): StorageManager | undefined {
  return typeof navigator === "undefined" ? undefined : navigator.storage;
}

/** In the desktop program the books are files of its own: always kept. */
export async function requestPersistentStorage(): Promise<boolean> {
  if (isDesktopHost()) return true;
  const manager = storageManager();
  try {
    if (manager?.persisted && (await manager.persisted())) return true;
    if (!manager?.persist) return false;
    return await manager.persist();
  } catch {
    return false;
  }
}

let keepAnswer: Promise<boolean> | null = null;

/**
 * Asks the browser, once per page, to keep this site's data (a book kept in the
 * browser lives there): later callers share the first answer, so the backup
 * reminder can say when the browser would not promise it.
 */
export function askToKeepBooks(): Promise<boolean> {
  keepAnswer ??= requestPersistentStorage();
  return keepAnswer;
}

export function resetKeepBooksForTests(): void {
  keepAnswer = null;
}

function runsInstalled(): boolean {
  try {
    return window.matchMedia("(display-mode: standalone)").matches;
  } catch {
    return false;
  }
}

export async function storageInfo(): Promise<StorageInfo> {
  if (isDesktopHost()) return { persisted: true, installed: true, usageBytes: null, quotaBytes: null };
  const manager = storageManager();
  let persisted: boolean;
  let usageBytes: number | null = null;
  let quotaBytes: number | null = null;
  try {
    persisted = manager?.persisted ? await manager.persisted() : false;
  } catch {
    persisted = false;
  }
  try {
    const estimate = manager?.estimate ? await manager.estimate() : undefined;
    usageBytes = estimate?.usage ?? null;
    quotaBytes = estimate?.quota ?? null;
  } catch {
    // The estimate is optional; without it the sizes stay unknown.
  }
  return { persisted, installed: runsInstalled(), usageBytes, quotaBytes };
}
