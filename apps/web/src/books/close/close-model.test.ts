import { core as fakeCore } from "@/kit/test/fake-core";
import {
  checkRows,
  closePeriodEnd,
  closeProgress,
  historyText,
  keptDateProblem,
  lockStartDate,
  openChecksWarning,
  openingAccounts,
  openingLines,
  placesText,
  type CloseChecklist,
} from "./close-model";

vi.mock("@/wasm/core", () => ({ core: fakeCore }));

const money = (minor: number) => `KSh ${(minor / 100).toLocaleString("en")}`;

function checklist(overrides: Partial<CloseChecklist> = {}): CloseChecklist {
  return {
    periodStart: "2025-01-01",
    periodEnd: "2025-01-31",
    lockDate: null,
    locked: false,
    toReview: 0,
    accounts: [],
    stock: null,
    payroll: null,
    vatRegistered: false,
    taxesReviewed: false,
    checks: [],
    ...overrides,
  };
}

const textOf = (list: CloseChecklist) => checkRows(list, money).map((row) => row.text);

describe("month-end close", () => {
  it.each([
    ["a book started last month", "2025-02-10", { startDate: "2025-01-05", lockDate: null }, "2025-01-31"],
    ["a book started this month", "2025-02-10", { startDate: "2025-02-01", lockDate: null }, null],
    ["last month locked", "2025-02-10", { startDate: "2024-01-01", lockDate: "2025-01-31" }, null],
    ["an older lock", "2025-03-01", { startDate: "2024-01-01", lockDate: "2025-01-31" }, "2025-02-28"],
  ])("closes the right month: %s", (_, today, company, end) => {
    expect(closePeriodEnd(today, company)).toBe(end);
  });

  it.each([
    [[{ name: "M-PESA", done: false }, { name: "Bank", done: false }, { name: "Cash", done: true }], "M-PESA and Bank not matched to 31 Jan"],
    [[{ name: "M-PESA", done: false }], "M-PESA not matched to 31 Jan"],
    [
      [
        { name: "M-PESA", done: false },
        { name: "Bank", done: false },
        { name: "Cash", done: false },
      ],
      "3 of 3 accounts not matched to 31 Jan",
    ],
  ])("names unmatched accounts while two or fewer: %j", (accounts, text) => {
    expect(textOf(checklist({ accounts, checks: [{ kind: "reconciled", done: false }] }))).toEqual([text]);
  });

  it("words every open check and keeps the links of open rows only", () => {
    const list = checklist({
      toReview: 1,
      stock: { trackedItems: 12, countedItems: 9, lastCount: null, oversoldItems: 2 },
      payroll: { postedRuns: 0, draftRuns: 2, activeEmployees: 3, netUnpaid: 1_500_000, statutoryUnpaid: 0 },
      vatRegistered: true,
      checks: [
        { kind: "inbox", done: false },
        { kind: "reconciled", done: true },
        { kind: "stock", done: false },
        { kind: "payroll", done: false },
        { kind: "taxes", done: false },
      ],
    });
    const rows = checkRows(list, money);
    expect(rows.map((row) => row.text)).toEqual([
      "1 imported transaction needs a category",
      "Accounts matched with the bank",
      "3 of 12 items not counted this month · 2 items are oversold",
      "2 payroll drafts not recorded · KSh 15,000 net pay still owed",
      "VAT and PAYE not reviewed",
    ]);
    expect(rows.map((row) => row.links.map((link) => link.label))).toEqual([["Review"], [], ["Count"], ["Open payroll"], ["Open Tax"]]);
    expect(rows[2]!.links[0]).toEqual({ label: "Count", to: "/stock", search: { move: "count" } });
    expect(rows[4]!.review).toEqual({ label: "Mark reviewed", reviewed: false });
    expect(closeProgress(list)).toEqual({ done: 1, total: 5, open: 4 });
  });

  it.each([
    [{ trackedItems: 1, countedItems: 1, lastCount: "2025-01-28", oversoldItems: 1 }, "1 item counted · last 28 Jan · 1 item is oversold"],
    [{ trackedItems: 4, countedItems: 4, lastCount: null, oversoldItems: 0 }, "All 4 items counted · last 31 Jan"],
  ])("words a counted stock check %j", (stock, text) => {
    expect(textOf(checklist({ stock, checks: [{ kind: "stock", done: true }] }))).toEqual([text]);
  });

  it("says when no payroll was run and what a done taxes row undoes", () => {
    const list = checklist({
      payroll: { postedRuns: 0, draftRuns: 0, activeEmployees: 2, netUnpaid: 0, statutoryUnpaid: 50_000 },
      checks: [
        { kind: "payroll", done: false },
        { kind: "taxes", done: true },
      ],
    });
    const rows = checkRows(list, money);
    expect(rows.map((row) => row.text)).toEqual(["No payroll recorded this month · KSh 500 PAYE and deductions to remit", "PAYE reviewed"]);
    expect(rows[1]!.review).toEqual({ label: "Undo", reviewed: true });
    expect(rows[1]!.links).toHaveLength(1);
  });

  it.each([
    [1, "1 check is still open. You can lock anyway."],
    [3, "3 checks are still open. You can lock anyway."],
  ])("warns of %d open checks without stopping the lock", (open, text) => {
    expect(openChecksWarning(open)).toBe(text);
  });

  it.each([
    ["", "Choose the last day to keep locked"],
    ["2025-01-31", "Choose a day before 31 Jan"],
    ["2025-02-15", "Choose a day before 31 Jan"],
    ["2024-12-31", undefined],
  ])("refuses keeping %j locked when reopening a lock at 31 Jan", (kept, problem) => {
    expect(keptDateProblem(kept, "2025-01-31")).toBe(problem);
  });

  it("starts a free lock at the end of last month until that is locked", () => {
    expect(lockStartDate("2025-02-10", null)).toBe("2025-01-31");
    expect(lockStartDate("2025-02-10", "2024-12-31")).toBe("2025-01-31");
    expect(lockStartDate("2025-02-10", "2025-01-31")).toBe("2025-02-10");
  });

  it.each([
    [{ action: "lock", date: "2025-01-31" }, "Locked up to 31 Jan"],
    [{ action: "lock", date: null }, "Locked up to 2 Feb"],
    [{ action: "undone", date: "2024-12-31" }, "Set back to 31 Dec by another device"],
    [{ action: "undone", date: null }, "Unlocked by another device"],
    [{ action: "reopen", date: "2024-12-31" }, "Reopened to 31 Dec"],
    [{ action: "reopen", date: null }, "Unlocked"],
  ] as const)("reads lock history %j", (event, text) => {
    expect(historyText({ ...event, reason: null, at: "2025-02-02T09:00:00Z" })).toBe(text);
  });
});

describe("opening balances", () => {
  const acct = (id: string, role: string, code: string, archived = false) => ({ id, code, name: id, type: "asset" as const, role, archived });

  it("lists cash, mobile money then bank accounts, by code within each", () => {
    const accounts = [acct("bank2", "bank", "1030"), acct("bank1", "bank", "1020"), acct("mpesa", "mobileMoney", "1010"), acct("cash", "cash", "1000"), acct("old", "cash", "0900", true)];
    expect(openingAccounts(accounts).map((account) => account.id)).toEqual(["cash", "mpesa", "bank1", "bank2"]);
  });

  it("balances the non-zero amounts against the opening balances account; all zero posts nothing", () => {
    expect(openingLines({ cash: 50_000, mpesa: 0, bank: 120_000 }, "ob")).toEqual([
      { accountId: "cash", amount: 50_000 },
      { accountId: "bank", amount: 120_000 },
      { accountId: "ob", amount: -170_000 },
    ]);
    expect(openingLines({ cash: 0, mpesa: null }, "ob")).toBeNull();
  });

  it.each([
    [["cash", "mobileMoney", "bank"], "cash, M-PESA or bank"],
    [["cash", "bank", undefined], "cash or bank"],
    [["bank"], "bank"],
  ])("names the kinds of money account the pack has: %j", (roles, text) => {
    expect(placesText(roles)).toBe(text);
  });
});
