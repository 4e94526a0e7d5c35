// The native host: engine requests of a device book go to the desktop shell's
// db_request command; backups and receipts travel as raw bodies, and byte
// replies (book exports, stored files) are read back from their frames.
import { DbError, toDbError } from "@/base/db-error";
import { asBytes, decodeDbResult, encodeDbArgs, isBytes } from "@/base/value-encoding";
import { invoke, isMobileHost } from "@/host/desktop";
import { base64FromBytes, MAX_RAW_BODY_BYTES, readByteReply } from "./bytes";

const UPLOAD_CHUNK_BYTES = 524_288;
const MAX_FRAME_HEADER_BYTES = 65_536;

const BOOKS_UNREADABLE = "Your books could not be read. Reopen the app and try again.";
const BOOKS_UNOPENED = "Your books could not be opened. Try again.";
const BACKUP_TOO_LARGE = "Choose a SQLite backup of at most 50 MB";
const NO_RECEIPT = "Choose a receipt file";
const FILE_TOO_LARGE = "This file is too large. Choose a file smaller than 50 MB.";

function invalidResponse(): DbError {
  return new DbError(BOOKS_UNREADABLE, "INVALID_RESPONSE");
}

/**
 * Sends bytes as the raw body of a host command. The mobile host cannot carry a
 * large body in one message, so it uploads pieces first and names the upload.
 */
export async function sendRawBody(
  command: string,
  body: Uint8Array,
  headers: Record<string, string>,
): Promise<unknown> {
  if (body.length > MAX_RAW_BODY_BYTES) throw new DbError(FILE_TOO_LARGE, "TOO_LARGE");
  if (!isMobileHost()) return invoke(command, body, headers);
  const token = await invoke<unknown>("upload_begin", { size: body.length });
  if (typeof token !== "string") throw new DbError("This file could not be sent. Try again.", "UNAVAILABLE");
  for (let at = 0; at < body.length; at += UPLOAD_CHUNK_BYTES) {
    const data = base64FromBytes(body.subarray(at, at + UPLOAD_CHUNK_BYTES));
    await invoke("upload_chunk", { token, data });
  }
  return invoke(command, new Uint8Array(0), { ...headers, "tavoro-upload": token });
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

async function importDatabase(businessId: string, args: unknown[]): Promise<unknown> {
  const file = args[0];
  if (!isBytes(file) || file.byteLength > MAX_RAW_BODY_BYTES) {
    throw new DbError(BACKUP_TOO_LARGE, "INVALID_INPUT");
  }
  return sendRawBody("db_request", asBytes(file), {
    "tavoro-business": businessId,
    "tavoro-method": "importDatabase",
  });
}

async function addAttachment(businessId: string, args: unknown[]): Promise<unknown> {
  const { bytes, mime, entryId } = firstObject(args);
  if (!isBytes(bytes) || typeof mime !== "string" || mime === "") {
    throw new DbError(NO_RECEIPT, "INVALID_INPUT");
  }
  const headers: Record<string, string> = {
    "tavoro-business": businessId,
    "tavoro-method": "addAttachment",
    "tavoro-mime": mime,
  };
  if (typeof entryId === "string" && entryId !== "") headers["tavoro-entry"] = encodeURIComponent(entryId);
  return sendRawBody("db_request", asBytes(bytes), headers);
}

async function send(businessId: string, method: string, args: unknown[]): Promise<unknown> {
  if (method === "importDatabase") return importDatabase(businessId, args);
  if (method === "addAttachment") return addAttachment(businessId, args);
  return invoke("db_request", { businessId, method, args: encodeDbArgs(args) });
}

async function readReply(method: string, reply: unknown): Promise<unknown> {
  if (method === "exportDatabase") {
    const bytes = await readByteReply(reply);
    if (bytes === null) throw invalidResponse();
    return bytes;
  }
  if (method === "getAttachment") {
    if (reply === null) return null;
    const frame = await readByteReply(reply);
    if (frame === null) throw invalidResponse();
    return splitAttachmentFrame(frame);
  }
  return decodeDbResult(reply);
}

/** One engine request of a device book through the desktop shell. */
export async function nativeDatabaseRequest(
  businessId: string,
  method: string,
  args: unknown[],
): Promise<unknown> {
  try {
    return await readReply(method, await send(businessId, method, args));
  } catch (error) {
    // An engine payload keeps its sentence; a broken transport does not show
    // its technical text to the user.
    if (error instanceof Error && !(error instanceof DbError)) {
      throw new DbError(BOOKS_UNOPENED, "STORAGE_ERROR", { cause: error });
    }
    throw toDbError(error, { message: BOOKS_UNOPENED, code: "STORAGE_ERROR" });
  }
}
