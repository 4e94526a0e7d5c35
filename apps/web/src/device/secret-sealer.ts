// Secrets a book keeps for this device alone (the backup passphrase and recovery
// key), sealed with a key the page can use but never read: in the desktop program
// the shell seals and opens them with a key of the system credential store; in a
// browser a non-extractable WebCrypto key kept in IndexedDB does. The business
// and the meta key are bound in as associated data, so a sealed value copied to
// another business or key does not open. A book restored or moved from another
// device holds a value sealed elsewhere: it reads as not set up here.
import { DbError } from "@/base/db-error";
import { invoke, isDesktopHost } from "@/host/desktop";

/** What a book stores in place of the secret. */
interface SealedForm {
  v: 1;
  sealed: string;
}

export interface OpenedSecret {
  plain: string;
  /** The book held the secret unsealed (an older book): store it sealed now. */
  needsReseal: boolean;
}

/** Seals and opens the base64 text of a sealed value; null when it does not open here. */
export interface Sealer {
  seal(businessId: string, metaKey: string, plain: string): Promise<string>;
  open(businessId: string, metaKey: string, sealed: string): Promise<string | null>;
}

/** Where a browser keeps its sealing key: one non-extractable key per origin. */
export interface SealingKeyStore {
  get(): Promise<CryptoKey | undefined>;
  /** The stored key, or `fresh` stored first when there is none (two tabs agree on one). */
  getOrAdd(fresh: CryptoKey): Promise<CryptoKey>;
}

// Only these meta keys may be sealed; the shell keeps the same list.
export const SEALED_META_KEYS: readonly string[] = ["backup.secret"];

const NONCE_BYTES = 12;
const KEY_DB = "tavoro-device-keys";
const KEY_STORE = "keys";
const KEY_NAME = "secret-sealer";
const NOT_SEALABLE = "This setting can't be protected on this device.";
const BROWSER_KEY_UNAVAILABLE =
  "This browser can't keep your protected settings. Use Chrome, not a private tab, and try again.";

function checkMetaKey(metaKey: string): void {
  if (!SEALED_META_KEYS.includes(metaKey)) throw new DbError(NOT_SEALABLE, "INVALID_INPUT");
}

function associatedData(businessId: string, metaKey: string): Uint8Array<ArrayBuffer> {
  return new TextEncoder().encode(`${businessId}\u0000${metaKey}`);
}

function toBase64(bytes: Uint8Array): string {
  let binary = "";
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(binary);
}

function fromBase64(text: string): Uint8Array<ArrayBuffer> | null {
  try {
    const binary = atob(text);
    const out = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; i += 1) out[i] = binary.charCodeAt(i);
    return out;
  } catch {
    return null;
  }
}

function keyUnavailable(cause?: unknown): DbError {
  return new DbError(BROWSER_KEY_UNAVAILABLE, "KEYCHAIN_UNAVAILABLE", { cause });
}

function request<T>(make: () => IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    const req = make();
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error ?? new Error("IndexedDB request failed"));
  });
}

function openKeyDatabase(): Promise<IDBDatabase> {
  return new Promise((resolve, reject) => {
    if (typeof indexedDB === "undefined") return reject(keyUnavailable());
    const req = indexedDB.open(KEY_DB, 1);
    req.onupgradeneeded = () => req.result.createObjectStore(KEY_STORE);
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(keyUnavailable(req.error));
    req.onblocked = () => reject(keyUnavailable());
  });
}

/**
 * The browser's key store: IndexedDB keeps CryptoKey objects without ever exposing their bytes.
 * `name` is the key's entry: each use of a device key has its own.
 */
export function indexedDbKeyStore(name: string = KEY_NAME): SealingKeyStore {
  const withStore = async <T>(mode: IDBTransactionMode, run: (store: IDBObjectStore) => Promise<T>): Promise<T> => {
    const db = await openKeyDatabase();
    try {
      return await run(db.transaction(KEY_STORE, mode).objectStore(KEY_STORE));
    } catch (error) {
      throw keyUnavailable(error);
    } finally {
      db.close();
    }
  };
  return {
    get: () => withStore("readonly", (store) => request(() => store.get(name) as IDBRequest<CryptoKey | undefined>)),
    // One read-write transaction: a second tab's add waits for ours and then finds our key.
    getOrAdd: (fresh) =>
      withStore("readwrite", async (store) => {
        const known = await request(() => store.get(name) as IDBRequest<CryptoKey | undefined>);
        if (known) return known;
        await request(() => store.add(fresh, name));
        return fresh;
      }),
  };
}

/** The browser's sealer: AES-256-GCM under the store's key, a random nonce per value. */
export function browserSealer(keys: SealingKeyStore = indexedDbKeyStore()): Sealer {
  return {
    async seal(businessId, metaKey, plain) {
      checkMetaKey(metaKey);
      let key = await keys.get();
      if (!key) {
        const fresh = await crypto.subtle.generateKey({ name: "AES-GCM", length: 256 }, false, ["encrypt", "decrypt"]);
        key = await keys.getOrAdd(fresh);
      }
      const nonce = crypto.getRandomValues(new Uint8Array(NONCE_BYTES));
      const sealed = await crypto.subtle.encrypt(
        { name: "AES-GCM", iv: nonce, additionalData: associatedData(businessId, metaKey) },
        key,
        new TextEncoder().encode(plain),
      );
      const out = new Uint8Array(NONCE_BYTES + sealed.byteLength);
      out.set(nonce);
      out.set(new Uint8Array(sealed), NONCE_BYTES);
      return toBase64(out);
    },
    async open(businessId, metaKey, sealed) {
      checkMetaKey(metaKey);
      const bytes = fromBase64(sealed);
      if (!bytes || bytes.length <= NONCE_BYTES) return null;
      const key = await keys.get();
      if (!key) return null;
      try {
        const plain = await crypto.subtle.decrypt(
          { name: "AES-GCM", iv: bytes.subarray(0, NONCE_BYTES), additionalData: associatedData(businessId, metaKey) },
          key,
          bytes.subarray(NONCE_BYTES),
        );
        return new TextDecoder("utf-8", { fatal: true }).decode(plain);
      } catch {
        return null;
      }
    },
  };
}

/** The desktop's sealer: the shell holds the key and answers only sealed or opened values. */
export function desktopSealer(): Sealer {
  return {
    async seal(businessId, metaKey, plain) {
      checkMetaKey(metaKey);
      const reply = await invoke<{ sealed?: unknown }>("secret_seal", { businessId, metaKey, plain });
      if (typeof reply.sealed !== "string") throw new DbError(NOT_SEALABLE, "INVALID_RESPONSE");
      return reply.sealed;
    },
    async open(businessId, metaKey, sealed) {
      checkMetaKey(metaKey);
      const reply = await invoke<{ plain?: unknown }>("secret_open", { businessId, metaKey, sealed });
      return typeof reply.plain === "string" ? reply.plain : null;
    },
  };
}

let chosen: Sealer | undefined;

function sealer(): Sealer {
  chosen ??= isDesktopHost() ? desktopSealer() : browserSealer();
  return chosen;
}

function readSealedForm(stored: string): SealedForm | "plain" | null {
  let parsed: unknown;
  try {
    parsed = JSON.parse(stored);
  } catch {
    return "plain";
  }
  if (typeof parsed !== "object" || parsed === null || !("sealed" in parsed || "v" in parsed)) return "plain";
  const form = parsed as Partial<SealedForm>;
  return form.v === 1 && typeof form.sealed === "string" ? (form as SealedForm) : null;
}

/** The text to store under the meta key: `{"v":1,"sealed":"…"}`. */
export async function sealSecret(businessId: string, metaKey: string, plain: string, using: Sealer = sealer()): Promise<string> {
  const sealed = await using.seal(businessId, metaKey, plain);
  return JSON.stringify({ v: 1, sealed } satisfies SealedForm);
}

/**
 * The stored secret in the clear. An older book's unsealed value is answered with
 * `needsReseal`; null when this device cannot open it (a book restored or moved
 * from another device, or a sealed form of a later version).
 */
export async function openSecret(
  businessId: string,
  metaKey: string,
  stored: string,
  using: Sealer = sealer(),
): Promise<OpenedSecret | null> {
  const form = readSealedForm(stored);
  if (form === "plain") return { plain: stored, needsReseal: true };
  if (form === null) return null;
  const plain = await using.open(businessId, metaKey, form.sealed);
  return plain === null ? null : { plain, needsReseal: false };
}
