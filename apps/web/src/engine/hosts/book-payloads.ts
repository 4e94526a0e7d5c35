// The byte-carrying arguments and answers of a device book, the same whichever
// host serves it: a backup to import, a file to attach, a stored file's frame.
import { DbError } from "@/base/db-error";
import { asBytes, isBytes } from "@/base/value-encoding";

export const MAX_RAW_BODY_BYTES = 52_428_800;
const MAX_FRAME_HEADER_BYTES = 65_536;

const BOOKS_UNREADABLE = "Your books could not be read. Reopen the app and try again.";
const BACKUP_TOO_LARGE = "Choose a SQLite backup of at most 50 MB";
const NO_RECEIPT = "Choose a receipt file";

export function invalidResponse(): DbError {
  return new DbError(BOOKS_UNREADABLE, "INVALID_RESPONSE");
}

/**
 * Splits a stored file's frame: a 32-bit little-endian header length, that many
 * bytes of UTF-8 JSON metadata, then the file's bytes.
 */
export function splitAttachmentFrame(frame: Uint8Array): Record<string, unknown> {
  if (frame.length < 4) throw invalidResponse();
  const length = new DataView(frame.buffer, frame.byteOffset, 4).getUint32(0, true);
  if (length > MAX_FRAME_HEADER_BYTES || length + 4 > frame.length) throw invalidResponse();
  let meta: unknown;
  try {
    meta = JSON.parse(new TextDecoder("utf-8", { fatal: true }).decode(frame.subarray(4, 4 + length)));
  } catch {
    throw invalidResponse();
  }
  if (typeof meta !== "object" || meta === null || Array.isArray(meta)) throw invalidResponse();
  return { ...(meta as Record<string, unknown>), bytes: frame.slice(4 + length) };
}

function firstObject(args: unknown[]): Record<string, unknown> {
  const first = args[0];
  return typeof first === "object" && first !== null ? (first as Record<string, unknown>) : {};
}

/** The backup an importDatabase call carries: bytes of at most 50 MB. */
export function backupBytes(args: unknown[]): Uint8Array {
  const file = args[0];
  if (!isBytes(file) || file.byteLength > MAX_RAW_BODY_BYTES) {
    throw new DbError(BACKUP_TOO_LARGE, "INVALID_INPUT");
  }
  return asBytes(file);
}

/** The file an addAttachment call carries: its bytes, its type and the entry it belongs to, if any. */
export function attachmentUpload(args: unknown[]): { bytes: Uint8Array; mime: string; entryId: string | null } {
  const { bytes, mime, entryId } = firstObject(args);
  if (!isBytes(bytes) || typeof mime !== "string" || mime === "") {
    throw new DbError(NO_RECEIPT, "INVALID_INPUT");
  }
  return { bytes: asBytes(bytes), mime, entryId: typeof entryId === "string" && entryId !== "" ? entryId : null };
}
