// An uncompressed zip archive (method "stored") that any zip tool reads: workbook packages,
// which spreadsheets open whatever the compression, and the files people send on.
import { joinBytes } from "@/base/join-bytes";

export interface ZipEntry {
  path: string;
  data: Uint8Array;
}

const CRC_TABLE = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; n += 1) {
    let c = n;
    for (let k = 0; k < 8; k += 1) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

export function crc32(data: Uint8Array): number {
  let crc = 0xffffffff;
  for (const byte of data) crc = CRC_TABLE[(crc ^ byte) & 0xff]! ^ (crc >>> 8);
  return (crc ^ 0xffffffff) >>> 0;
}

export const TOO_MANY_FILES = "Too many files for one zip";
export const FILE_TOO_LARGE_FOR_ZIP = "File too large for a zip";

// The format's 16-bit entry counts and 32-bit sizes and offsets; the top value is kept
// back, since readers take it to mean the 64-bit extension, which this writer never writes.
const MAX_ENTRIES = 0xffff;
const MAX_BYTES = 0xfffffffe;
const UTF8_NAMES = 0x0800;
const VERSION = 20;

export interface ZipOptions {
  /**
   * When the entries were made, read on the device's clock. Left out, every entry
   * carries the format's first day (1 January 1980), so the same input gives the same bytes.
   */
  modifiedAt?: Date;
}

/** The MS-DOS time and date of a moment in the device's local time: years 1980 to 2107, seconds in twos. */
export function dosDateTime(at: Date): { time: number; date: number } {
  const year = Math.min(2107, Math.max(1980, at.getFullYear()));
  // A clamped year keeps its own month and day: they are still a calendar date.
  const time = (at.getHours() << 11) | (at.getMinutes() << 5) | Math.floor(at.getSeconds() / 2);
  const date = ((year - 1980) << 9) | ((at.getMonth() + 1) << 5) | at.getDate();
  return { time, date };
}

const FIRST_DOS_DAY = { time: 0, date: (0 << 9) | (1 << 5) | 1 };

export function zipStored(entries: ZipEntry[], options: ZipOptions = {}): Uint8Array {
  if (entries.length > MAX_ENTRIES) throw new Error(TOO_MANY_FILES);
  const stamp = options.modifiedAt ? dosDateTime(options.modifiedAt) : FIRST_DOS_DAY;
  const encoder = new TextEncoder();
  const locals: Uint8Array[] = [];
  const centrals: Uint8Array[] = [];
  let offset = 0;
  for (const entry of entries) {
    if (entry.data.length > MAX_BYTES || offset > MAX_BYTES) throw new Error(FILE_TOO_LARGE_FOR_ZIP);
    const name = encoder.encode(entry.path.replace(/\\/g, "/"));
    const crc = crc32(entry.data);
    const local = new Uint8Array(30 + name.length);
    const lv = new DataView(local.buffer);
    lv.setUint32(0, 0x04034b50, true);
    lv.setUint16(4, VERSION, true);
    lv.setUint16(6, UTF8_NAMES, true);
    lv.setUint16(8, 0, true);
    lv.setUint16(10, stamp.time, true);
    lv.setUint16(12, stamp.date, true);
    lv.setUint32(14, crc, true);
    lv.setUint32(18, entry.data.length, true);
    lv.setUint32(22, entry.data.length, true);
    lv.setUint16(26, name.length, true);
    local.set(name, 30);

    const central = new Uint8Array(46 + name.length);
    const cv = new DataView(central.buffer);
    cv.setUint32(0, 0x02014b50, true);
    cv.setUint16(4, VERSION, true);
    cv.setUint16(6, VERSION, true);
    cv.setUint16(8, UTF8_NAMES, true);
    cv.setUint16(12, stamp.time, true);
    cv.setUint16(14, stamp.date, true);
    cv.setUint32(16, crc, true);
    cv.setUint32(20, entry.data.length, true);
    cv.setUint32(24, entry.data.length, true);
    cv.setUint16(28, name.length, true);
    cv.setUint32(42, offset, true);
    central.set(name, 46);

    locals.push(local, entry.data);
    centrals.push(central);
    offset += local.length + entry.data.length;
  }
  const centralSize = centrals.reduce((sum, part) => sum + part.length, 0);
  if (offset > MAX_BYTES || centralSize > MAX_BYTES) throw new Error(FILE_TOO_LARGE_FOR_ZIP);
  const end = new Uint8Array(22);
  const ev = new DataView(end.buffer);
  ev.setUint32(0, 0x06054b50, true);
  ev.setUint16(8, entries.length, true);
  ev.setUint16(10, entries.length, true);
  ev.setUint32(12, centralSize, true);
  ev.setUint32(16, offset, true);

  return joinBytes([...locals, ...centrals, end]);
}
