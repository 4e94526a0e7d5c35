// The engine reads of the reports, shared by the screen and the export catalogue so
// both send the same arguments.
import type { DbClient } from "@/engine/client";
import type { DimensionReportOptions } from "@/kit";
import type { ReportAccountInput } from "@/wasm/core";
import type { AgedPayables, AgedReceivables } from "@/books/reports/aged";
import type { Bill, Contact, CreditNote, Invoice, Period } from "./breakdown";
import type { MonthlyTotal } from "./months";
import { withOptions } from "./scope";
import type { SignedBalance } from "@/books/reports/trial-balance";

type Client = Pick<DbClient, string>;

export const readAccounts = (client: Client) => client.listAccounts!() as Promise<(ReportAccountInput & { archived?: boolean })[]>;

export const readBalances = (client: Client, period: { from?: string; to: string }, options?: DimensionReportOptions) =>
  client.balances!(...withOptions(period.from ? { from: period.from, to: period.to } : { to: period.to }, options)) as Promise<SignedBalance[]>;

export const readMonthly = (client: Client, months: number, to: string, options?: DimensionReportOptions) =>
  client.monthlyTotals!(...withOptions({ months, to }, options)) as Promise<MonthlyTotal[]>;

export const readReceivables = (client: Client, asAt: string) => client.agedReceivables!({ asAt }) as Promise<AgedReceivables>;

export const readPayables = (client: Client, asAt: string, dims?: DimensionReportOptions["filter"]) =>
  client.agedPayables!(dims ? { asAt, dims } : { asAt }) as Promise<AgedPayables>;

export interface SalesData {
  invoices: Invoice[];
  notes: CreditNote[];
}

/** The period's invoices and credit notes, with every invoice a credit note of the period credits. */
export async function readSales(client: Client, period: Period, today: string): Promise<SalesData> {
  const [invoices, allNotes] = (await Promise.all([
    client.listInvoices!({ today, from: period.from, to: period.to }),
    client.listCreditNotes!(),
  ])) as [Invoice[], CreditNote[]];
  const notes = allNotes.filter((note) => note.date >= period.from && note.date <= period.to);
  const known = new Set(invoices.map((invoice) => invoice.id));
  const missing = [...new Set(notes.map((note) => note.invoiceId).filter((id) => !known.has(id)))];
  const credited = (await Promise.all(missing.map((id) => client.getInvoice!(id, { today })))) as (Invoice | null)[];
  // Credited invoices issued before the period only lend their lines: their dates keep them out of its sales.
  return { invoices: [...invoices, ...credited.filter((invoice): invoice is Invoice => invoice !== null)], notes };
}

export interface PurchasesData {
  bills: Bill[];
  suppliers: Contact[];
}

export async function readPurchases(client: Client, period: Period): Promise<PurchasesData> {
  const [bills, suppliers] = (await Promise.all([client.listBills!({ from: period.from, to: period.to }), client.listContacts!({ kind: "supplier" })])) as [
    Bill[],
    Contact[],
  ];
  return { bills, suppliers };
}
