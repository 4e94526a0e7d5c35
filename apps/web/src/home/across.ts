// "Across the business" by branch: this month and last from the monthly totals split
// by branch, with the cash each branch holds and what its customers owe, and the
// branch the home's cards are narrowed to.

export interface BranchDimension {
  id: string;
  name: string;
  archived?: boolean;
}

export interface DimensionColumn<V> {
  /** Null for what carries no branch. */
  dimension: BranchDimension | null;
  value: V;
}

export interface MonthFigures {
  moneyIn: number;
  moneyOut: number;
  income: number;
  expenses: number;
}

export interface MonthByBranch extends MonthFigures {
  month: string;
  columns: DimensionColumn<MonthFigures>[];
}

export interface BalanceByBranch {
  accountId: string;
  columns: DimensionColumn<number>[];
}

export interface ReceivablesByBranch {
  byDimension: DimensionColumn<{ outstanding: number }>[];
}

export interface BranchRow {
  /** Null for the "Unassigned" row. */
  id: string | null;
  name: string;
  moneyIn: number;
  moneyOut: number;
  profit: number;
  /** The profit's change against last month in whole per cent; null when last month had none. */
  change: number | null;
  cash?: number;
  owed?: number;
}

export interface BranchTable {
  rows: BranchRow[];
  /** The unassigned row holds more than half of this month's money in. */
  mostUnassigned: boolean;
}

export const UNASSIGNED = "Unassigned";
export const MOSTLY_UNASSIGNED = "Most entries have no branch yet. Tag them to compare.";

/** Where the chosen branch is kept on this device, per business. */
export const branchKey = (businessId: string) => `tavoro.home.branch:${businessId}`;

const keyOf = (dimension: BranchDimension | null) => dimension?.id ?? "";
const moved = (figures: MonthFigures | undefined) =>
  !!figures && (figures.moneyIn !== 0 || figures.moneyOut !== 0 || figures.income !== 0 || figures.expenses !== 0);

function byKey<V>(columns: readonly DimensionColumn<V>[] | undefined): Map<string, V> {
  return new Map((columns ?? []).map((column) => [keyOf(column.dimension), column.value]));
}

/**
 * One row per branch of this month (the last of `months`), then "Unassigned" last; an
 * archived branch without movement in either month, and an unassigned row with nothing
 * in it, are left out. Cash is the money accounts' balances by branch, when given.
 */
export function branchTable(
  months: readonly MonthByBranch[],
  opts: { balances?: readonly BalanceByBranch[]; moneyAccounts?: ReadonlySet<string>; receivables?: ReceivablesByBranch } = {},
): BranchTable {
  const current = months.at(-1);
  if (!current) return { rows: [], mostUnassigned: false };
  const previous = byKey(months.length > 1 ? months.at(-2)!.columns : []);
  const cash = new Map<string, number>();
  if (opts.balances && opts.moneyAccounts) {
    for (const balance of opts.balances) {
      if (!opts.moneyAccounts.has(balance.accountId)) continue;
      for (const column of balance.columns) cash.set(keyOf(column.dimension), (cash.get(keyOf(column.dimension)) ?? 0) + column.value);
    }
  }
  const owed = byKey(opts.receivables?.byDimension);
  const rows: BranchRow[] = [];
  let unassigned: BranchRow | null = null;
  for (const column of current.columns) {
    const key = keyOf(column.dimension);
    const last = previous.get(key);
    const profit = column.value.income - column.value.expenses;
    const lastProfit = last ? last.income - last.expenses : 0;
    const row: BranchRow = {
      id: column.dimension?.id ?? null,
      name: column.dimension?.name ?? UNASSIGNED,
      moneyIn: column.value.moneyIn,
      moneyOut: column.value.moneyOut,
      profit,
      change: lastProfit === 0 ? null : Math.round(((profit - lastProfit) / Math.abs(lastProfit)) * 100),
      ...(opts.balances && opts.moneyAccounts ? { cash: cash.get(key) ?? 0 } : {}),
      ...(opts.receivables ? { owed: owed.get(key)?.outstanding ?? 0 } : {}),
    };
    const active = moved(column.value) || moved(last);
    if (column.dimension === null) {
      if (active || !!row.cash || !!row.owed) unassigned = row;
    } else if (active || !column.dimension.archived) {
      rows.push(row);
    }
  }
  if (unassigned) rows.push(unassigned);
  return { rows, mostUnassigned: !!unassigned && unassigned.moneyIn * 2 > current.moneyIn && current.moneyIn > 0 };
}
