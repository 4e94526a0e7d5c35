// Reads one stored (uncompressed) entry out of a zip archive that came from
// outside: every signature, offset and length is checked against the file
// before it is used, so a damaged or hostile file is refused rather than read
// past its end, and a compressed entry is refused rather than inflated.
import { crc32 } from "./zip";

/** The largest archive read at all. */
export const MAX_ZIP_READ_BYTES = 62_914_560;
/** The end record (22 bytes) plus the longest comment it may carry. */
const END_SEARCH_BYTES = 65_557;

const END_SIGNATURE = 0x06054b50;
const CENTRAL_SIGNATURE = 0x02014b50;
const LOCAL_SIGNATURE = 0x04034b50;
const END_SIZE = 22;
const CENTRAL_SIZE = 46;
const LOCAL_SIZE = 30;
const ENCRYPTED_FLAG = 0x0001;
const STORED = 0;

export type ZipReadFailure =
  | "tooLarge"
  | "noEndRecord"
  | "outOfBounds"
  | "badSignature"
  | "duplicate"
  | "missing"
  | "notStored"
  | "checksum";

export class ZipReadError extends Error {
  readonly reason: ZipReadFailure;
  constructor(reason: ZipReadFailure) {
    super(`The zip archive can't be read (${reason}).`);
    this.name = "ZipReadError";
    this.reason = reason;
  }
}

function fail(reason: ZipReadFailure): never {
  throw new ZipReadError(reason);
}

interface EndRecord {
  at: number;
  directoryOffset: number;
  directorySize: number;
  entries: number;
}

function findEndRecord(view: DataView): EndRecord {
  const length = view.byteLength;
  const lowest = Math.max(0, length - END_SEARCH_BYTES);
  for (let at = length - END_SIZE; at >= lowest; at -= 1) {
    if (view.getUint32(at, true) !== END_SIGNATURE) continue;
    // The comment must end exactly at the end of the file, or this is stray data.
    if (at + END_SIZE + view.getUint16(at + 20, true) !== length) continue;
    return {
      at,
      entries: view.getUint16(at + 10, true),
      directorySize: view.getUint32(at + 12, true),
      directoryOffset: view.getUint32(at + 16, true),
    };
  }
  return fail("noEndRecord");
}

function sameBytes(bytes: Uint8Array, from: number, name: Uint8Array): boolean {
  if (from + name.length > bytes.length) return false;
  for (let i = 0; i < name.length; i += 1) if (bytes[from + i] !== name[i]) return false;
  return true;
}

/**
 * The bytes of the entry called `name`, which must be stored without
 * compression and match its checksum; a ZipReadError says why otherwise.
 */
export function readStoredEntry(bytes: Uint8Array, name: string): Uint8Array {
  if (bytes.length > MAX_ZIP_READ_BYTES) fail("tooLarge");
  if (bytes.length < END_SIZE) fail("noEndRecord");
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const end = findEndRecord(view);
  const directoryEnd = end.directoryOffset + end.directorySize;
  if (directoryEnd > end.at) fail("outOfBounds");

  const wanted = new TextEncoder().encode(name);
  let found: { method: number; flags: number; crc: number; size: number; storedSize: number; local: number } | null = null;
  let at = end.directoryOffset;
  for (let index = 0; index < end.entries; index += 1) {
    if (at + CENTRAL_SIZE > directoryEnd) fail("outOfBounds");
    if (view.getUint32(at, true) !== CENTRAL_SIGNATURE) fail("badSignature");
    const nameLength = view.getUint16(at + 28, true);
    const next = at + CENTRAL_SIZE + nameLength + view.getUint16(at + 30, true) + view.getUint16(at + 32, true);
    if (next > directoryEnd) fail("outOfBounds");
    if (nameLength === wanted.length && sameBytes(bytes, at + CENTRAL_SIZE, wanted)) {
      if (found) fail("duplicate");
      found = {
        flags: view.getUint16(at + 8, true),
        method: view.getUint16(at + 10, true),
        crc: view.getUint32(at + 16, true),
        storedSize: view.getUint32(at + 20, true),
        size: view.getUint32(at + 24, true),
        local: view.getUint32(at + 42, true),
      };
    }
    at = next;
  }
  if (!found) return fail("missing");
  if (found.method !== STORED || found.storedSize !== found.size || found.flags & ENCRYPTED_FLAG) fail("notStored");

  const local = found.local;
  if (local + LOCAL_SIZE > end.directoryOffset) fail("outOfBounds");
  if (view.getUint32(local, true) !== LOCAL_SIGNATURE) fail("badSignature");
  if (view.getUint16(local + 8, true) !== STORED) fail("notStored");
  const dataStart = local + LOCAL_SIZE + view.getUint16(local + 26, true) + view.getUint16(local + 28, true);
  if (dataStart + found.size > end.directoryOffset) fail("outOfBounds");
  const data = bytes.subarray(dataStart, dataStart + found.size);
  if (crc32(data) !== found.crc) fail("checksum");
  return data;
}
