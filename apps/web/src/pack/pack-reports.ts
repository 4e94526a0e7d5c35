// The accountant pack's reports as export documents (one table each, for its own PDF
// and its own sheet) and the general ledger sheet. Statements come from the core's
// builders over the engine's balances, the ageing's rows and totals from the reports' tables.
import { guardFormula, majorUnits, sheetRow, type Currency, type ExportColumn, type ExportDocument, type ExportRow } from "@/kit";
import { MAX_SHEET_ROWS, TOO_MANY_ROWS } from "@/kit/export/run-export";
import type { Sheet, SheetCell } from "@/kit/export/xlsx";
import { core, type ReportRow } from "@/wasm/core";
import { agedTable, receivablesTable, supplierRows, type AgedPayables, type AgedReceivables, type AgedTable } from "@/books/reports/aged";
import { balanceMap, buildTrialBalance, reportChart, type ChartAccount, type SignedBalance } from "@/books/reports/trial-balance";

export const PACK_KIND = "pack.accountant";
export const TRIAL_BALANCE_UNBALANCED = "The trial balance does not balance. Run Accountant tools → Verify books.";

export interface LedgerLine {
  accountId: string;
  amount: number;
  memo?: string | null;
}

export interface LedgerEntry {
  id: string;
  seq: number;
  date: string;
  memo: string;
  lines: LedgerLine[];
}

/** One report of the pack: its file name inside the zip and its document. */
export interface PackReport {
  file: string;
  doc: ExportDocument;
}

const numericOrder = new Intl.Collator("en", { numeric: true }).compare;
// The earnings line of the balance sheet has the code "~", which is no account's code.
const EARNINGS_CODE = "~";

// Codes by number ("900" before "1000"); the earnings line stays last, where the core puts it.
function sortedByCode<Row extends { code: string }>(rows: readonly Row[]): Row[] {
  const rank = (code: string) => (code === EARNINGS_CODE ? 1 : 0);
  return [...rows].sort((a, b) => rank(a.code) - rank(b.code) || numericOrder(a.code, b.code));
}

export function report(file: string, title: string, subtitle: string, columns: ExportColumn[], rows: ExportRow[]): PackReport {
  return { file, doc: { kind: PACK_KIND, title, subtitle, tables: [{ title, subtitle, columns, rows }] } };
}

export const SPACER: ExportRow = { cells: [] };
const heading = (text: string): ExportRow => ({ cells: [text], style: "heading" });
const total = (cells: ExportRow["cells"]): ExportRow => ({ cells, style: "total" });

export function trialBalanceReport(accounts: readonly ChartAccount[], closing: readonly SignedBalance[], asAt: string): PackReport {
  const trial = buildTrialBalance(accounts, closing);
  const rows: ExportRow[] = sortedByCode(trial.rows).map((row) => ({ cells: [row.code, row.name, row.debit || null, row.credit || null] }));
  rows.push(total(["Totals", null, trial.totalDebit, trial.totalCredit]));
  if (!trial.balanced) rows.push({ cells: [TRIAL_BALANCE_UNBALANCED], style: "note" });
  return report(
    "1-trial-balance.pdf",
    "Trial balance",
    `As at ${asAt}`,
    [
      { label: "Code", kind: "text", weight: 0.12 },
      { label: "Account", kind: "text", weight: 0.48 },
      { label: "Debit", kind: "money", weight: 0.2 },
      { label: "Credit", kind: "money", weight: 0.2 },
    ],
    rows,
  );
}

const STATEMENT_COLUMNS: ExportColumn[] = [
  { label: "Code", kind: "text", weight: 0.15 },
  { label: "Account", kind: "text", weight: 0.6 },
  { label: "Amount", kind: "money", weight: 0.25 },
];

const statementRows = (rows: readonly ReportRow[]): ExportRow[] =>
  sortedByCode(rows).map((row) => ({ cells: [row.code === EARNINGS_CODE ? null : row.code, row.name, row.amount] }));

export function profitAndLossReport(accounts: readonly ChartAccount[], period: readonly SignedBalance[], periodLabel: string): PackReport {
  const pnl = core.profitAndLossFromBalances(reportChart(accounts), balanceMap(period));
  return report("2-profit-and-loss.pdf", "Profit and loss", periodLabel, STATEMENT_COLUMNS, [
    heading("Income"),
    ...statementRows(pnl.income),
    total([null, "Total income", pnl.totalIncome]),
    SPACER,
    heading("Expenses"),
    ...statementRows(pnl.expenses),
    total([null, "Total expenses", pnl.totalExpenses]),
    SPACER,
    total([null, "Net profit", pnl.netProfit]),
  ]);
}

export function balanceSheetReport(accounts: readonly ChartAccount[], closing: readonly SignedBalance[], asAt: string): PackReport {
  const sheet = core.balanceSheetFromBalances(reportChart(accounts), balanceMap(closing));
  const part = (name: string, rows: ReportRow[], sum: number): ExportRow[] => [
    heading(name),
    ...statementRows(rows),
    total([null, `Total ${name.toLowerCase()}`, sum]),
    SPACER,
  ];
  return report("3-balance-sheet.pdf", "Balance sheet", `As at ${asAt}`, STATEMENT_COLUMNS, [
    ...part("Assets", sheet.assets, sheet.totalAssets),
    ...part("Liabilities", sheet.liabilities, sheet.totalLiabilities),
    ...part("Equity", sheet.equity, sheet.totalEquity),
  ]);
}

const AGE_LABELS = ["Not yet due", "1–30 days", "31–60 days", "61–90 days", "Over 90 days", "Total"];

function ageColumns(party: string): ExportColumn[] {
  return [{ label: party, kind: "text", weight: 0.28 }, ...AGE_LABELS.map((label): ExportColumn => ({ label, kind: "money", weight: 0.12 }))];
}

// The pack lists every supplier the ageing answers, one holding only a credit too, and
// its last total is the engine's own outstanding figure.
function ageReport(file: string, title: string, party: string, asAt: string, aged: AgedTable, outstanding: number): PackReport {
  if (!aged.totals.every(Number.isSafeInteger)) throw new RangeError("The ageing totals are too large to add up.");
  return report(file, title, `As at ${asAt}`, ageColumns(party), [
    ...aged.rows.map((row) => ({ cells: [row.name, ...row.buckets, row.total] })),
    total(["Totals", ...aged.totals, outstanding]),
  ]);
}

export function agedReceivablesReport(aged: AgedReceivables, asAt: string): PackReport {
  return ageReport("5-aged-receivables.pdf", "Aged receivables", "Customer", asAt, receivablesTable(aged), aged.outstanding);
}

export function agedPayablesReport(aged: AgedPayables, asAt: string): PackReport {
  return ageReport("6-aged-payables.pdf", "Aged payables", "Supplier", asAt, agedTable(supplierRows(aged)), aged.outstanding);
}

function checkRows(sheet: Sheet): Sheet {
  if (sheet.rows.length > MAX_SHEET_ROWS) throw new Error(TOO_MANY_ROWS);
  return sheet;
}

/** A report's sheet: title, subtitle, an empty row, the column labels, then its rows. */
export function reportSheet(doc: ExportDocument, currency: Currency): Sheet {
  const table = doc.tables[0]!;
  const rows: SheetCell[][] = [[guardFormula(doc.title)], [guardFormula(doc.subtitle ?? "")], [], table.columns.map((column) => column.label)];
  const boldRows = new Set<number>([0, 3]);
  for (const row of table.rows) {
    if (row.style === "heading" || row.style === "total") boldRows.add(rows.length);
    rows.push(sheetRow(row, table.columns, currency));
  }
  return checkRows({ name: doc.title, rows, boldRows });
}

export const LEDGER_TITLE = "General ledger";
const LEDGER_LABELS = ["Date", "Entry", "Details", "Code", "Account", "Debit", "Credit"];
// Title, period, empty row, column labels, and the totals under the lines.
const LEDGER_FRAME_ROWS = 5;

function ledgerOrder(a: LedgerEntry, b: LedgerEntry): number {
  if (a.date !== b.date) return a.date < b.date ? -1 : 1;
  return a.seq - b.seq;
}

/** The general ledger sheet of the entries dated in the period, with the count of its data rows. */
export function generalLedgerSheet(
  entries: readonly LedgerEntry[],
  accounts: readonly ChartAccount[],
  periodLabel: string,
  currency: Currency,
): { sheet: Sheet; dataRows: number } {
  const lineCount = entries.reduce((sum, entry) => sum + entry.lines.length, 0);
  // Refused before a row is made: a year of a busy book would otherwise be built in vain.
  if (lineCount + LEDGER_FRAME_ROWS > MAX_SHEET_ROWS) throw new Error(TOO_MANY_ROWS);
  const byId = new Map(accounts.map((account) => [account.id, account]));
  const rows: SheetCell[][] = [[LEDGER_TITLE], [guardFormula(periodLabel)], [], LEDGER_LABELS];
  let debit = 0;
  let credit = 0;
  for (const entry of [...entries].sort(ledgerOrder)) {
    for (const line of entry.lines) {
      const account = byId.get(line.accountId);
      const details = line.memo ? line.memo : entry.memo;
      if (line.amount > 0) debit += line.amount;
      else credit -= line.amount;
      rows.push([
        entry.date,
        entry.seq,
        guardFormula(details),
        guardFormula(account?.code ?? ""),
        guardFormula(account?.name ?? line.accountId),
        line.amount > 0 ? majorUnits(line.amount, currency) : null,
        line.amount < 0 ? majorUnits(-line.amount, currency) : null,
      ]);
    }
  }
  if (!Number.isSafeInteger(debit) || !Number.isSafeInteger(credit)) throw new RangeError("The ledger totals are too large to add up.");
  rows.push(["Totals", null, null, null, null, majorUnits(debit, currency), majorUnits(credit, currency)]);
  return { sheet: checkRows({ name: LEDGER_TITLE, rows, boldRows: new Set([0, 3, rows.length - 1]) }), dataRows: lineCount + 1 };
}
