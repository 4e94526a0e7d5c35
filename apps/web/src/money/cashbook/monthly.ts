// A monthly summary (months by categories) brought in as one journal entry per month:
// each category's signed amount on the money account, the opposite on its category.
import type { MonthlySummary } from "@/wasm/importers";
import { NONE, type Plans } from "./category-plan";

export interface MonthlyRow {
  month: string;
  category: string;
  /** Plus is money in. */
  amount: number;
}

/** The sheet's signs decide, unless every amount is plus and none says its way. */
export function monthlySignFromCategory(summary: MonthlySummary): boolean {
  return summary.rows.every((row) => row.amount >= 0 && !row.direction);
}

/** The summary's rows with money in plus; with no signs in the sheet, as written (plus), for the plan to sign. */
export function monthlyRows(summary: MonthlySummary): MonthlyRow[] {
  return summary.rows.map((row) => ({
    month: row.month,
    category: row.category,
    amount: row.direction === "in" ? Math.abs(row.amount) : row.direction === "out" ? -Math.abs(row.amount) : row.amount,
  }));
}

export const monthStart = (month: string) => `${month}-01`;

function monthEnd(month: string): string {
  const [year, number] = month.split("-").map(Number);
  return new Date(Date.UTC(year!, number!, 0)).toISOString().slice(0, 10);
}

export interface MonthlyJournal {
  month: string;
  date: string;
  memo: string;
  lines: { accountId: string; amount: number }[];
}

/**
 * One entry per month of the categories that have an account; zero lines dropped, a
 * month of fewer than two lines left out. Dated the month's last day, or today when
 * the month has not ended.
 */
export function monthlyJournals(input: {
  rows: readonly MonthlyRow[];
  accountOf: (category: string) => string | null;
  plans: Plans;
  signFromCategory: boolean;
  keyOf: (text: string) => string;
  moneyAccountId: string;
  today: string;
  memo: string;
}): MonthlyJournal[] {
  const months = new Map<string, Map<string, number>>();
  for (const row of input.rows) {
    const key = input.keyOf(row.category);
    const account = input.accountOf(row.category);
    if (!account || input.plans[key]?.choice === NONE) continue;
    const amount = input.signFromCategory ? (input.plans[key]?.direction === "in" ? Math.abs(row.amount) : -Math.abs(row.amount)) : row.amount;
    const sums = months.get(row.month) ?? new Map<string, number>();
    sums.set(input.moneyAccountId, (sums.get(input.moneyAccountId) ?? 0) + amount);
    sums.set(account, (sums.get(account) ?? 0) - amount);
    months.set(row.month, sums);
  }
  const journals: MonthlyJournal[] = [];
  for (const month of [...months.keys()].sort()) {
    const lines = [...months.get(month)!].filter(([, amount]) => amount !== 0).map(([accountId, amount]) => ({ accountId, amount }));
    if (lines.length < 2) continue;
    const end = monthEnd(month);
    journals.push({ month, date: end > input.today ? input.today : end, memo: `${input.memo}: ${month}`, lines });
  }
  return journals;
}

/** `importSwitch`'s argument for the journals: from the earlier of the first month and the books' start. */
export function monthlySwitchInput(journals: readonly MonthlyJournal[], startDate: string | null) {
  const first = monthStart(journals[0]!.month);
  return {
    system: "sheet" as const,
    switchDate: startDate && startDate < first ? startDate : first,
    balancesDate: journals.at(-1)!.date,
    replaceOpening: false,
    sourceCompany: null,
    balances: [],
    contacts: [],
    invoices: [],
    bills: [],
    history: journals.map(({ date, memo, lines }) => ({ date, memo, lines })),
  };
}
