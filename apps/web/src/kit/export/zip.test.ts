// The stored zip's bytes as zip tools read them: headers, CRC-32, sizes and offsets,
// the device clock in MS-DOS form, slashes in names, and the format's limits.
// @vitest-environment node
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { crc32, dosDateTime, FILE_TOO_LARGE_FOR_ZIP, TOO_MANY_FILES, zipStored, type ZipEntry } from "./zip";

const text = (value: string) => new TextEncoder().encode(value);
const view = (bytes: Uint8Array) => new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);

describe("CRC-32", () => {
  it.each([
    ["", 0],
    ["a", 0xe8b7be43],
    ["123456789", 0xcbf43926],
    ["The quick brown fox jumps over the lazy dog", 0x414fa339],
  ])("of %j is the IEEE reflected check value", (input, expected) => {
    expect(crc32(text(input))).toBe(expected);
  });
});

describe("MS-DOS time and date", () => {
  it.each([
    // local time: [year, month (0-based), day, hours, minutes, seconds] → [time, date]
    [[2024, 2, 15, 13, 45, 59], [(13 << 11) | (45 << 5) | 29, (44 << 9) | (3 << 5) | 15]],
    [[2024, 1, 29, 0, 0, 1], [0, (44 << 9) | (2 << 5) | 29]],
    [[1979, 11, 31, 23, 59, 58], [(23 << 11) | (59 << 5) | 29, (0 << 9) | (12 << 5) | 31]],
    [[2150, 5, 1, 8, 0, 0], [8 << 11, (127 << 9) | (6 << 5) | 1]],
  ] as const)("of %j clamps the year to 1980..2107 and halves the seconds", (parts, [time, date]) => {
    const [year, month, day, hours, minutes, seconds] = parts;
    const at = new Date(2000, 0, 1);
    at.setFullYear(year, month, day);
    at.setHours(hours, minutes, seconds, 0);
    expect(dosDateTime(at)).toEqual({ time, date });
  });
});

describe("the stored zip", () => {
  const entries: ZipEntry[] = [
    { path: "a.txt", data: text("hello") },
    { path: "folder\\ñame.json", data: text('{"v":1}') },
  ];
  const at = new Date(2024, 2, 15, 13, 45, 58);
  const zip = zipStored(entries, { modifiedAt: at });
  const dv = view(zip);
  const stamp = dosDateTime(at);

  it("writes each local header, then the central directory and the end record, with matching fields", () => {
    const names = ["a.txt", "folder/ñame.json"].map(text);
    let at0 = 0;
    const offsets: number[] = [];
    entries.forEach((entry, i) => {
      offsets.push(at0);
      expect(dv.getUint32(at0, true)).toBe(0x04034b50);
      expect(dv.getUint16(at0 + 4, true)).toBe(20);
      expect(dv.getUint16(at0 + 6, true)).toBe(0x0800);
      expect(dv.getUint16(at0 + 8, true)).toBe(0);
      expect(dv.getUint16(at0 + 10, true)).toBe(stamp.time);
      expect(dv.getUint16(at0 + 12, true)).toBe(stamp.date);
      expect(dv.getUint32(at0 + 14, true)).toBe(crc32(entry.data));
      expect(dv.getUint32(at0 + 18, true)).toBe(entry.data.length);
      expect(dv.getUint32(at0 + 22, true)).toBe(entry.data.length);
      expect(dv.getUint16(at0 + 26, true)).toBe(names[i]!.length);
      expect(dv.getUint16(at0 + 28, true)).toBe(0);
      expect(zip.slice(at0 + 30, at0 + 30 + names[i]!.length)).toEqual(names[i]);
      expect(zip.slice(at0 + 30 + names[i]!.length, at0 + 30 + names[i]!.length + entry.data.length)).toEqual(entry.data);
      at0 += 30 + names[i]!.length + entry.data.length;
    });
    const directoryAt = at0;
    entries.forEach((entry, i) => {
      expect(dv.getUint32(at0, true)).toBe(0x02014b50);
      expect(dv.getUint16(at0 + 4, true)).toBe(20);
      expect(dv.getUint16(at0 + 6, true)).toBe(20);
      expect(dv.getUint16(at0 + 8, true)).toBe(0x0800);
      expect(dv.getUint16(at0 + 10, true)).toBe(0);
      expect(dv.getUint16(at0 + 12, true)).toBe(stamp.time);
      expect(dv.getUint16(at0 + 14, true)).toBe(stamp.date);
      expect(dv.getUint32(at0 + 16, true)).toBe(crc32(entry.data));
      expect(dv.getUint32(at0 + 20, true)).toBe(entry.data.length);
      expect(dv.getUint32(at0 + 24, true)).toBe(entry.data.length);
      expect(dv.getUint16(at0 + 28, true)).toBe(names[i]!.length);
      expect(dv.getUint32(at0 + 42, true)).toBe(offsets[i]);
      expect(zip.slice(at0 + 46, at0 + 46 + names[i]!.length)).toEqual(names[i]);
      at0 += 46 + names[i]!.length;
    });
    expect(dv.getUint32(at0, true)).toBe(0x06054b50);
    expect(dv.getUint16(at0 + 8, true)).toBe(2);
    expect(dv.getUint16(at0 + 10, true)).toBe(2);
    expect(dv.getUint32(at0 + 12, true)).toBe(at0 - directoryAt);
    expect(dv.getUint32(at0 + 16, true)).toBe(directoryAt);
    expect(at0 + 22).toBe(zip.length);
  });

  it("passes a zip tool's test and lists the names with slashes and the device's time", () => {
    const folder = mkdtempSync(join(tmpdir(), "zip-test-"));
    try {
      const file = join(folder, "pack.zip");
      writeFileSync(file, zip);
      expect(execFileSync("unzip", ["-t", file], { encoding: "utf8" })).toMatch(/No errors detected/);
      const listing = execFileSync("unzip", ["-Z", "-T", file], { encoding: "utf8", env: { ...process.env, LC_ALL: "C.UTF-8" } });
      // This unzip shows non-ASCII names in its own code page, so only the slash is read here.
      expect(listing).toMatch(/ folder\/\S+ame\.json\n/);
      expect(listing).toMatch(/20240315\.134558 a\.txt/);
      expect(execFileSync("unzip", ["-p", file, "a.txt"], { encoding: "utf8" })).toBe("hello");
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
  });

  it("without a clock stamps the format's first day, so the same entries give the same bytes", () => {
    const a = zipStored(entries);
    expect(a).toEqual(zipStored(entries));
    expect(view(a).getUint16(10, true)).toBe(0);
    expect(view(a).getUint16(12, true)).toBe((1 << 5) | 1);
  });

  it("refuses more entries than the format counts, and sizes past its 32 bits", () => {
    const empty = new Uint8Array(0);
    const many = Array.from({ length: 65_536 }, (_, i) => ({ path: `${i}`, data: empty }));
    expect(() => zipStored(many)).toThrow(TOO_MANY_FILES);
    expect(zipStored(many.slice(1)).length).toBeGreaterThan(0);
    const huge = { length: 4_294_967_295 } as Uint8Array;
    expect(() => zipStored([{ path: "big.bin", data: huge }])).toThrow(FILE_TOO_LARGE_FOR_ZIP);
  });
});
