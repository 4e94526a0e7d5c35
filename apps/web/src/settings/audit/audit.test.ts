// The audit log's rules: who, the sentence, details in words and money, the book's day
// of an instant against the chosen range, and the export's paging.
// @vitest-environment node
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { serveBuiltModules, TEST_MODULE_URLS } from "@/wasm/test-modules";
import type { AuditReader } from "./export";
import type { AuditRow, DetailContext } from "@/page/audit/rows";

vi.mock("@/wasm/asset-urls", () => TEST_MODULE_URLS);

const { loadCoreModule } = await import("@/wasm/core");
const { bookClock } = await import("@/books");
const { makeMoney } = await import("@/kit");
const { auditExportDocument, EXPORT_MAX_ROWS, readExportRows } = await import("./export");
const { ACTION_LABELS, actionLabel } = await import("@/page/audit/labels");
const { auditQuery, groupByDay, personChoices, rowDetails, whoOf, withinRange } = await import("@/page/audit/rows");

beforeAll(async () => {
  serveBuiltModules();
  await loadCoreModule();
});
afterAll(() => vi.unstubAllGlobals());

// A Kenyan book without a zone of its own: Nairobi's days, three hours ahead of UTC.
const ctx = (): DetailContext => ({
  money: makeMoney("KES", "en-KE"),
  locale: "en-KE",
  moduleNames: new Map([
    ["stock", "Stock"],
    ["dimensions", "Branches and projects"],
    ["payroll", "Payroll"],
  ]),
  clock: bookClock({ packId: "ke" }, null),
});

const row = (fields: Partial<AuditRow>): AuditRow => ({
  id: "1",
  at: "2026-03-10T09:00:00.000Z",
  action: "journal.post",
  detail: null,
  actorId: null,
  actorName: null,
  via: null,
  ...fields,
});

const savedZone = process.env.TZ;
afterEach(() => {
  process.env.TZ = savedZone;
});

describe("action sentences", () => {
  it.each([
    ["stock.recount_done", "Stock recount done"],
    ["export.file", "Exported a file"],
    ["period.lock", "Closed a month"],
    ["vat.override", "Changed the VAT on a line"],
    ["custom_thing", "Custom thing"],
    ["toString", "ToString"],
  ])("%s → %s", (action, label) => {
    expect(actionLabel(action)).toBe(label);
  });

  it("has a sentence for every one of the 265 codes", () => {
    expect(Object.keys(ACTION_LABELS)).toHaveLength(265);
    for (const label of Object.values(ACTION_LABELS)) expect(label).toMatch(/^[A-Z][^.]*[a-zA-Z]$/);
  });
});

describe("who did it", () => {
  it.each<[Partial<AuditRow>, string, string, string | undefined]>([
    [{ via: "support", actorName: "Support (Wanjiru K.)" }, "support", "Tavoro support · Wanjiru K.", "Signed in through support access an Owner granted."],
    [{ via: "support", actorName: "support" }, "support", "Tavoro support", "Signed in through support access an Owner granted."],
    [{ via: "workflow:recurring" }, "automatic", "Automatic", "Done by repeating invoices, not a person."],
    [{ via: "workflow:cloud" }, "automatic", "Automatic", "Done by the cloud books, not a person."],
    [{ via: "workflow:payday" }, "automatic", "Automatic", "Done by payday, not a person."],
    [{}, "device", "This device", undefined],
    [{ actorId: "u1", actorName: "Amina" }, "person", "Amina", undefined],
    [{ actorId: "u2" }, "person", "u2", undefined],
  ])("%o", (fields, kind, label, hint) => {
    expect(whoOf(row(fields))).toEqual({ kind, label, ...(hint ? { hint } : {}) });
  });

  it("offers each actor with an id once, by label", () => {
    const rows = [
      row({ actorId: "u2", actorName: "Zawadi" }),
      row({ actorId: "u1", actorName: "Amina" }),
      row({ actorId: "u2", actorName: "Zawadi" }),
      row({}),
    ];
    expect(personChoices(rows)).toEqual([
      { value: "u1", label: "Amina" },
      { value: "u2", label: "Zawadi" },
    ]);
  });
});

describe("details", () => {
  it.each<[string, unknown, string]>([
    ["invoice.issue", { amountMinor: 150000 }, "amount KSh 1,500"],
    ["pos.sale", { total: 250050, tendered: 300000, change: 49950 }, "total KSh 2,500.50 · tendered KSh 3,000 · change KSh 499.50"],
    ["stock.item", { itemId: "i1", count: 4, name: "Sugar 2kg", archived: false, tracked: true, unitCost: 12000 }, "name Sugar 2kg · tracked · unit cost KSh 120"],
    ["hr.leave.recorded", { days: 3, leave_type: "annual", note: "", hash: "ab", employeeID: "e" }, "days 3 · leave type annual"],
    ["invoice.void", { id: "1", invoiceId: "i1", entry_id: "e1", ID: "x", paid: 50000, void: true }, "paid KSh 500 · void"],
    ["journal.post", { a: "1", b: "2", c: "3", d: "4" }, "a 1 · b 2 · c 3"],
    ["company.update", "Name changed", "Name changed"],
    ["company.update", 42, "42"],
    ["company.update", null, ""],
    ["modules.changed", { enable: ["stock", "dimensions"], disable: [] }, "On: Stock, Branches and projects"],
    ["modules.changed", { enable: [], disable: ["payroll"] }, "Off: Payroll"],
    ["modules.changed", { enable: ["ext"], disable: ["payroll"] }, "On: ext · Off: Payroll"],
    ["export.file", { kind: "list.audit", format: "csv", from: "2026-03-01", to: "2026-03-31" }, "audit · CSV · 1 Mar 2026 – 31 Mar 2026"],
    ["export.file", { kind: "report.accountActivity", format: "xlsx", from: null, to: null }, "account activity · Excel"],
    ["export.file", { kind: "pack.accountant", format: "zip" }, "Accountant pack · ZIP"],
    ["export.file", { kind: "list.items", format: "odt" }, "items · ODT"],
  ])("%s %j → %s", (action, detail, text) => {
    expect(rowDetails({ action, detail }, ctx())).toBe(text);
  });
});

describe("the book's days against the chosen range", () => {
  // 23:30 on the range's last day in a book behind UTC (stored on the next UTC day) and
  // one ahead of it, read on a device in neither zone.
  it.each([
    ["America/Sao_Paulo", "2026-04-01T02:30:00.000Z", "2026-04-01T03:30:00.000Z"],
    [null, "2026-03-31T20:30:00.000Z", "2026-03-31T21:30:00.000Z"],
  ])("book zone %s: 23:30 on the last day is kept, 00:30 the next day is not", (zone, lastEvening, nextMorning) => {
    process.env.TZ = "Asia/Tokyo";
    const clock = bookClock({ packId: "ke" }, zone);
    const query = auditQuery(50, { from: "2026-03-01", to: "2026-03-31" }, null);
    expect(query).toEqual({ limit: 50, from: "2026-02-28", to: "2026-04-01" });
    const range = { from: "2026-03-01", to: "2026-03-31" };
    expect(withinRange({ at: lastEvening }, range, clock)).toBe(true);
    expect(withinRange({ at: nextMorning }, range, clock)).toBe(false);
    expect(groupByDay([row({ at: nextMorning }), row({ at: lastEvening })], clock).map((group) => group.day)).toEqual([
      "2026-04-01",
      "2026-03-31",
    ]);
    expect([clock.time(lastEvening), clock.time(nextMorning)]).toEqual(["23:30", "00:30"]);
  });

  it("asks one day when only a start is chosen, and names the person and cursor", () => {
    expect(auditQuery(50, { from: "2026-01-01", to: null }, "u1", "77")).toEqual({
      limit: 50,
      cursor: "77",
      actorId: "u1",
      from: "2025-12-31",
      to: "2026-01-02",
    });
    expect(auditQuery(500, { from: null, to: null }, null)).toEqual({ limit: 500 });
  });
});

describe("export", () => {
  const range = { from: "2026-03-01", to: "2026-03-31" };

  it("reads every page of the dates and keeps the rows of the chosen days", async () => {
    process.env.TZ = "America/Sao_Paulo";
    const queries: unknown[] = [];
    const pages = [
      { rows: [row({ id: "9", at: "2026-04-01T05:00:00.000Z" }), row({ id: "8", at: "2026-03-31T20:30:00.000Z" })], nextCursor: "8" },
      { rows: [row({ id: "7", at: "2026-02-28T22:00:00.000Z", actorId: "u1", actorName: "Amina", action: "invoice.issue", detail: { amountMinor: 150000 } })], nextCursor: null },
    ];
    const read: AuditReader = async (query) => {
      queries.push(query);
      return pages[queries.length - 1]!;
    };
    const rows = await readExportRows(read, range, "u1", ctx().clock);
    expect(queries).toEqual([
      { limit: 500, actorId: "u1", from: "2026-02-28", to: "2026-04-01" },
      { limit: 500, cursor: "8", actorId: "u1", from: "2026-02-28", to: "2026-04-01" },
    ]);
    expect(rows.map((r) => r.id)).toEqual(["8", "7"]);
    const doc = auditExportDocument(rows, range, "Amina", ctx());
    expect(doc).toMatchObject({ kind: "list.audit", title: "Audit log", from: "2026-03-01", to: "2026-03-31", filters: "Amina" });
    expect(doc.tables[0]!.columns.map((column) => column.label)).toEqual(["When", "Who", "What", "Details"]);
    expect(doc.tables[0]!.rows[1]!.cells).toEqual(["1 Mar 2026 01:00", "Amina", "Issued an invoice", "amount KSh 1,500"]);
  });

  it("stops once more than 50,000 rows were read", async () => {
    let calls = 0;
    const read: AuditReader = async () => {
      calls += 1;
      return { rows: Array.from({ length: 500 }, (_, i) => row({ id: String(i + 1) })), nextCursor: "1" };
    };
    await readExportRows(read, range, null, ctx().clock);
    expect(calls).toBe(EXPORT_MAX_ROWS / 500 + 1);
  });
});
