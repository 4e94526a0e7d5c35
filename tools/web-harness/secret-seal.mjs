// The shell's secret_seal and secret_open as the browser tests answer them:
// AES-256-GCM under a key this harness made (the shell keeps its own in the
// system credential store), a random nonce, the business id and meta key as
// associated data, and the shell's allow-list of meta keys. `newDevice()` swaps
// the key, so what was sealed before reads as sealed on another device.
import { createCipheriv, createDecipheriv, randomBytes } from "node:crypto";

const SEALED_META_KEYS = new Set(["backup.secret"]);
const NONCE_BYTES = 12;
const TAG_BYTES = 16;
const NOT_SEALABLE = { code: "INVALID_INPUT", message: "This setting can't be protected on this device." };

function sealable(args) {
  const { businessId, metaKey } = args ?? {};
  if (typeof businessId !== "string" || !SEALED_META_KEYS.has(metaKey)) throw Object.assign(new Error(NOT_SEALABLE.message), NOT_SEALABLE);
  return Buffer.from(`${businessId}\u0000${metaKey}`, "utf8");
}

export class SecretSeal {
  constructor() {
    this.key = randomBytes(32);
  }

  newDevice() {
    this.key = randomBytes(32);
  }

  seal(args) {
    const associated = sealable(args);
    if (typeof args.plain !== "string") throw Object.assign(new Error(NOT_SEALABLE.message), NOT_SEALABLE);
    const nonce = randomBytes(NONCE_BYTES);
    const cipher = createCipheriv("aes-256-gcm", this.key, nonce);
    cipher.setAAD(associated);
    const body = Buffer.concat([cipher.update(args.plain, "utf8"), cipher.final()]);
    return { sealed: Buffer.concat([nonce, body, cipher.getAuthTag()]).toString("base64") };
  }

  open(args) {
    const associated = sealable(args);
    const bytes = Buffer.from(String(args.sealed ?? ""), "base64");
    if (bytes.length < NONCE_BYTES + TAG_BYTES) return { plain: null };
    try {
      const decipher = createDecipheriv("aes-256-gcm", this.key, bytes.subarray(0, NONCE_BYTES));
      decipher.setAAD(associated);
      decipher.setAuthTag(bytes.subarray(bytes.length - TAG_BYTES));
      const plain = Buffer.concat([decipher.update(bytes.subarray(NONCE_BYTES, bytes.length - TAG_BYTES)), decipher.final()]);
      return { plain: plain.toString("utf8") };
    } catch {
      return { plain: null };
    }
  }
}
