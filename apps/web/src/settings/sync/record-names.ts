// What a person calls the KRA documents a clash names: a supplier's invoice by its
// number and supplier, a signed document by its reference, an invoice's sale queued
// on two devices by the invoice's number. Their keys are KRA's
// long ids, whose first characters tell nothing apart on a phone.
import { useQuery } from "@tanstack/react-query";
import { db, methodServed } from "@/engine/client";

const PURCHASE_KINDS = new Set(["etimspurchase"]);
const DOC_KINDS = new Set(["etimsdoc", "etims_outbox"]);

interface NamedPurchase {
  id: string;
  supplierName: string;
  invoiceNumber: string;
}

interface NamedDoc {
  id: string;
  ref: string;
}

const kindOf = (doc: string) => doc.slice(0, Math.max(doc.indexOf(":"), 0));
// An invoice's sale is claimed under the invoice: "etimsdoc:sale@<invoice id>".
const SALE_KEY = "etimsdoc:sale@";

/** The names of the KRA documents among `docs` by their key; others, or those this person may not read, have none. */
export function useRecordNames(docs: readonly string[]): ReadonlyMap<string, string> {
  const kinds = new Set(docs.map(kindOf));
  const purchases = useQuery({
    queryKey: ["sync", "names", "etimsPurchases"],
    queryFn: async () => ((await db.etimsPurchases()) ?? []) as NamedPurchase[],
    enabled: [...PURCHASE_KINDS].some((kind) => kinds.has(kind)) && methodServed("etimsPurchases"),
    retry: false,
    meta: { inlineError: true },
  });
  const fiscal = useQuery({
    queryKey: ["sync", "names", "etimsDocs"],
    queryFn: async () => ((await db.etimsDocs(null)) ?? []) as NamedDoc[],
    enabled: [...DOC_KINDS].some((kind) => kinds.has(kind)) && methodServed("etimsDocs"),
    retry: false,
    meta: { inlineError: true },
  });
  const saleInvoices = [...new Set(docs.filter((doc) => doc.startsWith(SALE_KEY)).map((doc) => doc.slice(SALE_KEY.length)))].sort();
  const sales = useQuery({
    queryKey: ["sync", "names", "saleInvoices", saleInvoices],
    queryFn: async () => Promise.all(saleInvoices.map(async (id) => ({ id, number: ((await db.getInvoice(id).catch(() => null)) as { number: string } | null)?.number ?? null }))),
    enabled: saleInvoices.length > 0 && methodServed("getInvoice"),
    retry: false,
    meta: { inlineError: true },
  });
  const names = new Map<string, string>();
  for (const row of sales.data ?? []) if (row.number) names.set(`sale@${row.id}`, `Sale of ${row.number}`);
  for (const row of purchases.data ?? []) names.set(row.id, `${row.invoiceNumber} from ${row.supplierName}`);
  for (const row of fiscal.data ?? []) names.set(row.id, row.ref);
  return names;
}
