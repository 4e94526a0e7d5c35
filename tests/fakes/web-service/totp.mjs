// Two-step codes as authenticator apps make them: HOTP (RFC 4226) over a
// 30-second time counter (RFC 6238), secrets written in base32 (RFC 4648).
import { createHmac, randomBytes } from "node:crypto";

const ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
export const PERIOD_SECONDS = 30;
export const DIGITS = 6;

export function base32Encode(bytes) {
  let bits = 0;
  let value = 0;
  let out = "";
  for (const byte of bytes) {
    value = (value << 8) | byte;
    bits += 8;
    while (bits >= 5) {
      out += ALPHABET[(value >>> (bits - 5)) & 31];
      bits -= 5;
    }
  }
  if (bits > 0) out += ALPHABET[(value << (5 - bits)) & 31];
  return out;
}

export function base32Decode(text) {
  const clean = text.replace(/[\s=]/g, "").toUpperCase();
  let bits = 0;
  let value = 0;
  const out = [];
  for (const char of clean) {
    const index = ALPHABET.indexOf(char);
    if (index < 0) throw new Error(`Not base32: ${char}`);
    value = (value << 5) | index;
    bits += 5;
    if (bits >= 8) {
      out.push((value >>> (bits - 8)) & 255);
      bits -= 8;
    }
  }
  return Buffer.from(out);
}

export function newSecret() {
  return base32Encode(randomBytes(20));
}

/** The code for one counter value; `key` is the raw secret, `algorithm` sha1, sha256 or sha512. */
export function hotp(key, counter, { digits = DIGITS, algorithm = "sha1" } = {}) {
  const message = Buffer.alloc(8);
  message.writeBigUInt64BE(BigInt(counter));
  const mac = createHmac(algorithm, key).update(message).digest();
  const offset = mac[mac.length - 1] & 0x0f;
  const binary = (mac.readUInt32BE(offset) & 0x7fffffff) % 10 ** digits;
  return String(binary).padStart(digits, "0");
}

export function totp(key, atMs, options = {}) {
  return hotp(key, Math.floor(atMs / 1000 / PERIOD_SECONDS), options);
}

/** The base32 secret's code at `atMs`. */
export function totpFor(secret, atMs) {
  return totp(base32Decode(secret), atMs);
}

/** Whether `code` is the secret's code for the step at `atMs` or one step either side. */
export function verifyTotp(secret, code, atMs) {
  if (!/^\d{6}$/.test(code)) return false;
  const key = base32Decode(secret);
  return [-1, 0, 1].some((step) => totp(key, atMs + step * PERIOD_SECONDS * 1000) === code);
}
