// The engine reads the sales screens share, under the `db` keys every write marks stale.
import { db } from "@/engine/client";
import type { Invoice, RecurringInvoice } from "./sales-types";

export const invoiceQuery = (id: string) => ({
  queryKey: ["db", "invoices", id] as const,
  queryFn: async () => ((await db.getInvoice(id)) ?? null) as Invoice | null,
});

export const invoicesQuery = {
  queryKey: ["db", "invoices", "list"] as const,
  queryFn: async () => ((await db.listInvoices({})) ?? []) as Invoice[],
};

/** The same list's first invoices, newest first as the whole list is. */
export const firstInvoices = async (limit: number) => ((await db.listInvoices({ limit })) ?? []) as Invoice[];

export const recurringQuery = {
  queryKey: ["db", "recurring"] as const,
  queryFn: async () => ((await db.listRecurring()) ?? []) as RecurringInvoice[],
};
