import { describe, expect, it } from "vitest";
import type { Account } from "@/books";
import {
  acceptInput,
  acceptSummary,
  categoryAccounts,
  defaultCategory,
  defaultPaidFrom,
  expenseChoices,
  initialChoice,
  paidFromAccounts,
  summaryText,
  UNANSWERED_TEXT,
  type KraLineView,
  type LineChoice,
} from "./accept-rules";
import type { ExpenseCandidate, KraPurchaseRow } from "./purchase-rules";

const line = (index: number, fields: Partial<KraLineView> = {}): KraLineView => ({
  index,
  name: `Line ${index}`,
  itemCode: null,
  quantity: 1,
  total: 11_600,
  taxClass: "standard",
  rateBps: 1600,
  vat: 1_600,
  itemId: null,
  notStock: false,
  remembered: false,
  ...fields,
});

const row = (fields: Partial<KraPurchaseRow> = {}): KraPurchaseRow => ({
  id: "P1",
  supplierName: "Duka Bora",
  supplierPin: "P051234567X",
  invoiceNumber: "INV-1",
  date: "2026-05-10",
  total: 23_200,
  tax: 3_200,
  raw: { id: "P1", lines: [] },
  matchedEntryId: null,
  matchedBy: null,
  decision: null,
  kraState: null,
  ...fields,
});

const notStock: LineChoice = { kind: "notStock" };
const item = (itemId: string): LineChoice => ({ kind: "item", itemId });

describe("the lines of an acceptance", () => {
  it("starts remembered not-stock lines as not stock, suggested items as that item, others unanswered", () => {
    expect(initialChoice(line(0, { notStock: true, remembered: true }))).toEqual(notStock);
    expect(initialChoice(line(0, { itemId: "sugar" }))).toEqual(item("sugar"));
    expect(initialChoice(line(0))).toEqual({ kind: "none" });
  });

  it("sums what goes to stock, what does not and the VAT, and counts the lines left", () => {
    const lines = [line(0), line(1, { total: 5_000, vat: 0 }), line(2)];
    const money = (amount: number) => `KSh ${amount / 100}`;
    const summary = acceptSummary(lines, [item("a"), notStock, { kind: "none" }]);
    expect(summary).toEqual({ toStock: 10_000, other: 5_000, vat: 3_200, unanswered: 1 });
    expect(summaryText(summary, money)).toBe("KSh 100 to stock · KSh 50 other · KSh 32 VAT · 1 line to answer");
    expect(summaryText({ ...summary, unanswered: 2 }, money)).toContain(" · 2 lines to answer");
    expect(summaryText({ ...summary, unanswered: 0 }, money)).toBe("KSh 100 to stock · KSh 50 other · KSh 32 VAT");
  });
});

describe("what the books get", () => {
  const lines = [line(0), line(1)];
  const choices = { entryId: null, paidFromAccountId: "cash", categoryAccountId: "cost", lines: [item("sugar"), notStock] };

  it("accepts a matched invoice without a paid-from account or category", () => {
    expect(acceptInput(row({ matchedEntryId: "E1", matchedBy: "auto" }), lines, choices, "2026-05-20")).toEqual({
      id: "P1",
      date: "2026-05-10",
      lines: [
        { index: 0, itemId: "sugar" },
        { index: 1, itemId: null },
      ],
    });
  });

  it("accepts against an expense picked as already recorded, without a paid-from account", () => {
    const input = acceptInput(row(), lines, { ...choices, entryId: "E9" }, "2026-05-20");
    expect(input).toMatchObject({ entryId: "E9" });
    expect(input).not.toHaveProperty("paidFromAccountId");
    expect(input).not.toHaveProperty("categoryAccountId");
  });

  it("records it now from the paid-from account, with a category only when a line is not stock", () => {
    expect(acceptInput(row({ date: null }), lines, choices, "2026-05-20")).toMatchObject({ date: "2026-05-20", paidFromAccountId: "cash", categoryAccountId: "cost" });
    expect(acceptInput(row(), lines, { ...choices, lines: [item("a"), item("b")] }, "2026-05-20")).not.toHaveProperty("categoryAccountId");
  });

  it("refuses a line left unanswered", () => {
    expect(() => acceptInput(row(), lines, { ...choices, lines: [item("a")] }, "2026-05-20")).toThrow(UNANSWERED_TEXT);
    expect(() => acceptInput(row(), lines, { ...choices, lines: [item("a"), { kind: "none" }] }, "2026-05-20")).toThrow(UNANSWERED_TEXT);
  });
});

describe("the choices the dialog offers", () => {
  const expense = (entryId: string, date: string, amount: number): ExpenseCandidate => ({ entryId, date, amount });

  it("offers expenses within 60 days, not backing an accepted invoice, nearest in amount first", () => {
    const candidates = [expense("far", "2026-07-10", 23_200), expense("edge", "2026-07-09", 30_000), expense("near", "2026-05-01", 23_000), expense("tied", "2026-05-10", 23_200), expense("exact", "2026-03-11", 23_200)];
    const others = [row({ id: "P0", decision: "accepted", matchedEntryId: "tied" }), row({ id: "P2", decision: "rejected", matchedEntryId: "near" })];
    expect(expenseChoices(row(), candidates, others, "2026-05-20").map((candidate) => candidate.entryId)).toEqual(["exact", "near", "edge"]);
  });

  const accounts: Account[] = [
    { id: "cash", code: "1000", name: "Cash", type: "asset", role: "cash" },
    { id: "old", code: "1005", name: "Old till", type: "asset", role: "cash", archived: true },
    { id: "mpesa", code: "1010", name: "M-PESA", type: "asset", role: "mobileMoney" },
    { id: "ap", code: "2000", name: "Payables", type: "liability", role: "payables" },
    { id: "rent", code: "6100", name: "Rent", type: "expense" },
    { id: "cogs", code: "5000", name: "Cost of goods sold", type: "expense" },
  ];

  it("pays from the money accounts or Payables, the last used first, and files what isn't stock under a cost", () => {
    const { money, payables } = paidFromAccounts(accounts);
    expect(money.map((account) => account.id)).toEqual(["cash", "mpesa"]);
    expect(payables?.id).toBe("ap");
    expect(defaultPaidFrom(money, "mpesa")).toBe("mpesa");
    expect(defaultPaidFrom(money, "old")).toBe("cash");
    expect(defaultCategory(categoryAccounts(accounts))).toBe("cogs");
    expect(defaultCategory(categoryAccounts(accounts.filter((account) => account.id !== "cogs")))).toBe("rent");
  });
});
