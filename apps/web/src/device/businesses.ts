// The businesses this device knows, kept as one JSON list in local storage, and
// the business this window opens: resolved once per page load, since switching
// always ends the page. Reading tolerates any damage to the stored list.
import { DbError } from "@/base/db-error";
import { isSecureBooksServer } from "@/online/books-server";
import { helperRequest } from "@/wasm/helpers";
import {
  onLocalKeyChange,
  readLocal,
  readSession,
  removeLocal,
  removeSession,
  writeLocal,
  writeSession,
} from "./storage";

export type BusinessMode = "device" | "cloud";

export interface BusinessRecord {
  id: string;
  mode: BusinessMode;
  /** Cloud books: the book's id on the books server. */
  bookId?: string;
  /** Cloud books: the books server's address. */
  serverUrl?: string;
  movedTo?: string;
  noAccess?: boolean;
  /** As last seen in the book; empty until set up. */
  name: string;
  packId: string | null;
  createdAt: string;
  /** "" for a record found on the device and never opened. */
  openedAt: string;
  lastBackupAt: string | null;
  /** A rename chosen in the list waits to be written into the book. */
  renamed?: boolean;
}

/** Facts read from a business's own book. */
export interface BookFacts {
  name: string;
  packId: string | null;
  lastBackupAt?: string | null;
}

export type CloudRegistration = { bookId: string; serverUrl: string } & Partial<
  Omit<BusinessRecord, "id" | "mode" | "bookId" | "serverUrl">
>;

export const BUSINESSES_KEY = "tavoro.businesses";
export const LAST_BUSINESS_KEY = "tavoro.business.last";
export const SESSION_BUSINESS_KEY = "tavoro.business";

const ID_ALPHABET = "abcdefghijklmnopqrstuvwxyz234567";
const ID_LENGTH = 16;
const NOT_ON_DEVICE = "That business is not on this device";
const INVALID_CLOUD_BOOK = "Choose a valid cloud book.";
const INSECURE_SERVER = "Choose a secure books server.";

export function isBusinessId(value: unknown): value is string {
  return typeof value === "string" && helperRequest<boolean>("isBusinessId", [value]) === true;
}

function text(value: unknown): string | undefined {
  return typeof value === "string" ? value : undefined;
}

// One stored element as a record, or null when it cannot be one.
function readRecord(value: unknown): BusinessRecord | null {
  if (typeof value !== "object" || value === null || Array.isArray(value)) return null;
  const raw = value as Record<string, unknown>;
  if (!isBusinessId(raw.id)) return null;
  const record: BusinessRecord = {
    id: raw.id,
    mode: raw.mode === "cloud" ? "cloud" : "device",
    name: text(raw.name) ?? "",
    packId: text(raw.packId) ?? null,
    createdAt: text(raw.createdAt) ?? "",
    openedAt: text(raw.openedAt) ?? "",
    lastBackupAt: text(raw.lastBackupAt) ?? null,
  };
  const bookId = text(raw.bookId);
  const serverUrl = text(raw.serverUrl);
  const movedTo = text(raw.movedTo);
  if (bookId !== undefined) record.bookId = bookId;
  if (serverUrl !== undefined) record.serverUrl = serverUrl;
  if (movedTo !== undefined) record.movedTo = movedTo;
  if (raw.noAccess === true) record.noAccess = true;
  if (raw.renamed === true) record.renamed = true;
  return record;
}

function parseList(stored: string | null): BusinessRecord[] {
  if (stored === null) return [];
  let value: unknown;
  try {
    value = JSON.parse(stored);
  } catch {
    return [];
  }
  if (!Array.isArray(value)) return [];
  const seen = new Set<string>();
  const records: BusinessRecord[] = [];
  for (const element of value) {
    const record = readRecord(element);
    if (record === null || seen.has(record.id)) continue;
    seen.add(record.id);
    records.push(record);
  }
  return records;
}

function byCreatedAt(a: BusinessRecord, b: BusinessRecord): number {
  return a.createdAt < b.createdAt ? -1 : a.createdAt > b.createdAt ? 1 : 0;
}

function mostRecentlyOpened(records: BusinessRecord[]): BusinessRecord | null {
  let best: BusinessRecord | null = null;
  for (const record of records) {
    if (best === null || record.openedAt > best.openedAt) best = record;
  }
  return best;
}

function randomId(): string {
  const bytes = new Uint8Array(ID_LENGTH);
  crypto.getRandomValues(bytes);
  // 256 is a multiple of 32, so every letter is equally likely.
  return Array.from(bytes, (byte) => ID_ALPHABET[byte % 32]).join("");
}

function notOnDevice(): DbError {
  return new DbError(NOT_ON_DEVICE, "NOT_FOUND");
}

export interface BusinessStore {
  list(): BusinessRecord[];
  get(id: string): BusinessRecord | null;
  resolveCurrent(): BusinessRecord;
  create(): BusinessRecord;
  registerCloud(registration: CloudRegistration): BusinessRecord;
  select(id: string): void;
  update(id: string, fields: Partial<Omit<BusinessRecord, "id">>): BusinessRecord | null;
  remove(id: string): BusinessRecord | null;
  adopt(ids: readonly string[]): number;
  sync(id: string, facts: BookFacts): string | null;
  subscribe(listener: () => void): () => void;
}

export function createBusinessStore(now: () => string = () => new Date().toISOString()): BusinessStore {
  let cachedText: string | null | undefined;
  let cached: BusinessRecord[] = [];
  const listeners = new Set<() => void>();

  // Stored order; the list is re-read only when its text changed.
  function stored(): BusinessRecord[] {
    const textNow = readLocal(BUSINESSES_KEY);
    if (textNow !== cachedText) {
      cachedText = textNow;
      cached = parseList(textNow);
    }
    return cached.map((record) => ({ ...record }));
  }

  function save(records: BusinessRecord[]): void {
    writeLocal(BUSINESSES_KEY, JSON.stringify(records));
    for (const listener of [...listeners]) listener();
  }

  function newId(records: BusinessRecord[]): string {
    const taken = new Set(records.map((record) => record.id));
    let id = randomId();
    while (taken.has(id) || !isBusinessId(id)) id = randomId();
    return id;
  }

  function newRecord(records: BusinessRecord[], openedAt: string): BusinessRecord {
    return {
      id: newId(records),
      mode: "device",
      name: "",
      packId: null,
      createdAt: now(),
      openedAt,
      lastBackupAt: null,
    };
  }

  const store: BusinessStore = {
    list: () => stored().sort(byCreatedAt),

    get: (id) => stored().find((record) => record.id === id) ?? null,

    resolveCurrent() {
      const records = stored();
      const named = (key: string | null) => records.find((record) => record.id === key) ?? null;
      let current =
        named(readSession(SESSION_BUSINESS_KEY)) ?? named(readLocal(LAST_BUSINESS_KEY)) ?? mostRecentlyOpened(records);
      if (current === null) {
        current = store.create();
        store.select(current.id);
      }
      writeSession(SESSION_BUSINESS_KEY, current.id);
      return current;
    },

    create() {
      const records = stored();
      const record = newRecord(records, now());
      save([...records, record]);
      return record;
    },

    registerCloud(registration) {
      const { bookId, serverUrl, ...fields } = registration;
      if (!isBusinessId(bookId)) throw new DbError(INVALID_CLOUD_BOOK, "INVALID_INPUT");
      if (typeof serverUrl !== "string" || !isSecureBooksServer(serverUrl)) {
        throw new DbError(INSECURE_SERVER, "INVALID_INPUT");
      }
      const records = stored();
      const at = records.findIndex((record) => record.mode === "cloud" && record.bookId === bookId);
      const base = at >= 0 ? records[at]! : newRecord(records, "");
      const record: BusinessRecord = { ...base, ...fields, id: base.id, mode: "cloud", bookId, serverUrl };
      delete record.noAccess;
      if (at >= 0) records[at] = record;
      else records.push(record);
      save(records);
      return record;
    },

    select(id) {
      const records = stored();
      const record = records.find((candidate) => candidate.id === id);
      if (!record) throw notOnDevice();
      record.openedAt = now();
      writeSession(SESSION_BUSINESS_KEY, id);
      writeLocal(LAST_BUSINESS_KEY, id);
      save(records);
    },

    update(id, fields) {
      const records = stored();
      const at = records.findIndex((record) => record.id === id);
      if (at < 0) return null;
      const record = { ...records[at]!, ...fields, id };
      records[at] = record;
      save(records);
      return record;
    },

    remove(id) {
      const rest = stored().filter((record) => record.id !== id);
      if (readLocal(LAST_BUSINESS_KEY) === id) removeLocal(LAST_BUSINESS_KEY);
      if (readSession(SESSION_BUSINESS_KEY) === id) removeSession(SESSION_BUSINESS_KEY);
      save(rest);
      // A business that was set up is a better landing place than an unfinished one.
      const setUp = rest.filter((record) => record.packId !== null);
      return mostRecentlyOpened(setUp.length > 0 ? setUp : rest);
    },

    adopt(ids) {
      const records = stored();
      let added = 0;
      for (const id of ids) {
        if (!isBusinessId(id) || records.some((record) => record.id === id)) continue;
        records.push({ ...newRecord(records, ""), id });
        added += 1;
      }
      if (added > 0) save(records);
      return added;
    },

    sync(id, facts) {
      const record = store.get(id);
      if (record === null) return null;
      const backup = facts.lastBackupAt === undefined ? {} : { lastBackupAt: facts.lastBackupAt };
      const pending = record.renamed === true && record.name.trim() !== "" && record.name !== facts.name;
      if (pending) {
        store.update(id, { packId: facts.packId, ...backup });
        return record.name;
      }
      const synced = { ...record, name: facts.name, packId: facts.packId, ...backup };
      delete synced.renamed;
      const records = stored().map((candidate) => (candidate.id === id ? synced : candidate));
      save(records);
      return null;
    },

    subscribe(listener) {
      listeners.add(listener);
      const stopWatching = onLocalKeyChange(BUSINESSES_KEY, listener);
      return () => {
        listeners.delete(listener);
        stopWatching();
      };
    },
  };
  return store;
}

export const businessStore: BusinessStore = createBusinessStore();

let active: BusinessRecord | null = null;

/** The business this window opens, fixed for the life of the page. */
export function activeBusiness(): BusinessRecord {
  active ??= businessStore.resolveCurrent();
  return active;
}

export function activeBusinessId(): string {
  return activeBusiness().id;
}

/** The id every engine request of this window names. */
export function currentBusinessId(): string {
  return activeBusinessId();
}

export function isCloudBook(): boolean {
  return activeBusiness().mode === "cloud";
}

/** The cloud book id of the open business, or null for device books. */
export function openCloudBookId(): string | null {
  const business = activeBusiness();
  return business.mode === "cloud" && typeof business.bookId === "string" ? business.bookId : null;
}

/** Forgets the resolved business so the next read resolves again (tests). */
export function resetActiveBusiness(): void {
  active = null;
}
