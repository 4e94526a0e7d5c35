// The shell's secret_seal and secret_open as the browser tests answer them: the
// same sealed form (base64 of nonce, ciphertext and tag; AES-256-GCM with the
// business id and meta key as associated data) under a key of this harness
// alone, made on first use, so a value sealed by another harness, like one
// sealed on another device, does not open. A test may lock the keychain: both
// commands then fail with the shell's KEYCHAIN_UNAVAILABLE.
import { createCipheriv, createDecipheriv, randomBytes } from "node:crypto";
import { DesktopCommandError } from "./native-auth.mjs";

const SEALABLE = new Set(["backup.secret"]);
const NONCE_BYTES = 12;
const TAG_BYTES = 16;
const NOT_SEALABLE = { code: "INVALID_INPUT", message: "This setting can't be protected on this device." };

const associated = (businessId, metaKey) => Buffer.from(`${businessId}\u0000${metaKey}`, "utf8");

function checkNames(args) {
  const { businessId, metaKey } = args ?? {};
  if (typeof businessId !== "string" || businessId === "" || !SEALABLE.has(metaKey)) throw NOT_SEALABLE;
}

export function createSecretSealer() {
  let key = null;
  let locked = false;
  const checkUnlocked = () => {
    if (locked) throw new DesktopCommandError("KEYCHAIN_UNAVAILABLE");
  };
  return {
    /** {businessId, metaKey, plain} → {sealed}; a refusal is thrown as {code, message}. */
    seal(args) {
      checkUnlocked();
      checkNames(args);
      if (typeof args.plain !== "string") throw NOT_SEALABLE;
      key ??= randomBytes(32);
      const nonce = randomBytes(NONCE_BYTES);
      const cipher = createCipheriv("aes-256-gcm", key, nonce);
      cipher.setAAD(associated(args.businessId, args.metaKey));
      const body = Buffer.concat([cipher.update(args.plain, "utf8"), cipher.final()]);
      return { sealed: Buffer.concat([nonce, body, cipher.getAuthTag()]).toString("base64") };
    },
    /** A new key, as on another device: what was sealed before no longer opens. */
    newDevice() {
      key = null;
    },
    /** Locks (true) or unlocks the system keychain the key is kept in. */
    lock(on = true) {
      locked = on;
    },
    /** {businessId, metaKey, sealed} → {plain}, null when it does not open here. */
    open(args) {
      checkUnlocked();
      checkNames(args);
      const bytes = Buffer.from(typeof args.sealed === "string" ? args.sealed : "", "base64");
      if (!key || bytes.length < NONCE_BYTES + TAG_BYTES) return { plain: null };
      try {
        const decipher = createDecipheriv("aes-256-gcm", key, bytes.subarray(0, NONCE_BYTES));
        decipher.setAAD(associated(args.businessId, args.metaKey));
        decipher.setAuthTag(bytes.subarray(bytes.length - TAG_BYTES));
        const plain = Buffer.concat([decipher.update(bytes.subarray(NONCE_BYTES, bytes.length - TAG_BYTES)), decipher.final()]);
        return { plain: plain.toString("utf8") };
      } catch {
        return { plain: null };
      }
    },
  };
}
