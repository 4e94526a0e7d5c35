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

/**
 * Whether rows fall before the books' start and whether the start can move to the first
 * of them: `first` the rows' first day, `earlierThan` how many rows fall before a day.
 */
export async function startPlan(
  first: string | null,
  start: string | null,
  earlierThan: (day: string) => Promise<number>,
  problemFor: (date: string) => string | null,
): Promise<StartPlan> {
  if (!start || first === null || first >= start) return { kind: "inside" };
  const earlier = await earlierThan(start);
  const reason = problemFor(first);
  return reason ? { kind: "leftOut", earlier, reason } : { kind: "move", first, earlier };
}

export interface SkippedGroup {
  label: string;
  rows: string[];
  more: number;
}

/** The rows an entry leaves out: one, or a run of empty rows. */
const rowsIn = (entry: CashBookSkipped) => (entry.last ?? entry.row) - entry.row + 1;

/** How many rows were left out, each row of a run counted. */
export const skippedCount = (skipped: readonly CashBookSkipped[]) => skipped.reduce((sum, entry) => sum + rowsIn(entry), 0);

/** The rows left out by reason, in the order shown, each listing at most 40 rows. */
export function skippedGroups(skipped: readonly CashBookSkipped[], severalTabs: boolean): SkippedGroup[] {
  const groups: SkippedGroup[] = [];
  for (const reason of SKIP_ORDER) {
    const entries = skipped.filter((entry) => entry.reason === reason);
    if (entries.length === 0) continue;
    // A run of a million empty rows names its first rows only.
    const rows: string[] = [];
    for (const entry of entries) {
      for (let row = entry.row; row <= (entry.last ?? entry.row) && rows.length < SKIPPED_SHOWN; row += 1) {
        rows.push(severalTabs ? `${entry.tab}, row ${row}` : `Row ${row}`);
      }
    }
    groups.push({ label: SKIP_LABELS[reason], rows, more: skippedCount(entries) - rows.length });
  }
  return groups;
}
