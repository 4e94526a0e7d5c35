import { describe, expect, it, vi } from "vitest";
import { fieldMoney } from "@/kit";
import { fiscalMonths, type BudgetLine, type ChartAccount } from "../budget-model";
import {
  archivedWithFigures,
  branchIds,
  cellText,
  editorActions,
  foldBranch,
  gridAccounts,
  gridTotals,
  initialBranch,
  readCell,
  sameLines,
  splitBranch,
  WHOLE_BUSINESS,
} from "./grid-rules";

vi.mock("@/wasm/core", () => import("@/kit/test/fake-core"));

const months = fiscalMonths(2026, "01-01");
const line = (accountId: string, month: string, amount: number, branch: string | null = null): BudgetLine => ({ accountId, month, branch, amount });

const accounts: ChartAccount[] = [
  { id: "sales", code: "4000", name: "Sales", type: "income" },
  { id: "other", code: "4100", name: "Other income", type: "income", archived: true },
  { id: "rent", code: "6100", name: "Rent", type: "expense" },
  { id: "fuel", code: "6020", name: "Fuel", type: "expense" },
  { id: "old", code: "6900", name: "Old costs", type: "expense", archived: true },
  { id: "bank", code: "1000", name: "Bank", type: "asset" },
];

describe("the grid's rows", () => {
  it("shows open income and expense accounts by code, and archived ones only while they hold a figure", () => {
    const sections = gridAccounts(accounts, [line("old", "2026-03", 500), line("other", "2026-01", 0)]);
    expect(sections.income.map((entry) => entry.account.id)).toEqual(["sales"]);
    expect(sections.expense.map((entry) => [entry.account.id, entry.archived])).toEqual([
      ["fuel", false],
      ["rent", false],
      ["old", true],
    ]);
    expect(archivedWithFigures(accounts, [line("old", "2026-03", 500, "b1"), line("other", "2026-01", 0)]).map((a) => a.id)).toEqual(["old"]);
  });

  it.each([
    [[], WHOLE_BUSINESS],
    [[line("rent", "2026-01", 5, "b2"), line("rent", "2026-01", 5)], WHOLE_BUSINESS],
    [[line("rent", "2026-01", 5, "b2"), line("rent", "2026-02", 5, "b1")], "b1"],
  ])("opens lines %j on branch %j", (lines, branch) => {
    expect(initialBranch(lines)).toBe(branch);
  });

  it("offers the lines' branches beside the active ones", () => {
    expect(branchIds([line("rent", "2026-01", 5, "gone"), line("rent", "2026-01", 1)], [{ id: "b1" }])).toEqual(["b1", "gone"]);
  });
});

describe("editing one branch", () => {
  const saved = [
    line("rent", "2026-01", 10_000),
    line("rent", "2026-02", 10_000),
    line("rent", "2026-01", 7_000, "b1"),
    line("sales", "2026-12", 50_000),
  ];

  it("splits a branch into twelve cells per account and folds the edits back without zero lines", () => {
    const whole = splitBranch(saved, months, WHOLE_BUSINESS);
    expect(whole.cells.rent).toEqual([10_000, 10_000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]);
    expect(whole.others).toEqual([line("rent", "2026-01", 7_000, "b1")]);
    // A cleared cell drops its line; a new figure adds one.
    whole.cells.rent![1] = 0;
    whole.cells.fuel = [0, 0, 2_500, 0, 0, 0, 0, 0, 0, 0, 0, 0];
    const folded = foldBranch(whole.others, whole.cells, months, WHOLE_BUSINESS);
    expect(folded).toEqual([
      line("rent", "2026-01", 7_000, "b1"),
      line("rent", "2026-01", 10_000),
      line("sales", "2026-12", 50_000),
      line("fuel", "2026-03", 2_500),
    ]);
    // Switching to the branch keeps the whole business's edits among its other lines.
    const branch = splitBranch(folded, months, "b1");
    expect(branch.cells.rent?.[0]).toBe(7_000);
    expect(branch.others).toContainEqual(line("fuel", "2026-03", 2_500));
  });

  it("sends no lines for a budget whose only figures were zero", () => {
    const zeros = splitBranch([line("rent", "2026-01", 0), line("rent", "2026-02", 0, "b1")], months, WHOLE_BUSINESS);
    expect(foldBranch(zeros.others, zeros.cells, months, WHOLE_BUSINESS)).toEqual([]);
  });

  it("counts a change only when a non-zero figure differs, in any order", () => {
    expect(sameLines([...saved].reverse(), saved)).toBe(true);
    expect(sameLines([...saved, line("fuel", "2026-05", 0)], saved)).toBe(true);
    expect(sameLines(saved.slice(1), saved)).toBe(false);
    // The same figure without a branch is another line than with one.
    expect(sameLines([line("rent", "2026-01", 7_000)], [line("rent", "2026-01", 7_000, "b1")])).toBe(false);
  });

  it("totals income, expenses and net per month and for the year", () => {
    const { cells } = splitBranch(saved, months, WHOLE_BUSINESS);
    const totals = gridTotals(cells, gridAccounts(accounts, saved));
    expect(totals.income.total).toBe(50_000);
    expect(totals.expense.months.slice(0, 3)).toEqual([10_000, 10_000, 0]);
    expect(totals.net.months[0]).toBe(-10_000);
    expect(totals.net.total).toBe(30_000);
  });
});

describe("a cell's text", () => {
  const money = fieldMoney("KES", "en-KE");

  it.each([
    [0, ""],
    [150_000, "1,500"],
    [-150_050, "\u22121,500.50"],
  ])("shows %i minor units as %j", (amount, text) => {
    expect(cellText(amount, money)).toBe(text);
  });

  it.each([
    ["", 0],
    ["  ", 0],
    ["1,500", 150_000],
    ["1500.5", 150_050],
    ["\u22121,500", -150_000],
    ["-20", -2_000],
    ["abc", null],
    ["12kg", null],
  ])("reads %j as %j", (text, amount) => {
    expect(readCell(text, money)).toBe(amount);
  });
});

describe("the editor's actions by the revision's state", () => {
  it.each([
    [{ status: "draft", dirty: false, archivedHeld: 0, busy: false }, { approve: "enabled", save: "enabled", saveNeedsNote: false, newRevision: "enabled" }],
    [{ status: "draft", dirty: true, archivedHeld: 0, busy: false }, { approve: "enabled", save: "enabled", saveNeedsNote: false, newRevision: "disabled" }],
    [{ status: "approved", dirty: false, archivedHeld: 0, busy: false }, { approve: "hidden", save: "enabled", saveNeedsNote: true, newRevision: "enabled" }],
    [{ status: "approved", dirty: true, archivedHeld: 1, busy: false }, { approve: "hidden", save: "disabled", saveNeedsNote: true, newRevision: "disabled" }],
    [{ status: "draft", dirty: false, archivedHeld: 2, busy: false }, { approve: "disabled", save: "disabled", saveNeedsNote: false, newRevision: "enabled" }],
    [{ status: "draft", dirty: false, archivedHeld: 0, busy: true }, { approve: "disabled", save: "disabled", saveNeedsNote: false, newRevision: "disabled" }],
  ] as const)("%j offers %j", (state, actions) => {
    expect(editorActions(state)).toEqual(actions);
  });
});
