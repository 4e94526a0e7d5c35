// What the check step says before anything is written: the money accounts in the order
// offered, whether the books' start moves to the first row, and the rows left out.
import { moneyAccounts, type Account } from "@/books";
import type { CashBookSkipped } from "@/wasm/importers";
import { SKIP_LABELS, SKIP_ORDER, SKIPPED_SHOWN } from "./texts";

const MONEY_ORDER = ["cash", "mobileMoney", "bank"];

/** The money accounts: cash first, then mobile money, then bank, then the rest. */
export function checkAccounts(accounts: readonly Account[]): Account[] {
  const rank = (account: Account) => {
    const at = MONEY_ORDER.indexOf(account.role ?? "");
    return at < 0 ? MONEY_ORDER.length : at;
  };
  return moneyAccounts(accounts)
    .map((account, order) => ({ account, order }))
    .sort((a, b) => rank(a.account) - rank(b.account) || a.order - b.order)
    .map(({ account }) => account);
}

export type StartPlan =
  | { kind: "inside" }
  /** The books may start on the first row; `earlier` rows are before the current start. */
  | { kind: "move"; first: string; earlier: number }
  | { kind: "leftOut"; earlier: number; reason: string };

/** Whether rows fall before the books' start and whether the start can move to the first of them. */
export function startPlan(dates: readonly string[], start: string | null, problemFor: (date: string) => string | null): StartPlan {
  if (!start || dates.length === 0) return { kind: "inside" };
  const first = dates.reduce((a, b) => (b < a ? b : a));
  if (first >= start) return { kind: "inside" };
  const earlier = dates.filter((date) => date < start).length;
  const reason = problemFor(first);
  return reason ? { kind: "leftOut", earlier, reason } : { kind: "move", first, earlier };
}

export interface SkippedGroup {
  label: string;
  rows: string[];
  more: number;
}

/** The rows left out by reason, in the order shown, each listing at most 40 rows. */
export function skippedGroups(skipped: readonly CashBookSkipped[], severalTabs: boolean): SkippedGroup[] {
  const groups: SkippedGroup[] = [];
  for (const reason of SKIP_ORDER) {
    const rows = skipped.filter((row) => row.reason === reason).map((row) => (severalTabs ? `${row.tab}, row ${row.row}` : `Row ${row.row}`));
    if (rows.length === 0) continue;
    groups.push({ label: SKIP_LABELS[reason], rows: rows.slice(0, SKIPPED_SHOWN), more: Math.max(0, rows.length - SKIPPED_SHOWN) });
  }
  return groups;
}

/** The first and last day of the rows. */
export function dateRange(dates: readonly string[]): { from: string; to: string } | null {
  if (dates.length === 0) return null;
  const sorted = [...dates].sort();
  return { from: sorted[0]!, to: sorted.at(-1)! };
}
