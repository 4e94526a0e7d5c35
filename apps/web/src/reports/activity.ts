// An account's transactions as the drill-down reads them: the money history rows of the
// account in its natural sign, and the file of all of them, oldest first.
import type { ExportDocument } from "@/kit";
import { core, type AccountType } from "@/wasm/core";

export interface HistoryRow {
  entryId: string;
  date: string;
  memo: string;
  amount: number;
}

export interface MoneyHistory {
  rows: HistoryRow[];
  total: number;
}

export const FIRST_PAGE = 50;
export const PAGE_STEP = 50;
export const MOST_SHOWN = 500;
export const EXPORT_PAGE = 500;

/** How many rows to ask for next: 50 more, never past 500 shown. */
export function nextLimit(shown: number): number {
  return Math.min(MOST_SHOWN, shown + PAGE_STEP);
}

/** Whether "Show more" is offered: more rows exist and fewer than 500 are shown. */
export function canShowMore(shown: number, total: number): boolean {
  return shown < total && shown < MOST_SHOWN;
}

export function naturalAmount(type: AccountType, amount: number): number {
  return core.naturalBalance(type, amount);
}

export function accountActivityDoc(
  account: { name: string; type: AccountType },
  rows: readonly HistoryRow[],
  head: { from: string; to: string; subtitle: string; filters?: string },
): ExportDocument {
  const oldestFirst = [...rows].reverse();
  return {
    kind: "report.accountActivity",
    title: account.name,
    subtitle: head.subtitle,
    from: head.from,
    to: head.to,
    ...(head.filters ? { filters: head.filters } : {}),
    tables: [
      {
        title: account.name,
        columns: [
          { label: "Date", kind: "date", weight: 1.2 },
          { label: "Details", kind: "text", weight: 3 },
          { label: "Amount", kind: "money", weight: 1.3 },
        ],
        rows: oldestFirst.map((row) => ({ cells: [row.date, row.memo, naturalAmount(account.type, row.amount)] })),
      },
    ],
  };
}
