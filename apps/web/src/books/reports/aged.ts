// Who owes the business and whom it owes, by age: the receivables and payables ageing
// read into one table shape (five buckets and the total), and their files.
import type { ExportDocument } from "@/kit";

export interface AgedReceivables {
  asAt: string;
  customers: { contactId: string; customerName: string; buckets: number[]; outstanding: number }[];
  outstanding: number;
}

export interface AgedPayables {
  asAt: string;
  suppliers: {
    contactId: string;
    supplierName: string;
    current: number;
    days1To30: number;
    days31To60: number;
    days61To90: number;
    days90Plus: number;
    outstanding: number;
  }[];
  outstanding: number;
}

export interface AgedRow {
  key: string;
  name: string;
  /** Not due, 1–30, 31–60, 61–90 and over 90 days. */
  buckets: [number, number, number, number, number];
  total: number;
}

export interface AgedTable {
  rows: AgedRow[];
  totals: AgedRow["buckets"];
  total: number;
}

export const BUCKET_LABELS = ["Not due", "1–30 days", "31–60", "61–90", "90+"] as const;

/** The rows with each bucket's total and the total of the totals. */
export function agedTable(rows: AgedRow[]): AgedTable {
  const totals: AgedRow["buckets"] = [0, 0, 0, 0, 0];
  let total = 0;
  for (const row of rows) {
    row.buckets.forEach((amount, i) => {
      totals[i] = totals[i]! + amount;
    });
    total += row.total;
  }
  return { rows, totals, total };
}

export function receivablesTable(report: AgedReceivables): AgedTable {
  return agedTable(
    report.customers.map((customer) => {
      const [a = 0, b = 0, c = 0, d = 0, e = 0] = customer.buckets;
      return { key: customer.contactId, name: customer.customerName, buckets: [a, b, c, d, e], total: customer.outstanding };
    }),
  );
}

/** Every supplier the ageing answers, one holding only a credit too. */
export function supplierRows(report: AgedPayables): AgedRow[] {
  return report.suppliers.map((supplier) => ({
    key: supplier.contactId,
    name: supplier.supplierName,
    buckets: [supplier.current, supplier.days1To30, supplier.days31To60, supplier.days61To90, supplier.days90Plus],
    total: supplier.outstanding,
  }));
}

/** Suppliers with money owed to them; a supplier holding only a credit is not someone the business owes. */
export function payablesTable(report: AgedPayables): AgedTable {
  return agedTable(supplierRows(report).filter((row) => row.total !== 0));
}

export interface AgedHead {
  asAt: string;
  longDate: string;
  filters?: string;
}

function agedDocument(kind: string, title: string, party: string, aged: AgedTable, head: AgedHead): ExportDocument {
  return {
    kind,
    title,
    subtitle: `As at ${head.longDate}`,
    to: head.asAt,
    ...(head.filters ? { filters: head.filters } : {}),
    tables: [
      {
        title,
        columns: [
          { label: party, kind: "text", weight: 3 },
          ...BUCKET_LABELS.map((label) => ({ label, kind: "money" as const, weight: 1.2 })),
          { label: "Total", kind: "money", weight: 1.4 },
        ],
        rows: [
          ...aged.rows.map((row) => ({ cells: [row.name, ...row.buckets, row.total] })),
          { cells: ["Total", ...aged.totals, aged.total], style: "total" as const },
        ],
      },
    ],
  };
}

export function agedReceivablesDoc(report: AgedReceivables, head: AgedHead): ExportDocument {
  return agedDocument("report.agedReceivables", "Who owes you, by age", "Customer", receivablesTable(report), head);
}

export function agedPayablesDoc(report: AgedPayables, head: AgedHead): ExportDocument {
  return agedDocument("report.agedPayables", "Who you owe, by age", "Supplier", payablesTable(report), head);
}
