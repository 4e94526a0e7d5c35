// The reads behind a month's VAT files, shared by the iTax files view and the tax
// screen's VAT working, so the working claims the input VAT the purchases file claims.
import type { QueryClient } from "@tanstack/react-query";
import { db } from "@/engine/client";
import { core, type DateRange } from "@/wasm/core";
import type { BookContact, BookCreditNote, BookInvoice, EntryVat, LedgerEntry, PurchaseEvidence } from "./book-data";
import { packBuilders } from "./builders";
import type { VatLeftOut } from "@/wasm/tax";
import { vatPurchases, type VatBook } from "./vat-files";

/** The working whose input VAT is what Section F claims. */
export const SECTION_F_WORKING = "ke.vat";

// Keys sit in the query families a change to the book marks stale.
export const monthEntriesQuery = (period: DateRange) => ({
  queryKey: ["db", "entries", period.from, period.to],
  queryFn: async () => (await db.listEntries({ from: period.from, to: period.to })) as LedgerEntry[],
});

export const evidenceQuery = { queryKey: ["db", "evidence"], queryFn: async () => ((await db.listPurchaseEvidence()) ?? []) as PurchaseEvidence[] };

/** In the order of the members of `VatBook` that `vatBookOf` reads them into. */
export const vatBookQueries = (period: DateRange) =>
  [
    { queryKey: ["db", "vat", "entryVat", period.from, period.to], queryFn: async () => (await db.entryVat({ from: period.from, to: period.to })) as EntryVat[] },
    monthEntriesQuery(period),
    { queryKey: ["db", "contacts", "all"], queryFn: async () => (await db.listContacts({})) as BookContact[] },
    { queryKey: ["db", "invoices", "all"], queryFn: async () => (await db.listInvoices(null)) as BookInvoice[] },
    { queryKey: ["db", "invoices", "creditNotes"], queryFn: async () => (await db.listCreditNotes()) as BookCreditNote[] },
    evidenceQuery,
  ] as const;

/** The book of the reads' answers; undefined while any is missing. */
export function vatBookOf(answers: readonly unknown[]): VatBook | undefined {
  if (answers.some((answer) => answer === undefined)) return undefined;
  const [vat, entries, contacts, invoices, creditNotes, evidence] = answers as [
    EntryVat[],
    LedgerEntry[],
    BookContact[],
    BookInvoice[],
    BookCreditNote[],
    PurchaseEvidence[],
  ];
  return { vat, entries, contacts, invoices, creditNotes, evidence };
}

/** The purchases the engine leaves out of the returns up to the day, by the rule the files follow. */
export const inputVatLeftOutQuery = (to: string) => ({
  queryKey: ["db", "vat", "inputVatLeftOut", to],
  queryFn: async () => ((await db.inputVatLeftOut(to)) ?? []) as VatLeftOut[],
});

/**
 * The purchases that Section F leaves out for want of eTIMS evidence: the period's as its own file leaves
 * them out, and before them the earlier months', whose credit brought forward counts only what their
 * returns claimed.
 */
export async function readInputVatLeftOut(client: QueryClient, period: DateRange): Promise<VatLeftOut[]> {
  const answers = await Promise.all(vatBookQueries(period).map((query) => client.fetchQuery(query as never)));
  const own = vatPurchases(vatBookOf(answers)!, packBuilders.purchaseEvidenceCheck).leftOut.purchases;
  if (!period.from) return own;
  const earlier = await client.fetchQuery(inputVatLeftOutQuery(core.addDays(period.from, -1)));
  return [...earlier, ...own];
}
