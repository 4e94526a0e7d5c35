// API key secrets are made here, on the device, so the service only ever stores
// what it needs to check them. A key is its prefix, 32 random symbols and a
// 6-symbol check so a mistyped key is caught before it reaches the service.

/** Digits, upper case, lower case: the order the check's base 62 uses too. */
export const KEY_ALPHABET = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
export const LIVE_KEY_PREFIX = "tvr_live_";
export const TEST_KEY_PREFIX = "tvr_test_";
const RANDOM_LENGTH = 32;
const CHECK_LENGTH = 6;
// 248 = 4 × 62: bytes from here up would favour the first eight symbols.
const REJECT_FROM = 248;

export type RandomFill = (bytes: Uint8Array) => Uint8Array;

const secureFill: RandomFill = (bytes) => crypto.getRandomValues(bytes);

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k += 1) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

/** CRC-32 with the IEEE polynomial, as zip files use it. */
export function crc32(text: string): number {
  let c = 0xffffffff;
  for (const byte of new TextEncoder().encode(text)) c = CRC_TABLE[(c ^ byte) & 0xff]! ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

/** `value` in base 62, most significant first, left-padded with "0" to `width`. */
export function base62(value: number, width: number): string {
  let rest = value;
  let text = "";
  do {
    text = KEY_ALPHABET[rest % 62]! + text;
    rest = Math.floor(rest / 62);
  } while (rest > 0);
  return text.padStart(width, "0");
}

function randomSymbols(count: number, fill: RandomFill): string {
  let text = "";
  const bytes = new Uint8Array(count);
  while (text.length < count) {
    for (const byte of fill(bytes)) {
      if (byte >= REJECT_FROM) continue;
      text += KEY_ALPHABET[byte % 62];
      if (text.length === count) break;
    }
  }
  return text;
}

export function keyCheck(prefixAndRandom: string): string {
  return base62(crc32(prefixAndRandom), CHECK_LENGTH);
}

export function makeKeySecret(prefix: string, fill: RandomFill = secureFill): string {
  const body = prefix + randomSymbols(RANDOM_LENGTH, fill);
  return body + keyCheck(body);
}

/** The prefix a secret starts with, for rotating a key with its own kind. */
export function keyPrefixOf(prefix: string | undefined): string {
  return prefix !== undefined && prefix.startsWith(TEST_KEY_PREFIX) ? TEST_KEY_PREFIX : LIVE_KEY_PREFIX;
}

export function maskedKey(prefix: string, last4: string): string {
  return `${prefix}…${last4}`;
}
