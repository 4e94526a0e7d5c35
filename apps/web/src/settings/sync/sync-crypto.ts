// The cryptography of sharing between devices. The space key is 32 random bytes
// that never leave a device in the clear: the service keeps it wrapped with the
// books' recovery key by the sealing module. Everything sealed with it (the
// space's name, the batches, a pairing's payload) is AES-256-GCM of the
// browser's own WebCrypto, with what the bytes belong to bound in as associated
// data, so sealed bytes moved to another space, batch or pairing do not open.
import { joinBytes } from "@/base/join-bytes";
import { unwrapKey, wrapKey } from "@/wasm/sealing";

const NONCE_BYTES = 12;
const KEY_BYTES = 32;
const PAIRING_ID_BYTES = 16;
const enc = new TextEncoder();
const dec = new TextDecoder("utf-8", { fatal: true });

type Bytes = Uint8Array<ArrayBuffer>;

export class SyncCryptoError extends Error {
  constructor(message = "These sealed bytes don't open with this key.") {
    super(message);
    this.name = "SyncCryptoError";
  }
}

function randomBytes(count: number): Bytes {
  return crypto.getRandomValues(new Uint8Array(count));
}

export function toBase64(bytes: Uint8Array): string {
  let binary = "";
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(binary);
}

export function fromBase64(text: string): Bytes {
  let binary: string;
  try {
    binary = atob(text.replace(/-/g, "+").replace(/_/g, "/"));
  } catch {
    throw new SyncCryptoError("This isn't base64 text.");
  }
  const out = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i += 1) out[i] = binary.charCodeAt(i);
  return out;
}

const toBase64Url = (bytes: Uint8Array) => toBase64(bytes).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");

export const makeSpaceKey = (): Bytes => randomBytes(KEY_BYTES);
export const keyToText = (key: Uint8Array): string => toBase64(key);

export function keyFromText(text: string): Bytes {
  const key = fromBase64(text);
  if (key.length !== KEY_BYTES) throw new SyncCryptoError("This isn't a space key.");
  return key;
}

/** Eight lower-case letters and digits, as the engine's clock wants a node. */
export function nodeIdFrom(bytes: Uint8Array = randomBytes(8)): string {
  const alphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
  return [...bytes.subarray(0, 8)].map((byte) => alphabet[byte % alphabet.length]).join("");
}

export async function sha256Hex(data: string | Uint8Array): Promise<string> {
  const bytes = typeof data === "string" ? enc.encode(data) : (data as Bytes);
  const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", bytes));
  return [...digest].map((b) => b.toString(16).padStart(2, "0")).join("");
}

export async function sha256Base64Url(text: string): Promise<string> {
  return toBase64Url(new Uint8Array(await crypto.subtle.digest("SHA-256", enc.encode(text))));
}

async function aesKey(key: Uint8Array): Promise<CryptoKey> {
  if (key.length !== KEY_BYTES) throw new SyncCryptoError("This isn't a space key.");
  return crypto.subtle.importKey("raw", key as Bytes, "AES-GCM", false, ["encrypt", "decrypt"]);
}

/** Nonce then ciphertext with its tag. */
export async function seal(key: Uint8Array, bound: string, plain: Uint8Array): Promise<Bytes> {
  const nonce = randomBytes(NONCE_BYTES);
  const sealed = await crypto.subtle.encrypt(
    { name: "AES-GCM", iv: nonce, additionalData: enc.encode(bound) },
    await aesKey(key),
    plain as Bytes,
  );
  const out = new Uint8Array(NONCE_BYTES + sealed.byteLength);
  out.set(nonce);
  out.set(new Uint8Array(sealed), NONCE_BYTES);
  return out;
}

export async function open(key: Uint8Array, bound: string, sealed: Uint8Array): Promise<Bytes> {
  if (sealed.length <= NONCE_BYTES) throw new SyncCryptoError();
  try {
    const plain = await crypto.subtle.decrypt(
      { name: "AES-GCM", iv: sealed.subarray(0, NONCE_BYTES) as Bytes, additionalData: enc.encode(bound) },
      await aesKey(key),
      sealed.subarray(NONCE_BYTES) as Bytes,
    );
    return new Uint8Array(plain);
  } catch {
    throw new SyncCryptoError();
  }
}

async function sealJson(key: Uint8Array, bound: string, value: unknown): Promise<string> {
  return toBase64(await seal(key, bound, enc.encode(JSON.stringify(value))));
}

async function openJson(key: Uint8Array, bound: string, text: string): Promise<unknown> {
  const plain = await open(key, bound, fromBase64(text));
  try {
    return JSON.parse(dec.decode(plain)) as unknown;
  } catch {
    throw new SyncCryptoError();
  }
}

// ---- the space --------------------------------------------------------------

export interface SpaceMeta {
  businessId: string;
  name: string;
}

export const sealMeta = (key: Uint8Array, meta: SpaceMeta): Promise<string> =>
  sealJson(key, "tavoro.sync.meta", { businessId: meta.businessId, name: meta.name });

export async function openMeta(key: Uint8Array, sealed: string): Promise<SpaceMeta> {
  const value = (await openJson(key, "tavoro.sync.meta", sealed)) as Partial<SpaceMeta> | null;
  if (typeof value?.businessId !== "string" || typeof value.name !== "string") throw new SyncCryptoError();
  return { businessId: value.businessId, name: value.name };
}

/** The space key wrapped with the recovery key, as JSON text. */
export async function wrapSpaceKey(key: Uint8Array, recoveryKey: string): Promise<string> {
  return JSON.stringify({ v: 1, slot: toBase64(await wrapKey(key, recoveryKey)) });
}

/** The space key, or null when the recovery key does not open it. */
export async function unwrapSpaceKey(wrapped: string, recoveryKey: string): Promise<Bytes | null> {
  try {
    const value = JSON.parse(wrapped) as { v?: unknown; slot?: unknown };
    if (value.v !== 1 || typeof value.slot !== "string") return null;
    const key = await unwrapKey(fromBase64(value.slot), recoveryKey);
    return key.length === KEY_BYTES ? key : null;
  } catch {
    return null;
  }
}

/** What proves a device holds the space key; the service keeps only its SHA-256. */
export async function joinProof(key: Uint8Array): Promise<string> {
  const hmac = await crypto.subtle.importKey("raw", key as Bytes, { name: "HMAC", hash: "SHA-256" }, false, ["sign"]);
  return toBase64Url(new Uint8Array(await crypto.subtle.sign("HMAC", hmac, enc.encode("tavoro.sync.join"))));
}

// ---- batches ----------------------------------------------------------------

export interface BatchContext {
  businessId: string;
  spaceId: string;
  batchId: string;
}

const batchBound = (context: BatchContext) => JSON.stringify(["tavoro.sync.batch", context.businessId, context.spaceId, context.batchId]);

// A batch's text is compressed before it is sealed: file bytes travel as lists of
// numbers, so an allowed 1.5 MB attachment would otherwise seal past the batch's
// eight parts and stop sharing for good. A plain batch (its text starts with "{")
// still opens, as gzip's first byte never starts JSON.
const GZIP_MAGIC = [0x1f, 0x8b] as const;
// What an opened batch may grow to: the most a change set's text can hold, with room.
export const OPENED_BATCH_LIMIT = 64 * 1024 * 1024;

async function gzip(bytes: Uint8Array): Promise<Bytes> {
  const stream = new Blob([bytes as Bytes]).stream().pipeThrough(new CompressionStream("gzip"));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

async function gunzip(bytes: Uint8Array, limit: number): Promise<Bytes> {
  const reader = new Blob([bytes as Bytes]).stream().pipeThrough(new DecompressionStream("gzip")).getReader();
  const chunks: Uint8Array[] = [];
  let total = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    total += value.length;
    if (total > limit) {
      await reader.cancel();
      throw new SyncCryptoError();
    }
    chunks.push(value);
  }
  return joinBytes(chunks);
}

export async function sealBatch(key: Uint8Array, context: BatchContext, payload: unknown): Promise<Bytes> {
  return seal(key, batchBound(context), await gzip(enc.encode(JSON.stringify(payload))));
}

export async function openBatch(key: Uint8Array, context: BatchContext, bytes: Uint8Array): Promise<unknown> {
  const opened = await open(key, batchBound(context), bytes);
  try {
    const compressed = opened[0] === GZIP_MAGIC[0] && opened[1] === GZIP_MAGIC[1];
    const plain = compressed ? await gunzip(opened, OPENED_BATCH_LIMIT) : opened;
    return JSON.parse(dec.decode(plain)) as unknown;
  } catch {
    throw new SyncCryptoError();
  }
}

export function splitParts(bytes: Uint8Array, size: number): Bytes[] {
  const parts: Bytes[] = [];
  for (let at = 0; at < bytes.length; at += size) parts.push(bytes.slice(at, at + size));
  return parts.length > 0 ? parts : [new Uint8Array(0)];
}


// ---- pairings ---------------------------------------------------------------

export interface Pairing {
  pairingId: string;
  secret: Bytes;
}

export function makePairing(): Pairing {
  return { pairingId: toBase64Url(randomBytes(PAIRING_ID_BYTES)), secret: randomBytes(KEY_BYTES) };
}

/** The pairing as text: its id and secret in base64url, 64 characters. */
export function pairingCode(pairing: Pairing): string {
  const bytes = new Uint8Array(PAIRING_ID_BYTES + KEY_BYTES);
  bytes.set(fromBase64(pairing.pairingId));
  bytes.set(pairing.secret, PAIRING_ID_BYTES);
  return toBase64Url(bytes);
}

/** The pairing of a code, or null when the text is not one (a link to the set-up page is read too). */
export function readPairingCode(text: string): Pairing | null {
  const trimmed = text.trim();
  const code = trimmed.includes("#pair=") ? trimmed.slice(trimmed.indexOf("#pair=") + 6) : trimmed;
  if (!/^[A-Za-z0-9_-]{64}$/.test(code)) return null;
  const bytes = fromBase64(code);
  if (bytes.length !== PAIRING_ID_BYTES + KEY_BYTES) return null;
  return { pairingId: toBase64Url(bytes.subarray(0, PAIRING_ID_BYTES)), secret: bytes.slice(PAIRING_ID_BYTES) };
}

export interface PairingPayload {
  v: 1;
  businessId: string;
  spaceId: string;
  name: string;
  syncKey: string;
  recoveryKey: string;
}

export const sealPairing = (pairing: Pairing, payload: PairingPayload): Promise<string> =>
  sealJson(pairing.secret, `tavoro.sync.pairing:${pairing.pairingId}`, payload);

export async function openPairing(pairing: Pairing, sealed: string): Promise<PairingPayload> {
  const value = (await openJson(pairing.secret, `tavoro.sync.pairing:${pairing.pairingId}`, sealed)) as Partial<PairingPayload> | null;
  const texts = ["businessId", "spaceId", "name", "syncKey", "recoveryKey"] as const;
  if (value?.v !== 1 || texts.some((name) => typeof value[name] !== "string")) throw new SyncCryptoError();
  return value as PairingPayload;
}
