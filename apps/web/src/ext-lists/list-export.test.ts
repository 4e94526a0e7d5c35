import { describe, expect, it } from "vitest";
import type { XrRecord } from "@/ext-common/summary";
import { FLEET, TRIP } from "@/ext-common/test-manifest";
import { allRecords, exportDay, listDocument } from "./list-export";

const record = (id: string, over: Partial<XrRecord> = {}): XrRecord => ({
  id,
  type: TRIP.type,
  number: `TR-${id}`,
  state: "draft",
  fields: {},
  dims: {},
  createdById: "device-owner",
  createdByName: "Owner",
  createdAt: "2026-03-31T22:30:00Z",
  discarded: false,
  autoApproved: false,
  ...over,
});
// Nairobi is three hours ahead: 22:30 UTC on 31 March is 1 April there.
const nairobiDay = (at: string) => new Date(Date.parse(at) + 3 * 3_600_000).toISOString().slice(0, 10);
const context = { symbol: "KSh", locale: "en-KE", linkLabel: () => undefined, bookDay: nairobiDay };

describe("an extension list's export", () => {
  it.each([
    ["made on the book's day, not UTC's", { record: TRIP.type }, record("1"), "2026-04-01"],
    ["by its date field", { record: TRIP.type, dateField: "due_date" }, record("2", { fields: { due_date: "2026-05-10" } }), "2026-05-10"],
    ["without a date in its date field", { record: TRIP.type, dateField: "due_date" }, record("3"), null],
  ])("dates a record %s", (_how, def, one, day) => {
    expect(exportDay(one, def, nairobiDay)).toBe(day);
  });

  it("keeps only the period's records and names the list it is of", () => {
    const records = [record("1", { fields: { due_date: "2026-04-30" } }), record("2", { fields: { due_date: "2026-05-01" } }), record("3")];
    const doc = listDocument(FLEET, TRIP, { record: TRIP.type, dateField: "due_date" }, records, { from: "2026-04-01", to: "2026-04-30" }, context);
    expect([doc.kind, doc.recordType, doc.from, doc.to]).toEqual(["ext_records", TRIP.type, "2026-04-01", "2026-04-30"]);
    expect(doc.tables[0]!.rows.map((row) => row.cells[0])).toEqual(["TR-1"]);
  });

  it("reads every page of the list", async () => {
    const pages = [
      { rows: [record("1")], nextCursor: "c1" },
      { rows: [record("2")], nextCursor: null },
    ];
    const asked: unknown[] = [];
    const all = await allRecords(TRIP.type, async (query) => {
      asked.push(query);
      return pages[asked.length - 1]!;
    });
    expect(all.map((each) => each.id)).toEqual(["1", "2"]);
    expect(asked).toEqual([
      { type: TRIP.type, limit: 100 },
      { type: TRIP.type, limit: 100, cursor: "c1" },
    ]);
  });
});
