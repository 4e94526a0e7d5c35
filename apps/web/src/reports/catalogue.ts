// The report files the assistant may ask for by name, built from the same reads and
// documents as the screen. Reports whose reads the engine does not serve yet have no
// entry until they do.
import { buildTrialBalance, trialBalanceDocument } from "@/books/reports/trial-balance";
import type { DbClient } from "@/engine/client";
import type { ExportDocument } from "@/kit";
import { agedPayablesDoc, agedReceivablesDoc } from "@/books/reports/aged";
import { breakdownDocument, purchasesByItem, purchasesBySupplier, salesByCustomer, salesByItem, type BreakdownView } from "./breakdown";
import { monthByMonthDoc } from "./months";
import { monthsInPeriod } from "./periods";
import { readAccounts, readBalances, readMonthly, readPayables, readPurchases, readReceivables, readSales } from "./reads";
import { plainBalanceSheet, plainProfitAndLoss, profitDocument, worthDocument } from "./statements";

export { agedPayablesDoc, agedReceivablesDoc };

export const AI_EXPORTS = {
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
} as const;

export type AiExportId = keyof typeof AI_EXPORTS;

export function isAiExport(id: unknown): id is AiExportId {
  return typeof id === "string" && Object.hasOwn(AI_EXPORTS, id);
}

type Client = Pick<DbClient, string>;
type FormatDate = (date: string) => string;

/** The trial balance at a date, as its screen exports it. */
export async function trialBalanceDoc(client: Client, to: string, formatDate: FormatDate, filters = ""): Promise<ExportDocument> {
  const [accounts, balances] = await Promise.all([readAccounts(client), readBalances(client, { to })]);
  return trialBalanceDocument(buildTrialBalance(accounts, balances), { to, longDate: formatDate(to), filters });
}

const BREAKDOWNS: Partial<Record<AiExportId, BreakdownView>> = {
  sales_by_customer: "sales-customer",
  sales_by_item: "sales-item",
  purchases_by_supplier: "purchases-supplier",
  purchases_by_item: "purchases-item",
};

/** The named report over the period (the whole book up to `to` without a start) as an export document. */
export async function buildExport(client: Client, id: AiExportId, period: { from?: string; to: string }, formatDate: FormatDate, today = period.to): Promise<ExportDocument> {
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
