// Two-step codes must match what authenticator apps compute, or no browser
// test of two-step sign-in means anything.
import assert from "node:assert/strict";
import { test } from "node:test";
import { base32Decode, base32Encode, hotp, totp, totpFor, verifyTotp } from "./totp.mjs";

// RFC 6238, appendix B: the seeds and the eight-digit codes at each time.
const SEEDS = {
  sha1: Buffer.from("12345678901234567890"),
  sha256: Buffer.from("12345678901234567890123456789012"),
  sha512: Buffer.from("1234567890123456789012345678901234567890123456789012345678901234"),
};
const VECTORS = [
  [59, "94287082", "46119246", "90693936"],
  [1111111109, "07081804", "68084774", "25091201"],
  [1111111111, "14050471", "67062674", "99943326"],
  [1234567890, "89005924", "91819424", "93441116"],
  [2000000000, "69279037", "90698825", "38618901"],
  [20000000000, "65353130", "77737706", "47863826"],
];

test("TOTP gives the RFC 6238 test vectors for SHA-1, SHA-256 and SHA-512", () => {
  for (const [seconds, ...codes] of VECTORS) {
    ["sha1", "sha256", "sha512"].forEach((algorithm, index) => {
      assert.equal(totp(SEEDS[algorithm], seconds * 1000, { digits: 8, algorithm }), codes[index], `${algorithm} at ${seconds}`);
    });
  }
});

test("HOTP gives the RFC 4226 six-digit codes", () => {
  const expected = ["755224", "287082", "359152", "969429", "338314", "254676", "287922", "162583", "399871", "520489"];
  expected.forEach((code, counter) => assert.equal(hotp(SEEDS.sha1, counter), code));
});

test("base32 follows RFC 4648 and survives a round trip", () => {
  const cases = [["", ""], ["f", "MY"], ["fo", "MZXQ"], ["foo", "MZXW6"], ["foob", "MZXW6YQ"], ["fooba", "MZXW6YTB"], ["foobar", "MZXW6YTBOI"]];
  for (const [plain, encoded] of cases) {
    assert.equal(base32Encode(Buffer.from(plain)), encoded);
    assert.equal(base32Decode(`${encoded.toLowerCase()}==`).toString(), plain);
  }
});

test("a code is accepted one step either side of now and refused further off", () => {
  const secret = base32Encode(SEEDS.sha1);
  const at = 1_700_000_000_000;
  for (const [offsetSteps, accepted] of [[-2, false], [-1, true], [0, true], [1, true], [2, false]]) {
    const code = totpFor(secret, at + offsetSteps * 30_000);
    assert.equal(verifyTotp(secret, code, at), accepted, `${offsetSteps} steps`);
  }
  assert.equal(verifyTotp(secret, "12345", at), false);
  assert.equal(verifyTotp(secret, "abcdef", at), false);
});
