// Sales and purchases in a period, by customer or supplier and by item: which documents
// count, a line's amount before VAT as the document forms price it (through the core's
// rate rules), credit notes taken off, and the rows in the order the owner reads them.
import type { ExportDocument } from "@/kit";
import { core } from "@/wasm/core";

export interface SaleLine {
  itemId?: string | null;
  description: string;
  quantity: number | null;
  unitPrice: number;
  taxRateBps: number;
  priceIncludesVat?: boolean | null;
  discount?: number | null;
}

export interface Invoice {
  id: string;
  contactId: string;
  customerName: string;
  issueDate: string;
  status: string;
  subtotal: number;
  tax: number;
  total: number;
  lines: SaleLine[];
}

export interface CreditNoteLine {
  invoiceLine: number;
  itemId?: string | null;
  description: string;
  quantity: number | null;
  unitPrice: number;
  taxRateBps: number;
}

export interface CreditNote {
  invoiceId: string;
  contactId: string;
  customerName: string;
  date: string;
  subtotal: number;
  tax: number;
  total: number;
  lines: CreditNoteLine[];
}

export interface PurchaseLine extends SaleLine {
  vatOverride?: number | null;
}

export interface Bill {
  id: string;
  status: string;
  subtotal: number;
  tax: number;
  total: number;
  input: { contactId: string; issueDate: string; lines: PurchaseLine[] };
}

export interface Contact {
  id: string;
  name: string;
}

export interface Period {
  from: string;
  to: string;
}

export type BreakdownView = "sales-customer" | "sales-item" | "purchases-supplier" | "purchases-item";

export interface PartyRow {
  key: string;
  name: string;
  documents: number;
  net: number;
  tax: number;
  total: number;
}

export interface ItemRow {
  key: string;
  name: string;
  quantity: number;
  amount: number;
}

const inPeriod = (date: string, period: Period) => date >= period.from && date <= period.to;

const SKIPPED_SALES = new Set(["draft", "void"]);
const SKIPPED_BILLS = new Set(["draft", "void", "pending_approval"]);

export const salesDocuments = (invoices: readonly Invoice[], period: Period) =>
  invoices.filter((invoice) => !SKIPPED_SALES.has(invoice.status) && inPeriod(invoice.issueDate, period));

export const purchaseDocuments = (bills: readonly Bill[], period: Period) =>
  bills.filter((bill) => !SKIPPED_BILLS.has(bill.status) && inPeriod(bill.input.issueDate, period));

export const creditNotesIn = (notes: readonly CreditNote[], period: Period) => notes.filter((note) => inPeriod(note.date, period));

const BASIS_POINTS_PER_UNIT = 10_000;

/**
 * A line's amount before VAT: quantity times price, rounded half away from zero, less
 * the discount; an inclusive price has its VAT (or the VAT typed over it) taken out.
 */
export function lineNet(line: SaleLine & { vatOverride?: number | null }): number {
  const quantity = line.quantity ?? 0;
  const gross = core.applyRate(line.unitPrice, Math.round(quantity * BASIS_POINTS_PER_UNIT)) - (line.discount ?? 0);
  if (!line.priceIncludesVat) return gross;
  const vat = line.vatOverride ?? core.inclusiveTax(gross, line.taxRateBps);
  return gross - vat;
}

function byAmountThenName<T extends { name: string }>(amount: (row: T) => number) {
  return (a: T, b: T) => amount(b) - amount(a) || (a.name < b.name ? -1 : a.name > b.name ? 1 : 0);
}

function partyTable(): { add: (key: string, name: string, net: number, tax: number, total: number, counts: boolean) => void; rows: () => PartyRow[] } {
  const rows = new Map<string, PartyRow>();
  return {
    add(key, name, net, tax, total, counts) {
      const row = rows.get(key) ?? { key, name, documents: 0, net: 0, tax: 0, total: 0 };
      row.documents += counts ? 1 : 0;
      row.net += net;
      row.tax += tax;
      row.total += total;
      rows.set(key, row);
    },
    rows: () => [...rows.values()].sort(byAmountThenName((row) => row.total)),
  };
}

/** Sales per customer; a credit note takes its amounts off its customer without counting a document. */
export function salesByCustomer(invoices: readonly Invoice[], notes: readonly CreditNote[], period: Period): PartyRow[] {
  const table = partyTable();
  for (const invoice of salesDocuments(invoices, period)) table.add(invoice.contactId, invoice.customerName, invoice.subtotal, invoice.tax, invoice.total, true);
  for (const note of creditNotesIn(notes, period)) table.add(note.contactId, note.customerName, -note.subtotal, -note.tax, -note.total, false);
  return table.rows();
}

/** Purchases per supplier, named from the supplier contacts. */
export function purchasesBySupplier(bills: readonly Bill[], suppliers: readonly Contact[], period: Period): PartyRow[] {
  const names = new Map(suppliers.map((contact) => [contact.id, contact.name]));
  const table = partyTable();
  for (const bill of purchaseDocuments(bills, period)) {
    table.add(bill.input.contactId, names.get(bill.input.contactId) ?? "", bill.subtotal, bill.tax, bill.total, true);
  }
  return table.rows();
}

/**
 * Items are read from the lines: an item's own id, else the line's description folded.
 * Without the stock items (`null`) every line goes by its description.
 */
function itemTable(itemNames: ReadonlyMap<string, string> | null) {
  const rows = new Map<string, ItemRow>();
  return {
    add(line: { itemId?: string | null; description: string }, quantity: number, amount: number) {
      const description = line.description.trim();
      const itemId = itemNames ? line.itemId : null;
      const key = itemId ? `item:${itemId}` : `text:${description.toLowerCase()}`;
      const name = (itemId && itemNames?.get(itemId)) || description;
      const row = rows.get(key) ?? { key, name, quantity: 0, amount: 0 };
      row.quantity += quantity;
      row.amount += amount;
      rows.set(key, row);
    },
    rows: () =>
      [...rows.values()].filter((row) => row.quantity !== 0 || row.amount !== 0).sort(byAmountThenName((row) => row.amount)),
  };
}

/**
 * Sales per item; a credit note's line counts against the item with the VAT inclusion of
 * the invoice line it credits (`invoices` must hold every credited invoice).
 */
export function salesByItem(
  invoices: readonly Invoice[],
  notes: readonly CreditNote[],
  period: Period,
  itemNames: ReadonlyMap<string, string> | null = null,
): ItemRow[] {
  const table = itemTable(itemNames);
  for (const invoice of salesDocuments(invoices, period)) {
    for (const line of invoice.lines) table.add(line, line.quantity ?? 0, lineNet(line));
  }
  const byId = new Map(invoices.map((invoice) => [invoice.id, invoice]));
  for (const note of creditNotesIn(notes, period)) {
    const credited = byId.get(note.invoiceId);
    for (const line of note.lines) {
      const inclusive = credited?.lines[line.invoiceLine]?.priceIncludesVat ?? false;
      table.add(line, -(line.quantity ?? 0), -lineNet({ ...line, priceIncludesVat: inclusive }));
    }
  }
  return table.rows();
}

export function purchasesByItem(bills: readonly Bill[], period: Period, itemNames: ReadonlyMap<string, string> | null = null): ItemRow[] {
  const table = itemTable(itemNames);
  for (const bill of purchaseDocuments(bills, period)) {
    for (const line of bill.input.lines) table.add(line, line.quantity ?? 0, lineNet(line));
  }
  return table.rows();
}

export const BREAKDOWN_LABELS: Record<BreakdownView, string> = {
  "sales-customer": "Sales by customer",
  "sales-item": "Sales by item",
  "purchases-supplier": "Purchases by supplier",
  "purchases-item": "Purchases by item",
};

export const BREAKDOWN_KINDS: Record<BreakdownView, string> = {
  "sales-customer": "report.salesByCustomer",
  "sales-item": "report.salesByItem",
  "purchases-supplier": "report.purchasesBySupplier",
  "purchases-item": "report.purchasesByItem",
};

const sum = <T,>(rows: readonly T[], pick: (row: T) => number) => rows.reduce((total, row) => total + pick(row), 0);

export function partyTotals(rows: readonly PartyRow[]): Omit<PartyRow, "key" | "name"> {
  return { documents: sum(rows, (r) => r.documents), net: sum(rows, (r) => r.net), tax: sum(rows, (r) => r.tax), total: sum(rows, (r) => r.total) };
}

export function itemTotals(rows: readonly ItemRow[]): Omit<ItemRow, "key" | "name"> {
  return { quantity: sum(rows, (r) => r.quantity), amount: sum(rows, (r) => r.amount) };
}

export function breakdownDocument(
  view: BreakdownView,
  rows: readonly PartyRow[] | readonly ItemRow[],
  head: { from: string; to: string; subtitle: string; filters?: string },
): ExportDocument {
  const title = BREAKDOWN_LABELS[view];
  const base = { kind: BREAKDOWN_KINDS[view], title, subtitle: head.subtitle, from: head.from, to: head.to, ...(head.filters ? { filters: head.filters } : {}) };
  if (view === "sales-item" || view === "purchases-item") {
    const items = rows as readonly ItemRow[];
    const totals = itemTotals(items);
    return {
      ...base,
      tables: [
        {
          title,
          columns: [
            { label: "Item", kind: "text", weight: 3 },
            { label: "Quantity", kind: "number", weight: 1 },
            { label: "Before VAT", kind: "money", weight: 1.5 },
          ],
          rows: [...items.map((row) => ({ cells: [row.name, row.quantity, row.amount] })), { cells: ["Total", totals.quantity, totals.amount], style: "total" as const }],
        },
      ],
    };
  }
  const parties = rows as readonly PartyRow[];
  const totals = partyTotals(parties);
  return {
    ...base,
    tables: [
      {
        title,
        columns: [
          { label: view === "sales-customer" ? "Customer" : "Supplier", kind: "text", weight: 3 },
          { label: "Documents", kind: "number", weight: 1 },
          { label: "Before VAT", kind: "money", weight: 1.5 },
          { label: "VAT", kind: "money", weight: 1.5 },
          { label: "Total", kind: "money", weight: 1.5 },
        ],
        rows: [
          ...parties.map((row) => ({ cells: [row.name, row.documents, row.net, row.tax, row.total] })),
          { cells: ["Total", totals.documents, totals.net, totals.tax, totals.total], style: "total" as const },
        ],
      },
    ],
  };
}
