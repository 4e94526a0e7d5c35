// Byte helpers of the hosts: base64 both ways and the forms a byte reply of the
// shell can take (bytes, a buffer, base64 data, or a mobile transfer token).
import { DbError } from "@/base/db-error";
import { asBytes, isBytes } from "@/base/value-encoding";
import { invoke } from "@/host/desktop";
import { MAX_RAW_BODY_BYTES } from "./book-payloads";

export { MAX_RAW_BODY_BYTES };
const FILE_UNREADABLE = "This file could not be read. Try again.";

export function base64FromBytes(bytes: Uint8Array): string {
  let binary = "";
  const step = 0x8000;
  for (let at = 0; at < bytes.length; at += step) {
    binary += String.fromCharCode(...bytes.subarray(at, at + step));
  }
  return btoa(binary);
}

/** The decoded bytes, or null when the text is not base64. */
export function bytesFromBase64(text: string): Uint8Array | null {
  try {
    const binary = atob(text);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
    return bytes;
  } catch {
    return null;
  }
}

function member(value: unknown, key: string): unknown {
  return typeof value === "object" && value !== null ? (value as Record<string, unknown>)[key] : undefined;
}

function directBytes(value: unknown): Uint8Array | null {
  if (isBytes(value)) return asBytes(value);
  const data = member(value, "data");
  return typeof data === "string" ? bytesFromBase64(data) : null;
}

// The mobile host hands large replies over in pieces behind a transfer token.
async function downloadTransfer(token: string, size: number): Promise<Uint8Array> {
  const out = new Uint8Array(size);
  let offset = 0;
  while (offset < size) {
    const piece = directBytes(await invoke("download_chunk", { token, offset }));
    if (piece === null || piece.length === 0 || offset + piece.length > size) {
      throw new DbError(FILE_UNREADABLE, "INVALID_RESPONSE");
    }
    out.set(piece, offset);
    offset += piece.length;
  }
  return out;
}

/**
 * The bytes of a host reply in any of its forms, or null when the reply holds no
 * bytes at all.
 */
export async function readByteReply(value: unknown): Promise<Uint8Array | null> {
  const direct = directBytes(value);
  if (direct !== null) return direct;
  const token = member(value, "transfer");
  const size = member(value, "size");
  if (typeof token === "string" && Number.isSafeInteger(size) && (size as number) > 0) {
    return downloadTransfer(token, size as number);
  }
  return null;
}
