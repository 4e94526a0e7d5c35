// The report files the assistant may ask for by name, built from the same reads and
// documents as the screen; the lists of other screens join them in the app's
// catalogue of exports.
import { buildTrialBalance, trialBalanceDocument } from "@/books/reports/trial-balance";
import type { DbClient } from "@/engine/client";
import { oneTableDocument, type ExportDocument } from "@/kit";
import { agedPayablesDoc, agedReceivablesDoc } from "@/books/reports/aged";
import { breakdownDocument, purchasesByItem, purchasesBySupplier, salesByCustomer, salesByItem, type BreakdownView } from "./breakdown";
import { monthByMonthDoc } from "./months";
import { monthsInPeriod } from "./periods";
import { readAccounts, readBalances, readMonthly, readPayables, readPurchases, readReceivables, readSales } from "./reads";
import { plainBalanceSheet, plainProfitAndLoss, profitDocument, worthDocument } from "./statements";

export { agedPayablesDoc, agedReceivablesDoc };

export const REPORT_EXPORTS = {
  profit_and_loss: "report.profitAndLoss",
  balance_sheet: "report.balanceSheet",
  trial_balance: "report.trialBalance",
  month_by_month: "report.monthByMonth",
  who_owes_you: "report.agedReceivables",
  who_you_owe: "report.agedPayables",
  sales_by_customer: "report.salesByCustomer",
  sales_by_item: "report.salesByItem",
  purchases_by_supplier: "report.purchasesBySupplier",
  purchases_by_item: "report.purchasesByItem",
  payroll_register: "report.payrollRegister",
} as const;

export type ReportExportId = keyof typeof REPORT_EXPORTS;

export function isReportExport(id: unknown): id is ReportExportId {
  return typeof id === "string" && Object.hasOwn(REPORT_EXPORTS, id);
}

export const NO_PAYROLL_RUN = "No payroll was run in that period.";

/** What the register reads of a payroll run. */
export interface RegisterRun {
  status: string;
  payDate: string;
  label: string;
  reversalEntryId: string | null;
  lines: unknown[];
  totals: { gross: number; paye: number; nssf: number; shif: number; housing: number; net: number };
}

/** The payroll runs paid in the period, one row each with its totals; a reversed run is out of the books. */
export function payrollRegisterDoc(runs: readonly RegisterRun[], period: { from: string; to: string; subtitle: string }): ExportDocument {
  const paid = runs
    .filter((run) => run.status !== "draft" && !run.reversalEntryId && run.payDate >= period.from && run.payDate <= period.to)
    .sort((a, b) => a.payDate.localeCompare(b.payDate) || a.label.localeCompare(b.label));
  if (paid.length === 0) throw new Error(NO_PAYROLL_RUN);
  const figures = ({ totals }: RegisterRun) => [totals.gross, totals.paye, totals.nssf, totals.shif, totals.housing, totals.net];
  const totals = paid.reduce((sum, run) => figures(run).map((value, at) => sum[at]! + value), [0, 0, 0, 0, 0, 0]);
  const employees = paid.reduce((sum, run) => sum + run.lines.length, 0);
  return oneTableDocument(
    { kind: "report.payrollRegister", title: "Payroll register", subtitle: period.subtitle, from: period.from, to: period.to },
    [
      { label: "Pay date", kind: "date" },
      { label: "Run", kind: "text", weight: 2 },
      { label: "Employees", kind: "number" },
      { label: "Gross pay", kind: "money" },
      { label: "PAYE", kind: "money" },
      { label: "NSSF", kind: "money" },
      { label: "SHIF", kind: "money" },
      { label: "Housing levy", kind: "money" },
      { label: "Net pay", kind: "money" },
    ],
    [...paid.map((run) => ({ cells: [run.payDate, run.label, run.lines.length, ...figures(run)] })), { cells: ["Total", "", employees, ...totals], style: "total" }],
  );
}

type Client = Pick<DbClient, string>;
type FormatDate = (date: string) => string;

/** The trial balance at a date, as its screen exports it. */
export async function trialBalanceDoc(client: Client, to: string, formatDate: FormatDate, filters = ""): Promise<ExportDocument> {
  const [accounts, balances] = await Promise.all([readAccounts(client), readBalances(client, { to })]);
  return trialBalanceDocument(buildTrialBalance(accounts, balances), { to, longDate: formatDate(to), filters });
}

const BREAKDOWNS: Partial<Record<ReportExportId, BreakdownView>> = {
  sales_by_customer: "sales-customer",
  sales_by_item: "sales-item",
  purchases_by_supplier: "purchases-supplier",
  purchases_by_item: "purchases-item",
};

/** The named report over the period (the whole book up to `to` without a start) as an export document. */
export async function buildReportExport(client: Client, id: ReportExportId, period: { from?: string; to: string }, formatDate: FormatDate, today = period.to): Promise<ExportDocument> {
  const { to } = period;
  const from = period.from ?? "0100-01-01";
  const subtitle = period.from ? `${formatDate(from)} – ${formatDate(to)}` : `As at ${formatDate(to)}`;
  switch (id) {
    case "profit_and_loss": {
      const [accounts, balances] = await Promise.all([readAccounts(client), readBalances(client, period)]);
      return profitDocument(plainProfitAndLoss(accounts, balances), { from: period.from, to, subtitle });
    }
    case "balance_sheet": {
      const [accounts, balances] = await Promise.all([readAccounts(client), readBalances(client, { to })]);
      return worthDocument(plainBalanceSheet(accounts, balances), { to, longDate: formatDate(to) });
    }
    case "trial_balance":
      return trialBalanceDoc(client, to, formatDate);
    case "month_by_month":
      return monthByMonthDoc(await readMonthly(client, monthsInPeriod(from, to), to), { from, to, subtitle });
    case "who_owes_you":
      return agedReceivablesDoc(await readReceivables(client, to), { asAt: to, longDate: formatDate(to) });
    case "who_you_owe":
      return agedPayablesDoc(await readPayables(client, to), { asAt: to, longDate: formatDate(to) });
    case "payroll_register":
      return payrollRegisterDoc(((await client.payrollRuns!()) ?? []) as RegisterRun[], { from, to, subtitle });
    default: {
      const view = BREAKDOWNS[id]!;
      const span = { from, to };
      if (view.startsWith("sales")) {
        const { invoices, notes } = await readSales(client, span, today);
        const rows = view === "sales-item" ? salesByItem(invoices, notes, span) : salesByCustomer(invoices, notes, span);
        return breakdownDocument(view, rows, { from, to, subtitle });
      }
      const { bills, suppliers } = await readPurchases(client, span);
      const rows = view === "purchases-item" ? purchasesByItem(bills, span) : purchasesBySupplier(bills, suppliers, span);
      return breakdownDocument(view, rows, { from, to, subtitle });
    }
  }
}
