// The native host: engine requests of a device book go to the desktop shell's
// db_request command; backups and receipts travel as raw bodies, and byte
// replies (book exports, stored files) are read back from their frames.
import { DbError, toDbError } from "@/base/db-error";
import { decodeDbResult, encodeDbArgs, writtenArgsOf, writtenBody } from "@/base/value-encoding";
import { invoke, invokeWithJsonText, isMobileHost } from "@/host/desktop";
import { attachmentUpload, backupBytes, invalidResponse, splitAttachmentFrame } from "./book-payloads";
import { base64FromBytes, MAX_RAW_BODY_BYTES, readByteReply } from "./bytes";

export { splitAttachmentFrame };

const UPLOAD_CHUNK_BYTES = 524_288;

const BOOKS_UNOPENED = "Your books could not be opened. Try again.";
const FILE_TOO_LARGE = "This file is too large. Choose a file smaller than 50 MB.";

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

async function importDatabase(businessId: string, args: unknown[]): Promise<unknown> {
  return sendRawBody("db_request", backupBytes(args), {
    "tavoro-business": businessId,
    "tavoro-method": "importDatabase",
  });
}

async function addAttachment(businessId: string, args: unknown[]): Promise<unknown> {
  const { bytes, mime, entryId } = attachmentUpload(args);
  const headers: Record<string, string> = {
    "tavoro-business": businessId,
    "tavoro-method": "addAttachment",
    "tavoro-mime": mime,
  };
  if (entryId !== null) headers["tavoro-entry"] = encodeURIComponent(entryId);
  return sendRawBody("db_request", bytes, headers);
}

async function send(businessId: string, method: string, args: unknown[]): Promise<unknown> {
  if (method === "importDatabase") return importDatabase(businessId, args);
  if (method === "addAttachment") return addAttachment(businessId, args);
  const written = writtenArgsOf(args);
  if (written) return invokeWithJsonText("db_request", writtenBody({ businessId, method }, written));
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
