// A report split into one column per branch, department or project, laid out for the
// split table: which columns show, each account's amount per column, group totals and
// the trial balance's debit and credit pairs.
import { UNASSIGNED_KEY, type Dimension } from "./dimensions";

/** One split column as the engine answers it: its dimension (null: unassigned) and the report over it. */
export interface DimensionColumn<T> {
  dimension: Dimension | null;
  value: T;
}

export interface DimensionReport<T> {
  total: T;
  columns: DimensionColumn<T>[];
}

export interface SplitColumn {
  key: string;
  label: string;
  unassigned: boolean;
}

/** An account line of a report; other members are ignored. */
export interface SplitAccountRow {
  accountId: string;
  code: string;
  name: string;
  amount: number;
}

export type Cells = Record<string, number | null>;

export interface SplitRow {
  accountId: string;
  code: string;
  name: string;
  cells: Cells;
  total: number;
}

export interface SplitGroup {
  title: string;
  /** The total row's label; "Total <title>" when not given. */
  totalLabel?: string;
  rows: SplitRow[];
  totals: Cells;
  total: number;
}

const columnKey = (column: DimensionColumn<unknown>) => column.dimension?.id ?? UNASSIGNED_KEY;

/**
 * The columns in the report's order. A column whose values are all empty is hidden when it
 * is the unassigned one or its dimension is archived; an active dimension keeps its column.
 */
export function splitColumns<T>(report: DimensionReport<T>, isEmpty: (value: T) => boolean): SplitColumn[] {
  return report.columns
    .filter((column) => !(isEmpty(column.value) && (column.dimension === null || column.dimension.archived)))
    .map((column) => ({
      key: columnKey(column),
      label: column.dimension?.name ?? "Unassigned",
      unassigned: column.dimension === null,
    }));
}

export interface ReportSection<T> {
  title: string;
  totalLabel?: string;
  rows: (report: T) => SplitAccountRow[];
  total: (report: T) => number;
}

/** Grouped reports (profit and loss style): per section, the total's accounts with their amount in each column. */
export function buildGroupedSplit<T>(report: DimensionReport<T>, sections: ReportSection<T>[]): { columns: SplitColumn[]; groups: SplitGroup[] } {
  const isEmpty = (value: T) => sections.every((section) => section.rows(value).every((row) => row.amount === 0));
  const columns = splitColumns(report, isEmpty);
  const byKey = new Map(report.columns.map((column) => [columnKey(column), column.value]));
  const groups = sections.map((section) => {
    const perColumn = columns.map((column) => {
      const value = byKey.get(column.key);
      const rows = value === undefined ? [] : section.rows(value);
      return {
        key: column.key,
        amounts: new Map(rows.map((row) => [row.accountId, row.amount])),
        total: value === undefined ? 0 : section.total(value),
      };
    });
    const rows = section.rows(report.total).map((row) => ({
      accountId: row.accountId,
      code: row.code,
      name: row.name,
      total: row.amount,
      cells: Object.fromEntries(perColumn.map((column) => [column.key, column.amounts.get(row.accountId) ?? null])),
    }));
    return {
      title: section.title,
      ...(section.totalLabel ? { totalLabel: section.totalLabel } : {}),
      rows,
      totals: Object.fromEntries(perColumn.map((column) => [column.key, column.total])),
      total: section.total(report.total),
    };
  });
  return { columns, groups };
}

export interface SplitResultRow {
  label: string;
  cells: Cells;
  total: number;
}

/** A result line at the foot (net profit, say), per column and overall. */
export function buildResultRow<T>(report: DimensionReport<T>, columns: SplitColumn[], label: string, pick: (value: T) => number): SplitResultRow {
  const byKey = new Map(report.columns.map((column) => [columnKey(column), column.value]));
  return {
    label,
    total: pick(report.total),
    cells: Object.fromEntries(columns.map((column) => [column.key, byKey.has(column.key) ? pick(byKey.get(column.key)!) : null])),
  };
}

export interface TrialBalanceLike {
  rows: { accountId: string; code: string; name: string; debit: number; credit: number }[];
  totalDebit: number;
  totalCredit: number;
}

export interface DebitCredit {
  debit: number;
  credit: number;
}

export interface TrialBalanceSplit {
  columns: SplitColumn[];
  rows: { accountId: string; code: string; name: string; total: DebitCredit; cells: Record<string, DebitCredit | null> }[];
  totals: Record<string, DebitCredit>;
  total: DebitCredit;
}

/** The trial balance with a debit and credit pair per column; a pair of zeros is no figure. */
export function buildTrialBalanceSplit(report: DimensionReport<TrialBalanceLike>): TrialBalanceSplit {
  const columns = splitColumns(report, (value) => value.totalDebit === 0 && value.totalCredit === 0);
  const byKey = new Map(report.columns.map((column) => [columnKey(column), column.value]));
  const rows = report.total.rows.map((row) => ({
    accountId: row.accountId,
    code: row.code,
    name: row.name,
    total: { debit: row.debit, credit: row.credit },
    cells: Object.fromEntries(
      columns.map((column) => {
        const found = byKey.get(column.key)?.rows.find((entry) => entry.accountId === row.accountId);
        return [column.key, found && (found.debit !== 0 || found.credit !== 0) ? { debit: found.debit, credit: found.credit } : null];
      }),
    ),
  }));
  const totals = Object.fromEntries(
    columns.map((column) => {
      const value = byKey.get(column.key);
      return [column.key, { debit: value?.totalDebit ?? 0, credit: value?.totalCredit ?? 0 }];
    }),
  );
  return { columns, rows, totals, total: { debit: report.total.totalDebit, credit: report.total.totalCredit } };
}
