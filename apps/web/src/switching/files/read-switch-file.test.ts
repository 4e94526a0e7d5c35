// @vitest-environment node
import { describe, expect, it, vi } from "vitest";
import { parsed } from "../rules/fixtures";
import { readSwitchFile, type SwitchReaders, SwitchFileError, withEntry } from "./read-switch-file";

const KES = { code: "KES", exponent: 2, symbol: "KSh" };

function scripted(): SwitchReaders & { inputs: unknown[] } {
  const inputs: unknown[] = [];
  return {
    inputs,
    load: vi.fn(async () => {}),
    readSpreadsheet: async () => [{ name: "Sheet1", rows: [["Trial Balance"]] }],
    readSwitchFile: async (input, system) => {
      inputs.push(input);
      return parsed({ kinds: ["trialBalance"] }, system);
    },
  };
}

describe("reading a chosen file", () => {
  it.each([
    ["plain UTF-8", [0x54, 0x42], "TB"],
    ["UTF-16 little-endian", [0xff, 0xfe, 0x54, 0x00, 0x42, 0x00], "TB"],
    ["UTF-16 big-endian", [0xfe, 0xff, 0x00, 0x54, 0x00, 0x42], "TB"],
  ])("decodes %s text and hands it to the product's reader", async (_, bytes, text) => {
    const readers = scripted();
    const entry = await readSwitchFile("tb.csv", new Uint8Array(bytes), "sage", KES, readers);
    expect(readers.inputs).toEqual([{ name: "tb.csv", text }]);
    expect(entry.file.system).toBe("sage");
    expect(entry.hash).toMatch(/^[0-9a-f]{64}$/);
  });

  it("reads a workbook into sheets, and knows the same bytes by their hash", async () => {
    const readers = scripted();
    const a = await readSwitchFile("TB.XLSX", new Uint8Array([1, 2, 3]), "zoho", KES, readers);
    const b = await readSwitchFile("copy.xlsx", new Uint8Array([1, 2, 3]), "zoho", KES, readers);
    expect(readers.inputs[0]).toEqual({ name: "TB.XLSX", sheets: [{ name: "Sheet1", rows: [["Trial Balance"]] }] });
    expect(a.hash).toBe(b.hash);
    expect(withEntry([a], b)).toEqual([b]);
    // SHA-256 of the three bytes 01 02 03.
    expect(a.hash).toBe("039058c6f2c0cb492c533b0a4d14ef77cc0f78abccced5287d84a1a2011cfb81");
  });

  it.each([
    ["a file over 20 MB", "big.csv", 20_971_521, "This file is too big. Export a shorter period and try again."],
    ["a kind the readers don't take", "books.pdf", 10, "Choose an Excel, CSV, IIF or XML file."],
  ])("refuses %s before reading it", async (_, name, size, message) => {
    const readers = scripted();
    const error = await readSwitchFile(name, new Uint8Array(size), "quickbooks", KES, readers).catch((e: unknown) => e);
    expect(error).toBeInstanceOf(SwitchFileError);
    expect((error as Error).message).toBe(message);
    expect(readers.load).not.toHaveBeenCalled();
  });
});
