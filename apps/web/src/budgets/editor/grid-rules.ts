// The month grid of one revision: which accounts it shows, the cells of the branch being
// edited, folding them back into the working lines, the totals, the lines a save sends,
// archived accounts that still hold figures, and the text of a cell both ways.
import { MINUS, type FieldMoneyCodec } from "@/kit";
import type { BudgetLine, ChartAccount } from "../budget-model";

/** The branch being edited: "" is the whole business (lines with no branch). */
export type BranchKey = string;
export const WHOLE_BUSINESS: BranchKey = "";

export type Cells = Record<string, number[]>;

const branchOf = (key: BranchKey): string | null => (key === WHOLE_BUSINESS ? null : key);
const keyOf = (branch: string | null): BranchKey => branch ?? WHOLE_BUSINESS;
const byText = (a: string, b: string) => (a < b ? -1 : a > b ? 1 : 0);

export interface GridAccount {
  account: ChartAccount;
  archived: boolean;
}

export interface GridSections {
  income: GridAccount[];
  expense: GridAccount[];
}

/** Income then expense accounts by code: those not archived, and archived ones still holding a figure. */
export function gridAccounts(accounts: readonly ChartAccount[], lines: readonly BudgetLine[]): GridSections {
  const held = new Set(lines.filter((line) => line.amount !== 0).map((line) => line.accountId));
  const pick = (type: string) =>
    accounts
      .filter((account) => account.type === type && (!account.archived || held.has(account.id)))
      .sort((a, b) => a.code.localeCompare(b.code, undefined, { numeric: true }) || byText(a.id, b.id))
      .map((account) => ({ account, archived: !!account.archived }));
  return { income: pick("income"), expense: pick("expense") };
}

/** The first branch shown: the whole business when there are no lines or any line has no branch, else the first branch id. */
export function initialBranch(lines: readonly BudgetLine[]): BranchKey {
  if (lines.length === 0 || lines.some((line) => line.branch === null)) return WHOLE_BUSINESS;
  return [...new Set(lines.map((line) => line.branch!))].sort(byText)[0]!;
}

/** The branch ids to choose from: those the lines carry and the book's active branches. */
export function branchIds(lines: readonly BudgetLine[], active: readonly { id: string }[]): string[] {
  const ids = new Set(active.map((branch) => branch.id));
  for (const line of lines) if (line.branch !== null) ids.add(line.branch);
  return [...ids];
}

/** One branch's lines as twelve cells per account; the other branches' lines apart. */
export function splitBranch(lines: readonly BudgetLine[], months: readonly string[], key: BranchKey): { cells: Cells; others: BudgetLine[] } {
  const cells: Cells = {};
  const others: BudgetLine[] = [];
  for (const line of lines) {
    const slot = months.indexOf(line.month);
    if (keyOf(line.branch) !== key || slot < 0) {
      others.push(line);
      continue;
    }
    const row = (cells[line.accountId] ??= Array<number>(12).fill(0));
    row[slot] = line.amount;
  }
  return { cells, others };
}

/** The working lines again: the other branches' lines that hold an amount, then one line per non-zero cell. */
export function foldBranch(others: readonly BudgetLine[], cells: Cells, months: readonly string[], key: BranchKey): BudgetLine[] {
  const lines = others.filter((line) => line.amount !== 0);
  for (const [accountId, row] of Object.entries(cells)) {
    row.forEach((amount, slot) => {
      if (amount !== 0) lines.push({ accountId, month: months[slot]!, branch: branchOf(key), amount });
    });
  }
  return lines;
}

export interface MonthTotals {
  months: number[];
  total: number;
}

export interface GridTotals {
  income: MonthTotals;
  expense: MonthTotals;
  net: MonthTotals;
}

const sum = (values: readonly number[]) => values.reduce((total, value) => total + value, 0);

function monthTotals(rows: readonly (readonly number[])[]): MonthTotals {
  const months = Array.from({ length: 12 }, (_, slot) => sum(rows.map((row) => row[slot] ?? 0)));
  return { months, total: sum(months) };
}

/** The footer of the grid: per month and in total for the branch being edited. */
export function gridTotals(cells: Cells, sections: GridSections): GridTotals {
  const rowsOf = (list: readonly GridAccount[]) => list.map((entry) => cells[entry.account.id] ?? []);
  const income = monthTotals(rowsOf(sections.income));
  const expense = monthTotals(rowsOf(sections.expense));
  return {
    income,
    expense,
    net: { months: income.months.map((value, slot) => value - expense.months[slot]!), total: income.total - expense.total },
  };
}

export const rowTotal = (row: readonly number[] | undefined) => (row ? sum(row) : 0);

/** The archived accounts that still hold a non-zero figure in any branch, by name. */
export function archivedWithFigures(accounts: readonly ChartAccount[], lines: readonly BudgetLine[]): ChartAccount[] {
  const held = new Set(lines.filter((line) => line.amount !== 0).map((line) => line.accountId));
  return accounts.filter((account) => account.archived && held.has(account.id));
}

export function withoutAccounts(lines: readonly BudgetLine[], ids: ReadonlySet<string>): BudgetLine[] {
  return lines.filter((line) => !ids.has(line.accountId));
}

/** Whether the lines say the same as the saved ones, zero lines aside and in any order. */
export function sameLines(a: readonly BudgetLine[], b: readonly BudgetLine[]): boolean {
  // No branch is a value of its own, apart from every branch id.
  const key = (line: BudgetLine) => `${line.accountId}\u0000${line.month}\u0000${line.branch === null ? "-" : `b${line.branch}`}`;
  const table = (lines: readonly BudgetLine[]) => {
    const map = new Map<string, number>();
    for (const line of lines) if (line.amount !== 0) map.set(key(line), line.amount);
    return map;
  };
  const left = table(a);
  const right = table(b);
  return left.size === right.size && [...left].every(([k, amount]) => right.get(k) === amount);
}

/** A cell's text: major units, "−" before a negative, nothing for zero. */
export function cellText(amount: number, money: Pick<FieldMoneyCodec, "format" | "currency">): string {
  if (amount === 0) return "";
  const digits = money.format(Math.abs(amount));
  const exponent = money.currency.exponent;
  const shown = exponent > 0 && Math.abs(amount) % 10 ** exponent === 0 ? digits.replace(/[.,]0+$/, "") : digits;
  return `${amount < 0 ? MINUS : ""}${shown}`;
}

/** What a typed cell holds: empty is zero, "−" reads as a minus sign; null when it can't be read. */
export function readCell(text: string, money: Pick<FieldMoneyCodec, "parse">): number | null {
  const typed = text.trim().replaceAll(MINUS, "-");
  if (typed === "") return 0;
  return money.parse(typed, { allowNegative: true });
}

export interface EditorState {
  status: "draft" | "approved";
  dirty: boolean;
  /** Archived accounts still holding figures. */
  archivedHeld: number;
  busy: boolean;
}

export interface EditorActions {
  approve: "hidden" | "enabled" | "disabled";
  save: "enabled" | "disabled";
  /** A save first asks why an approved budget changes. */
  saveNeedsNote: boolean;
  newRevision: "enabled" | "disabled";
}

/** What the editor's actions offer in each state of the revision. */
export function editorActions({ status, dirty, archivedHeld, busy }: EditorState): EditorActions {
  const blocked = busy || archivedHeld > 0;
  return {
    approve: status === "approved" ? "hidden" : blocked ? "disabled" : "enabled",
    save: blocked ? "disabled" : "enabled",
    saveNeedsNote: status === "approved",
    newRevision: dirty || busy ? "disabled" : "enabled",
  };
}
