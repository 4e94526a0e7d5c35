// The plain-language statements: the core builds profit and loss and the balance sheet
// from the chart and the engine's balances, and this file names their sections in the
// owner's words, orders the rows and lays them out for the split table and the files.
import { friendlyName } from "@/books";
import type { ExportColumn, ExportDocument, ExportRow, ReportSection, SplitColumn } from "@/kit";
import { balanceMap, reportChart, type SignedBalance } from "@/books/reports/trial-balance";
import { core, type BalanceSheet, type ProfitAndLoss, type ReportAccountInput, type ReportRow } from "@/wasm/core";

export const EARNINGS_ID = "__earnings__";
export const EARNINGS_LABEL = "Profit kept in the business";

export interface StatementRow {
  accountId: string;
  name: string;
  amount: number;
}

export type SectionKey = "income" | "costs" | "owns" | "owes" | "stake";

export interface StatementSection {
  key: SectionKey;
  title: string;
  totalLabel: string;
  rows: StatementRow[];
  total: number;
}

export interface PlainProfit {
  income: StatementSection;
  costs: StatementSection;
  profit: number;
}

export interface PlainWorth {
  owns: StatementSection;
  owes: StatementSection;
  stake: StatementSection;
  netWorth: number;
  balanced: boolean;
}

const TITLES: Record<SectionKey, [string, string]> = {
  income: ["Money you earned", "Total earned"],
  costs: ["Money you spent on the business", "Total spent"],
  owns: ["What the business owns", "Total owned"],
  owes: ["What the business owes", "Total owed"],
  stake: ["Your share (owner's money and profit kept)", "Total owner's share"],
};

/** An account's name as the owner reads it; the year's result has a name of its own. */
export function rowName(row: Pick<ReportRow, "accountId" | "name">): string {
  return row.accountId === EARNINGS_ID ? EARNINGS_LABEL : friendlyName(row.name);
}

/** Largest amount first; equal amounts keep the core's code order. */
export function plainRows(rows: readonly ReportRow[]): StatementRow[] {
  return rows
    .map((row) => ({ accountId: row.accountId, name: rowName(row), amount: row.amount }))
    .sort((a, b) => b.amount - a.amount);
}

function section(key: SectionKey, rows: readonly ReportRow[], total: number): StatementSection {
  const [title, totalLabel] = TITLES[key];
  return { key, title, totalLabel, rows: plainRows(rows), total };
}

export function profitFromReport(report: ProfitAndLoss): PlainProfit {
  return {
    income: section("income", report.income, report.totalIncome),
    costs: section("costs", report.expenses, report.totalExpenses),
    profit: report.netProfit,
  };
}

export function worthFromReport(report: BalanceSheet): PlainWorth {
  return {
    owns: section("owns", report.assets, report.totalAssets),
    owes: section("owes", report.liabilities, report.totalLiabilities),
    stake: section("stake", report.equity, report.totalEquity),
    netWorth: report.totalAssets - report.totalLiabilities,
    balanced: report.balanced,
  };
}

export function plainProfitAndLoss(accounts: readonly ReportAccountInput[], balances: readonly SignedBalance[]): PlainProfit {
  return profitFromReport(core.profitAndLossFromBalances(reportChart(accounts), balanceMap(balances)));
}

export function plainBalanceSheet(accounts: readonly ReportAccountInput[], balances: readonly SignedBalance[]): PlainWorth {
  return worthFromReport(core.balanceSheetFromBalances(reportChart(accounts), balanceMap(balances)));
}

// ---- split tables ----

function splitSection<T>(key: SectionKey, rows: (report: T) => ReportRow[], total: (report: T) => number): ReportSection<T> {
  const [title, totalLabel] = TITLES[key];
  return { title, totalLabel, rows: (report) => plainRows(rows(report)).map((row) => ({ ...row, code: "" })), total };
}

export const PROFIT_SPLIT_SECTIONS: ReportSection<ProfitAndLoss>[] = [
  splitSection("income", (r) => r.income, (r) => r.totalIncome),
  splitSection("costs", (r) => r.expenses, (r) => r.totalExpenses),
];

export const WORTH_SPLIT_SECTIONS: ReportSection<BalanceSheet>[] = [
  splitSection("owns", (r) => r.assets, (r) => r.totalAssets),
  splitSection("owes", (r) => r.liabilities, (r) => r.totalLiabilities),
  splitSection("stake", (r) => r.equity, (r) => r.totalEquity),
];


// ---- export documents ----

export interface DocumentHead {
  kind: string;
  title: string;
  subtitle?: string;
  from?: string;
  to: string;
  filters?: string;
}

function head(doc: DocumentHead): Omit<ExportDocument, "tables"> {
  return {
    kind: doc.kind,
    title: doc.title,
    ...(doc.subtitle ? { subtitle: doc.subtitle } : {}),
    ...(doc.from ? { from: doc.from } : {}),
    to: doc.to,
    ...(doc.filters ? { filters: doc.filters } : {}),
  };
}

const SPACER: ExportRow = { cells: [] };

// A statement's one table: "Item" and then its money columns.
function itemDocument(doc: DocumentHead, amounts: readonly ExportColumn[], rows: ExportRow[]): ExportDocument {
  return { ...head(doc), tables: [{ title: doc.title, columns: [{ label: "Item", kind: "text", weight: 3 }, ...amounts], rows }] };
}

/** One "Item" and "Amount" table: per section its heading, rows, total and a gap, then the result. */
export function statementDocument(doc: DocumentHead, sections: readonly StatementSection[], result: { label: string; amount: number }): ExportDocument {
  const rows: ExportRow[] = [];
  for (const part of sections) {
    rows.push({ cells: [part.title, null], style: "heading" });
    for (const row of part.rows) rows.push({ cells: [row.name, row.amount] });
    rows.push({ cells: [part.totalLabel, part.total], style: "total" }, SPACER);
  }
  rows.push({ cells: [result.label, result.amount], style: "total" });
  return itemDocument(doc, [{ label: "Amount", kind: "money", weight: 1 }], rows);
}

export interface SplitLayout {
  columns: SplitColumn[];
  groups: { title: string; totalLabel?: string; rows: { name: string; cells: Record<string, number | null>; total: number }[]; totals: Record<string, number | null>; total: number }[];
  result?: { label: string; cells: Record<string, number | null>; total: number };
}

/** "Item", one money column per dimension column and "Total"; the groups as in the statement. */
export function splitDocument(doc: DocumentHead, split: SplitLayout): ExportDocument {
  const cellsOf = (cells: Record<string, number | null>) => split.columns.map((column) => cells[column.key] ?? null);
  const rows: ExportRow[] = [];
  for (const group of split.groups) {
    rows.push({ cells: [group.title], style: "heading" });
    for (const row of group.rows) rows.push({ cells: [row.name, ...cellsOf(row.cells), row.total] });
    rows.push({ cells: [group.totalLabel ?? `Total ${group.title.toLowerCase()}`, ...cellsOf(group.totals), group.total], style: "total" }, SPACER);
  }
  if (split.result) rows.push({ cells: [split.result.label, ...cellsOf(split.result.cells), split.result.total], style: "total" });
  return itemDocument(
    doc,
    [...split.columns.map((column) => ({ label: column.label, kind: "money" as const, weight: 1 })), { label: "Total", kind: "money", weight: 1 }],
    rows,
  );
}

export const PROFIT_TITLE = "Profit & loss — did I make money?";
export const WORTH_TITLE = "What I own & owe";
export const WORTH_RESULT = "What the business is worth";

export const profitLabel = (profit: number) => (profit < 0 ? "Loss" : "Profit");

export function profitDocument(profit: PlainProfit, head: { from?: string; to: string; subtitle: string; filters?: string }): ExportDocument {
  return statementDocument({ kind: "report.profitAndLoss", title: PROFIT_TITLE, ...head }, [profit.income, profit.costs], {
    label: profitLabel(profit.profit),
    amount: profit.profit,
  });
}

export function worthDocument(worth: PlainWorth, head: { to: string; longDate: string; filters?: string }): ExportDocument {
  return statementDocument(
    { kind: "report.balanceSheet", title: WORTH_TITLE, subtitle: `As at ${head.longDate}`, to: head.to, ...(head.filters ? { filters: head.filters } : {}) },
    [worth.owns, worth.owes, worth.stake],
    { label: WORTH_RESULT, amount: worth.netWorth },
  );
}
