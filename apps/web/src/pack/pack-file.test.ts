// Reading a pack's summary: a pack made by the builder reads back; each field
// the console relies on is refused when it is off, and so is a zip without it.
import { describe, expect, it } from "vitest";
import { readPackFile, validatePackFile } from "./pack-file";
import { engineSummary, packJson, packZip } from "./test-packs";

const summaryWith = (fields: Record<string, unknown>) => packJson({ summary: engineSummary(fields) });

describe("the pack summary file", () => {
  it("reads a pack back and keeps only the checked fields", () => {
    const pack = readPackFile(packZip())!;
    expect(pack).toMatchObject({ lineage: "a1b2c3", name: "Duka la Mama", period: { from: "2026-11-01", to: "2026-11-30" } });
    expect(pack.summary.bank).toEqual({ statementLines: 3, bookLines: 1, oldest: "2026-11-04", reviewInbox: 2, missingReceipts: 1 });
    expect(pack.summary.etims).toEqual({ total: 10, waiting: 0, failed: 0 });
    expect(pack.summary).not.toHaveProperty("companyName");
    expect(readPackFile(packZip(summaryWith({ bank: null, paye: null, etims: null, filed: null, lockDate: "2026-10-31" })))).not.toBeNull();
  });

  it.each<[string, Record<string, unknown>]>([
    ["another kind", packJson({ kind: "tavoro.backup" })],
    ["another version", packJson({ v: 2 })],
    ["an upper-case lineage", packJson({ lineage: "A1B2" })],
    ["a lineage of 65 characters", packJson({ lineage: "a".repeat(65) })],
    ["a lineage with a hyphen", packJson({ lineage: "a1-b2" })],
    ["an empty name", packJson({ name: "" })],
    ["a name of 201 characters", packJson({ name: "x".repeat(201) })],
    ["a pack id of 11 characters", packJson({ packId: "k".repeat(11) })],
    ["an unreadable making time", packJson({ madeAt: "yesterday" })],
    ["a making time over 40 characters", packJson({ madeAt: `2026-12-02T08:30:00.000000000000000000000Z` })],
    ["a period end that is no date", packJson({ period: { from: "2026-11-01", to: "2026-11-31" } })],
    ["no period", packJson({ period: null })],
    ["a summary period end that is no date", summaryWith({ periodEnd: "30/11/2026" })],
    ["a summary without today", summaryWith({ today: undefined })],
    ["locked as text", summaryWith({ locked: "yes" })],
    ["VAT registration missing", summaryWith({ vatRegistered: undefined })],
    ["a lock date that is no date", summaryWith({ lockDate: "2026-10" })],
    ["a negative bank count", summaryWith({ bank: { statementLines: -1, bookLines: 0, reviewInbox: 0, missingReceipts: 0, oldest: null } })],
    ["a fractional bank count", summaryWith({ bank: { statementLines: 1.5, bookLines: 0, reviewInbox: 0, missingReceipts: 0, oldest: null } })],
    ["a bank count past the safe integers", summaryWith({ bank: { statementLines: 2 ** 53, bookLines: 0, reviewInbox: 0, missingReceipts: 0, oldest: null } })],
    ["a bank oldest that is no date", summaryWith({ bank: { statementLines: 0, bookLines: 0, reviewInbox: 0, missingReceipts: 0, oldest: "soon" } })],
    ["payroll as a number", summaryWith({ paye: { hasPayroll: 1, owed: 0, dueDate: null } })],
    ["PAYE owed as text", summaryWith({ paye: { hasPayroll: true, owed: "100", dueDate: null } })],
    ["eTIMS without its failed count", summaryWith({ etims: { total: 1, waiting: 0 } })],
    ["filed as an object", summaryWith({ filed: {} })],
    ["a filing with an empty working", summaryWith({ filed: [{ workingId: "", period: "2026-11" }] })],
    ["a filing period of 8 characters", summaryWith({ filed: [{ workingId: "ke.vat3", period: "2026-11x" }] })],
  ])("refuses %s", (_case, json) => {
    expect(validatePackFile(json)).toBeNull();
    expect(readPackFile(packZip(json))).toBeNull();
  });

  it("refuses files that are no pack: not JSON, not UTF-8, not a zip, a zip without the summary", () => {
    expect(readPackFile(packZip("{not json"))).toBeNull();
    expect(readPackFile(new TextEncoder().encode("PK this is text"))).toBeNull();
    expect(readPackFile(new Uint8Array([0x50, 0x4b, 0x05, 0x06, ...new Array(18).fill(0)]))).toBeNull();
    const good = new TextEncoder().encode(JSON.stringify(packJson()));
    const notUtf8 = good.map((byte, at) => (at === good.indexOf(0x44) ? 0xff : byte));
    expect(readPackFile(packZip(good))).not.toBeNull();
    expect(readPackFile(packZip(notUtf8))).toBeNull();
  });
});
