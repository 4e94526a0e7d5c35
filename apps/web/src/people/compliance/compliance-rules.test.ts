// The compliance form and reminders as the screens work them out: blanks sent as
// absent with the record's attachment kept, the byte limit counted in UTF-8, each
// engine refusal placed at its field, and how pressing a reminder is.
import { checkRecordForm, coverText, pressing, recordForm, recordOf, recordsInOrder, refusalField } from "./compliance-rules";
import type { ComplianceRecord } from "./compliance-types";

const record = (fields: Partial<ComplianceRecord> = {}): ComplianceRecord => ({
  id: "r1", kind: "wiba", provider: "Jubilee", number: null, startsOn: "2026-01-01", expiresOn: null, attachmentId: "a1", archived: false, ...fields,
});

describe("the record form", () => {
  it("sends blanks as absent, trims texts, and keeps the id and attachment of the record edited", () => {
    const form = { ...recordForm(record()), provider: "  Britam ", number: " ", expiresOn: "2026-12-31" };
    expect(recordOf(form, record())).toEqual(record({ provider: "Britam", number: null, expiresOn: "2026-12-31" }));
    expect(recordOf(recordForm(null), null)).toEqual({ id: null, kind: "wiba", provider: null, number: null, startsOn: null, expiresOn: null, attachmentId: null, archived: false });
  });

  it.each([
    ["256 one-byte letters", "x".repeat(256), undefined],
    ["257 one-byte letters", "x".repeat(257), "Keep this to 256 bytes"],
    ["128 two-byte letters", "é".repeat(128), undefined],
    ["129 two-byte letters", "é".repeat(129), "Keep this to 256 bytes"],
  ])("counts a provider of %s in bytes", (_case, provider, error) => {
    expect(checkRecordForm({ ...recordForm(null), provider }).provider).toBe(error);
  });

  it.each([
    ["Expiry must be on or after the start date", "expiresOn"],
    ["Choose a compliance record type", "kind"],
    ["Attachment not found", null],
  ])("puts the refusal %j at %s", (message, field) => {
    expect(refusalField(message)).toBe(field);
  });
});

describe("what the screens show", () => {
  it.each([
    ["2026-01-01", "2026-12-31", "From 1 Jan until 31 Dec"],
    ["2026-01-01", null, "From 1 Jan · no end date"],
    [null, "2026-12-31", "Until 31 Dec"],
    [null, null, "No end date"],
  ])("words cover from %s to %s", (startsOn, expiresOn, text) => {
    const day = (date: string) => ({ "2026-01-01": "1 Jan", "2026-12-31": "31 Dec" })[date] ?? date;
    expect(coverText(record({ startsOn, expiresOn }), day)).toBe(text);
  });

  it("tells an overdue reminder from one due today or later, and lists archived records last", () => {
    const due = (dueOn: string) => pressing({ code: "wiba_missing", employeeId: null, dueOn, text: "", law: null }, "2026-06-15");
    expect([due("2026-06-14"), due("2026-06-15"), due("2026-06-16")]).toEqual(["overdue", "today", "soon"]);
    const records = [record({ id: "a", archived: true }), record({ id: "b" }), record({ id: "c", kind: "other" })];
    expect(recordsInOrder(records).map((row) => row.id)).toEqual(["b", "c", "a"]);
  });
});
