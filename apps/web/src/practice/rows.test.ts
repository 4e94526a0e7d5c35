// The console's row rules as tables: state from the read, the standings, the
// score, the next due date, the cell words, and the list's filters and orders.
// The client list itself: clients/client-list.test.ts.
import { describe, expect, it } from "vitest";
import { readSummary, type PracticeSummary } from "@/pack/pack-file";
import {
  attentionScore,
  buildRow,
  cellsOf,
  consoleMonthEnd,
  countLabel,
  etimsHealth,
  nextDue,
  payeStanding,
  placeOf,
  rowState,
  shows,
  sortRows,
  standingsOf,
  vatCell,
  vatStanding,
  type ClientRow,
  type SummaryRead,
} from "./rows";
import type { CloudClient } from "@/clients/client-list";
import { engineSummary } from "@/pack/test-packs";

const summary = (fields: Record<string, unknown> = {}): PracticeSummary => readSummary(engineSummary(fields))!;
const VAT3 = "ke.vat3";
/** A stand-in VAT working due `days` after the summary's today (19 December 2026). */
const dueIn = (days: number) => ({ workingId: VAT3, dueDate: new Date(Date.UTC(2026, 11, 19 + days)).toISOString().slice(0, 10) });
const quiet = { bank: { statementLines: 0, bookLines: 0, reviewInbox: 0, missingReceipts: 0, oldest: null }, locked: true, lockDate: "2026-11-30", etims: { total: 0, waiting: 0, failed: 0 }, paye: { hasPayroll: false, owed: 0, dueDate: null } };

function cloud(name: string, fields: Partial<CloudClient> = {}): CloudClient {
  const bookId = name.toLowerCase().replace(/\W/g, "");
  return { key: `cloud:${bookId}`, kind: "cloud", name, bookId, orgId: null, serverUrl: "https://books", role: "accountant", country: "ke", ...fields };
}

describe("the row's state", () => {
  it.each<[SummaryRead, string]>([
    [null, "loading"],
    [{ summary: summary(), at: 1 }, "ready"],
    [{ error: { code: "NO_PERMISSION", message: "No" } }, "refused"],
    [{ error: { code: "FORBIDDEN", message: "No" } }, "refused"],
    [{ error: { code: "UNAUTHORIZED", message: "No" } }, "refused"],
    [{ error: { code: "UNAVAILABLE", message: "Down" } }, "failed"],
    [{ error: { message: "No code" } }, "failed"],
  ])("%o reads as %s", (read, state) => {
    expect(rowState(read)).toBe(state);
  });
});

describe("the VAT standing", () => {
  it.each<[string, Record<string, unknown>, Parameters<typeof vatStanding>[1], string, number]>([
    ["workings not known here", {}, undefined, "hidden", 0],
    ["hidden filings", { filed: null }, dueIn(3), "hidden", 0],
    ["no working applies", {}, null, "none", 0],
    ["filed for the month", { filed: [{ workingId: VAT3, period: "2026-11" }] }, dueIn(-2), "filed", 0],
    ["filed for another month", { filed: [{ workingId: VAT3, period: "2026-10" }] }, dueIn(-2), "overdue", 5],
    ["reviewed, whatever the date", { taxesReviewed: true }, dueIn(-2), "reviewed", 0],
    ["due yesterday", {}, dueIn(-1), "overdue", 5],
    ["due today", {}, dueIn(0), "dueSoon", 3],
    ["due in 7 days", {}, dueIn(7), "dueSoon", 3],
    ["due in 8 days", {}, dueIn(8), "upcoming", 0],
  ])("%s", (_case, fields, working, kind, points) => {
    const month = summary({ ...quiet, ...fields });
    const standings = standingsOf(month, working);
    expect(standings.vat.kind).toBe(kind);
    expect(attentionScore(month, standings)).toBe(points);
  });

  it("reads in words by how far the date is", () => {
    const cell = (days: number, fields = {}) => vatCell(vatStanding(summary(fields), dueIn(days)), "2026-12-19");
    expect(cell(-1)).toEqual({ text: "1 day late", tone: "bad", detail: "Due 18 Dec" });
    expect(cell(-12)).toEqual({ text: "12 days late", tone: "bad", detail: "Due 7 Dec" });
    expect(cell(0)).toEqual({ text: "Due today", tone: "warn", detail: "19 Dec" });
    expect(cell(7)).toEqual({ text: "Due in 7 days", tone: "warn", detail: "26 Dec" });
    expect(cell(20)).toEqual({ text: "Due 8 Jan 2027", tone: "muted" });
    expect(cell(3, { taxesReviewed: true })).toEqual({ text: "Reviewed", tone: "ok", detail: "Due 22 Dec" });
    expect(vatCell(vatStanding(summary(), null), "2026-12-19")).toEqual({ text: "Not registered", tone: "muted" });
    expect(vatCell(vatStanding(summary(), undefined), "2026-12-19")).toEqual({ text: "—", tone: "muted" });
  });
});

describe("the PAYE standing and eTIMS health", () => {
  it.each<[Record<string, unknown> | null, string]>([
    [null, "hidden"],
    [{ hasPayroll: false, owed: 0, dueDate: null }, "noPayroll"],
    [{ hasPayroll: true, owed: 100, dueDate: "2026-12-09", period: "2026-11" }, "overdue"],
    [{ hasPayroll: true, owed: 100, dueDate: "2026-12-26", period: "2026-11" }, "dueSoon"],
    [{ hasPayroll: true, owed: 100, dueDate: "2027-01-09", period: "2026-12" }, "upcoming"],
    [{ hasPayroll: true, owed: 0, dueDate: "2027-01-09", periodRunPosted: true }, "paid"],
    [{ hasPayroll: true, owed: 100, dueDate: null, periodRunPosted: true }, "paid"],
    [{ hasPayroll: true, owed: 0, dueDate: null, periodRunPosted: false }, "noRun"],
  ])("PAYE %o is %s", (paye, kind) => {
    expect(payeStanding(summary({ paye })).kind).toBe(kind);
  });

  it("names the pay period of a late PAYE", () => {
    const month = summary({ paye: { hasPayroll: true, owed: 100, dueDate: "2026-12-09", period: "2026-11" } });
    expect(cellsOf(month, standingsOf(month, undefined)).paye).toEqual({ text: "10 days late", tone: "bad", detail: "November 2026 · Due 9 Dec" });
  });

  it.each<[Record<string, unknown> | null, string, object]>([
    [null, "hidden", { text: "—", tone: "muted" }],
    [{ total: 0, waiting: 0, failed: 0 }, "off", { text: "Not used", tone: "muted" }],
    [{ total: 5, waiting: 0, failed: 0 }, "ok", { text: "All signed", tone: "ok" }],
    [{ total: 5, waiting: 2, failed: 0 }, "waiting", { text: "2 waiting", tone: "warn" }],
    [{ total: 5, waiting: 2, failed: 1 }, "failed", { text: "1 failed", tone: "bad", detail: "2 waiting" }],
    [{ total: 1500, waiting: 0, failed: 1200 }, "failed", { text: "1,200 failed", tone: "bad" }],
  ])("eTIMS %o is %s", (etims, health, cell) => {
    const month = summary({ etims });
    expect(etimsHealth(month)).toBe(health);
    expect(cellsOf(month, standingsOf(month, undefined)).etims).toEqual(cell);
  });
});

describe("the score and the next due date", () => {
  it("adds the lines, inbox and receipts, both taxes, an open month and eTIMS", () => {
    // 3 + 1 lines, 2 inbox, 1 receipt; VAT overdue 5; PAYE due soon 3; open 2; eTIMS 2 failed: 4 + 2.
    const month = summary({
      paye: { hasPayroll: true, owed: 5, dueDate: "2026-12-20", period: "2026-11" },
      etims: { total: 4, waiting: 1, failed: 2 },
    });
    const standings = standingsOf(month, dueIn(-3));
    expect(attentionScore(month, standings)).toBe(4 + 2 + 1 + 5 + 3 + 2 + 6);
    expect(nextDue(standings)).toBe("2026-12-16");
    const waiting = summary({ ...quiet, locked: false, etims: { total: 4, waiting: 1, failed: 0 } });
    expect(attentionScore(waiting, standingsOf(waiting, undefined))).toBe(2 + 1);
  });

  it("takes the earliest date of a coming, late or reviewed tax, and none for the rest", () => {
    const month = summary({ taxesReviewed: true, paye: { hasPayroll: true, owed: 5, dueDate: "2027-01-09", period: "2026-12" } });
    expect(nextDue(standingsOf(month, dueIn(1)))).toBe("2026-12-20");
    expect(nextDue(standingsOf(summary({ ...quiet, filed: [{ workingId: VAT3, period: "2026-11" }] }), dueIn(1)))).toBeNull();
  });
});

describe("the other cells", () => {
  it("counts in the en-KE grouping, says nothing to do at zero and dashes what is hidden", () => {
    const busy = summary({ bank: { statementLines: 1200, bookLines: 34, reviewInbox: 0, missingReceipts: 1, oldest: "2026-11-04" } });
    const cells = cellsOf(busy, standingsOf(busy, undefined));
    expect(cells.bank).toEqual({ text: "1,234", tone: "warn", detail: "oldest 4 Nov" });
    expect(cells.inbox).toEqual({ text: "Nothing to do", tone: "ok" });
    expect(cells.receipts).toEqual({ text: "1", tone: "warn" });
    const hidden = summary({ bank: null });
    expect(cellsOf(hidden, standingsOf(hidden, undefined)).bank).toEqual({ text: "—", tone: "muted" });
  });

  it.each<[Record<string, unknown>, object]>([
    [{ locked: true, lockDate: "2026-11-30" }, { text: "Closed", tone: "ok", detail: "Locked to 30 Nov" }],
    [{ locked: false, lockDate: "2025-12-31" }, { text: "Open", tone: "warn", detail: "Locked to 31 Dec 2025" }],
    [{ locked: false, lockDate: null }, { text: "Open", tone: "warn", detail: "Never locked" }],
  ])("the month %o reads %o", (fields, cell) => {
    const month = summary(fields);
    expect(cellsOf(month, standingsOf(month, undefined)).month).toEqual(cell);
  });
});

describe("the client list", () => {
  const row = (name: string, read: SummaryRead, working?: ReturnType<typeof dueIn>) => buildRow(cloud(name), read, working);
  const ready = (name: string, fields: Record<string, unknown>, working?: ReturnType<typeof dueIn>) =>
    row(name, { summary: summary({ ...quiet, ...fields }), at: 1 }, working);
  const rows: ClientRow[] = [
    ready("Baraka Hardware", { locked: false, lockDate: "2026-09-30" }),
    ready("Amani Salon", {}, dueIn(5)),
    ready("Chai Corner", { lockDate: "2026-10-31" }),
    row("Refused Ltd", { error: { code: "NO_PERMISSION", message: "No" } }),
    row("Down Ltd", { error: { code: "UNAVAILABLE", message: "Down" } }),
    row("Loading Ltd", null),
  ];
  const names = (list: ClientRow[]) => list.map((each) => each.client.name);

  it.each<[Parameters<typeof shows>[1], string[]]>([
    ["all", ["Baraka Hardware", "Amani Salon", "Chai Corner", "Refused Ltd", "Down Ltd", "Loading Ltd"]],
    ["attention", ["Baraka Hardware", "Amani Salon", "Refused Ltd", "Down Ltd"]],
    ["taxDue", ["Amani Salon"]],
    ["notClosed", ["Baraka Hardware"]],
  ])("shows %s", (filter, expected) => {
    expect(names(rows.filter((each) => shows(each, filter)))).toEqual(expected);
  });

  it.each<[Parameters<typeof sortRows>[1], string[]]>([
    ["todo", ["Amani Salon", "Baraka Hardware", "Chai Corner", "Down Ltd", "Loading Ltd", "Refused Ltd"]],
    ["nextDue", ["Amani Salon", "Baraka Hardware", "Chai Corner", "Down Ltd", "Loading Ltd", "Refused Ltd"]],
    ["name", ["Amani Salon", "Baraka Hardware", "Chai Corner", "Down Ltd", "Loading Ltd", "Refused Ltd"]],
    ["lastClosed", ["Baraka Hardware", "Chai Corner", "Amani Salon", "Down Ltd", "Loading Ltd", "Refused Ltd"]],
  ])("sorts by %s, rows not ready last", (order, expected) => {
    expect(names(sortRows(rows, order))).toEqual(expected);
  });

  it("counts politely, and opens each cell at its place", () => {
    expect([countLabel(1, 1), countLabel(2, 12), countLabel(1200, 1200)]).toEqual(["1 client", "2 of 12 clients", "1,200 clients"]);
    const amani = rows[1]!;
    expect(placeOf("vat", amani)).toBe("/tax?open=ke.vat3");
    expect(placeOf("vat", rows[0]!)).toBe("/tax");
    expect(placeOf("receipts", amani)).toBe("/tax?view=shield");
    expect(placeOf("receipts", buildRow(cloud("ZA", { country: "za" }), { summary: summary({ packId: "za" }), at: 1 }, undefined))).toBe("/money");
    expect([placeOf("bank", amani), placeOf("inbox", amani), placeOf("paye", amani), placeOf("etims", amani), placeOf("month", amani)]).toEqual([
      "/money/reconcile",
      "/money/review",
      "/payroll",
      "/invoices",
      "/",
    ]);
  });

  it("takes the month before today's as the console's month", () => {
    expect([consoleMonthEnd("2026-12-19"), consoleMonthEnd("2024-03-01"), consoleMonthEnd("2027-01-31")]).toEqual([
      "2026-11-30",
      "2024-02-29",
      "2026-12-31",
    ]);
  });
});
