// The stored-entry reader against archives made here: the kit's own writer,
// and hand-broken copies that must be refused for the right reason.
import { deflateRawSync } from "node:zlib";
import { describe, expect, it } from "vitest";
import { crc32, zipStored } from "./zip";
import { MAX_ZIP_READ_BYTES, ZipReadError, readStoredEntry, type ZipReadFailure } from "./zip-read";

const text = (value: string) => new TextEncoder().encode(value);
const archive = () =>
  zipStored([
    { path: "1-trial-balance.pdf", data: text("%PDF-1.4 ...") },
    { path: "practice.json", data: text('{"kind":"tavoro.practice"}') },
  ]);

function reason(bytes: Uint8Array, name = "practice.json"): ZipReadFailure | "read" {
  try {
    readStoredEntry(bytes, name);
    return "read";
  } catch (error) {
    if (error instanceof ZipReadError) return error.reason;
    throw error;
  }
}

/** Offsets of the parts of a stored zip with two entries, read from its end record. */
function layout(bytes: Uint8Array) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const end = bytes.length - 22;
  const directory = view.getUint32(end + 16, true);
  const firstName = view.getUint16(directory + 28, true);
  const second = directory + 46 + firstName;
  return { view, end, directory, second, secondLocal: view.getUint32(second + 42, true) };
}

/** A zip whose one entry is deflated, as another zip tool would write it. */
function deflatedZip(name: string, data: Uint8Array): Uint8Array {
  const packed = deflateRawSync(data);
  const nameBytes = text(name);
  const local = new Uint8Array(30 + nameBytes.length);
  const lv = new DataView(local.buffer);
  lv.setUint32(0, 0x04034b50, true);
  lv.setUint16(4, 20, true);
  lv.setUint16(8, 8, true);
  lv.setUint32(14, crc32(data), true);
  lv.setUint32(18, packed.length, true);
  lv.setUint32(22, data.length, true);
  lv.setUint16(26, nameBytes.length, true);
  local.set(nameBytes, 30);
  const central = new Uint8Array(46 + nameBytes.length);
  const cv = new DataView(central.buffer);
  cv.setUint32(0, 0x02014b50, true);
  cv.setUint16(4, 20, true);
  cv.setUint16(6, 20, true);
  cv.setUint16(10, 8, true);
  cv.setUint32(16, crc32(data), true);
  cv.setUint32(20, packed.length, true);
  cv.setUint32(24, data.length, true);
  cv.setUint16(28, nameBytes.length, true);
  central.set(nameBytes, 46);
  const end = new Uint8Array(22);
  const ev = new DataView(end.buffer);
  ev.setUint32(0, 0x06054b50, true);
  ev.setUint16(8, 1, true);
  ev.setUint16(10, 1, true);
  ev.setUint32(12, central.length, true);
  ev.setUint32(16, local.length + packed.length, true);
  const out = new Uint8Array(local.length + packed.length + central.length + end.length);
  out.set(local, 0);
  out.set(packed, local.length);
  out.set(central, local.length + packed.length);
  out.set(end, local.length + packed.length + central.length);
  return out;
}

function withComment(bytes: Uint8Array, length: number): Uint8Array {
  const out = new Uint8Array(bytes.length + length);
  out.set(bytes);
  new DataView(out.buffer).setUint16(bytes.length - 2, length, true);
  return out;
}

describe("reading a stored entry", () => {
  it("reads the named entry of the kit's own archive, byte for byte", () => {
    expect(new TextDecoder().decode(readStoredEntry(archive(), "practice.json"))).toBe('{"kind":"tavoro.practice"}');
    expect(reason(archive(), "practice.JSON")).toBe("missing");
  });

  it("finds the end record behind a comment up to the longest a zip may carry, and no further", () => {
    expect(reason(withComment(archive(), 65_535))).toBe("read");
    // Stray bytes after the end record: the comment length no longer reaches the end.
    const trailing = new Uint8Array(archive().length + 4);
    trailing.set(archive());
    expect(reason(trailing)).toBe("noEndRecord");
  });

  it.each<[string, (bytes: Uint8Array) => Uint8Array, ZipReadFailure]>([
    ["too short for an end record", () => new Uint8Array(10), "noEndRecord"],
    ["no end record at all", (b) => b.slice(0, b.length - 22), "noEndRecord"],
    ["a directory past the end record", (b) => (layout(b).view.setUint32(layout(b).end + 16, b.length, true), b), "outOfBounds"],
    ["a directory size past the end record", (b) => (layout(b).view.setUint32(layout(b).end + 12, 0xffffffff, true), b), "outOfBounds"],
    ["more entries counted than the directory holds", (b) => (layout(b).view.setUint16(layout(b).end + 10, 3, true), b), "outOfBounds"],
    ["a name longer than the directory", (b) => (layout(b).view.setUint16(layout(b).second + 28, 4000, true), b), "outOfBounds"],
    ["a broken directory signature", (b) => (layout(b).view.setUint32(layout(b).directory, 0x12345678, true), b), "badSignature"],
    ["a local header offset past the data", (b) => (layout(b).view.setUint32(layout(b).second + 42, 0xfffffff0, true), b), "outOfBounds"],
    ["a broken local signature", (b) => (layout(b).view.setUint32(layout(b).secondLocal, 0, true), b), "badSignature"],
    ["a size past the data", (b) => {
      const { view, second } = layout(b);
      view.setUint32(second + 20, 0x7fffffff, true);
      view.setUint32(second + 24, 0x7fffffff, true);
      return b;
    }, "outOfBounds"],
    ["a local extra field running into the directory", (b) => (layout(b).view.setUint16(layout(b).secondLocal + 28, 60_000, true), b), "outOfBounds"],
    ["a changed byte of the entry", (b) => (b[layout(b).secondLocal + 30 + 13]! ^= 1, b), "checksum"],
    ["an encrypted entry", (b) => (layout(b).view.setUint16(layout(b).second + 8, 0x0801, true), b), "notStored"],
    ["sizes that differ", (b) => (layout(b).view.setUint32(layout(b).second + 20, 3, true), b), "notStored"],
  ])("refuses %s", (_name, damage, expected) => {
    expect(reason(damage(archive()))).toBe(expected);
  });

  it("refuses a compressed entry even when it inflates to good data", () => {
    expect(reason(deflatedZip("practice.json", text('{"kind":"tavoro.practice","v":1}')))).toBe("notStored");
  });

  it("refuses two entries of the same name rather than choosing one", () => {
    const twice = zipStored([
      { path: "practice.json", data: text("{}") },
      { path: "practice.json", data: text("[]") },
    ]);
    expect(reason(twice)).toBe("duplicate");
  });

  it("refuses a file over the size cap before looking inside", () => {
    const big = new Uint8Array(MAX_ZIP_READ_BYTES + 1);
    big.set(archive(), big.length - archive().length);
    expect(reason(big)).toBe("tooLarge");
    const atCap = new Uint8Array(MAX_ZIP_READ_BYTES);
    atCap.set(archive(), atCap.length - archive().length);
    // The entries' offsets now point at the zeros in front: refused, but not for its size.
    expect(reason(atCap)).not.toBe("tooLarge");
  });
});
