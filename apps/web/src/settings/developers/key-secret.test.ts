import { describe, expect, it } from "vitest";
import { LIVE_KEY_PREFIX, base62, crc32, keyCheck, makeKeySecret } from "./key-secret";

describe("key secrets", () => {
  it.each([
    ["", 0, "000000"],
    ["123456789", 0xcbf43926, "3jZRME"],
    ["The quick brown fox jumps over the lazy dog", 0x414fa339, "1C9bYH"],
  ])("CRC-32 of %j is the zip checksum, written in base 62", (text, crc, check) => {
    expect(crc32(text)).toBe(crc);
    expect(keyCheck(text)).toBe(check);
  });

  it.each([
    [0, 1, "0"],
    [61, 2, "0z"],
    [62, 1, "10"],
    [0xffffffff, 6, "4gfFC3"],
  ])("base 62 of %d", (value, width, text) => {
    expect(base62(value, width)).toBe(text);
  });

  it("skips bytes of 248 and above so every symbol is equally likely", () => {
    // 248..255 would map to the first eight symbols a second time.
    const bytes = [248, 255, 0, 61, 62, 247, ...Array<number>(40).fill(1)];
    let at = 0;
    const secret = makeKeySecret(LIVE_KEY_PREFIX, (into) => {
      for (let i = 0; i < into.length; i += 1) into[i] = bytes[at++ % bytes.length]!;
      return into;
    });
    const random = secret.slice(LIVE_KEY_PREFIX.length, -6);
    expect(random).toHaveLength(32);
    expect(random.slice(0, 4)).toBe("0z0z");
    expect(secret.slice(-6)).toBe(keyCheck(secret.slice(0, -6)));
  });

  it("makes different secrets from the secure random source", () => {
    const one = makeKeySecret(LIVE_KEY_PREFIX);
    const two = makeKeySecret(LIVE_KEY_PREFIX);
    expect(one).not.toBe(two);
    expect(one).toMatch(/^tvr_live_[0-9A-Za-z]{38}$/);
  });
});
