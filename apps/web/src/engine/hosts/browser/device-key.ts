// The key under which the engine seals a book's device-only secrets (the sync
// space key) in this browser. The device key is made once per origin and kept in
// IndexedDB as a non-extractable HKDF key, so no script can read its bytes; each
// book gets its own 32 bytes derived from it and the business id, which the
// worker hands to the engine when it opens the book. The engine seals with its
// own ChaCha20-Poly1305 (the platform has no such cipher to lend), so the
// derived bytes must reach it; they stay in the worker and are wiped once given.
import { indexedDbKeyStore, type SealingKeyStore } from "@/device/secret-sealer";

const DEVICE_KEY_NAME = "book-secrets";
const KEY_BYTES = 32;
const INFO_PREFIX = "tavoro book secrets\u0000";

async function deviceKey(keys: SealingKeyStore): Promise<CryptoKey> {
  const known = await keys.get();
  if (known) return known;
  const raw = crypto.getRandomValues(new Uint8Array(KEY_BYTES));
  try {
    const fresh = await crypto.subtle.importKey("raw", raw, "HKDF", false, ["deriveBits"]);
    // Two tabs making the first key at once agree on one.
    return await keys.getOrAdd(fresh);
  } finally {
    raw.fill(0);
  }
}

/**
 * The book's sealing key, or null when this browser keeps no device key (no
 * IndexedDB, a private window that refuses it): the book still opens, and the
 * engine then refuses to store the sync key rather than keep it in the clear.
 */
export async function bookSealingKey(
  businessId: string,
  keys: SealingKeyStore = indexedDbKeyStore(DEVICE_KEY_NAME),
): Promise<Uint8Array | null> {
  try {
    const key = await deviceKey(keys);
    const info = new TextEncoder().encode(INFO_PREFIX + businessId);
    const bits = await crypto.subtle.deriveBits(
      { name: "HKDF", hash: "SHA-256", salt: new Uint8Array(0), info },
      key,
      KEY_BYTES * 8,
    );
    return new Uint8Array(bits);
  } catch {
    return null;
  }
}
