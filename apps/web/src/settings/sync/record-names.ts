// What a person calls the documents a clash names: a supplier's invoice by its
// number and supplier, a signed document by its reference, an invoice's sale queued
// on two devices by the invoice's number, a person's pay of a month and an exit by the
// person's name. Their keys are long ids, whose first characters tell nothing apart
// on a phone.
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
// A person's pay of a month, or the leave a final pay paid out: "payroll:<employee>@2026-03".
const PAY_KEY = /^payroll:(.+)@(\d{4}-\d{2}|leave)$/;
const EXIT_KEY = "exit:";

export interface NamedPerson {
  id: string;
  name: string;
}

export interface NamedExit {
  id: string;
  input: { employeeId: string };
}

const monthWord = (month: string) => new Date(`${month}-01T00:00:00Z`).toLocaleDateString("en-KE", { month: "long", year: "numeric", timeZone: "UTC" });

/** The names of a person's pay of a month and of an exit among `docs`, by their keys. */
export function personDocNames(docs: readonly string[], people: readonly NamedPerson[], exits: readonly NamedExit[]): Map<string, string> {
  const names = new Map<string, string>();
  const person = new Map(people.map((row) => [row.id, row.name]));
  for (const doc of docs) {
    const [, employee, month] = PAY_KEY.exec(doc) ?? [];
    const name = employee ? person.get(employee) : undefined;
    if (name) names.set(`${employee}@${month}`, month === "leave" ? `${name}'s leave paid out` : `${name}'s pay for ${monthWord(month!)}`);
  }
  for (const row of exits) {
    const name = person.get(row.input.employeeId);
    if (name && docs.includes(`${EXIT_KEY}${row.id}`)) names.set(row.id, `${name}'s exit`);
  }
  return names;
}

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
  const payDocs = docs.filter((doc) => PAY_KEY.test(doc));
  const exitDocs = docs.filter((doc) => doc.startsWith(EXIT_KEY));
  const people = useQuery({
    queryKey: ["sync", "names", "people"],
    queryFn: async () => ((await db.employeeDirectory({ status: "all" })) ?? []) as NamedPerson[],
    enabled: (payDocs.length > 0 || exitDocs.length > 0) && methodServed("employeeDirectory"),
    retry: false,
    meta: { inlineError: true },
  });
  const exits = useQuery({
    queryKey: ["sync", "names", "exits"],
    queryFn: async () => ((await db.exits(null)) ?? []) as NamedExit[],
    enabled: exitDocs.length > 0 && methodServed("exits"),
    retry: false,
    meta: { inlineError: true },
  });
  const names = personDocNames(docs, people.data ?? [], exits.data ?? []);
  for (const row of sales.data ?? []) if (row.number) names.set(`sale@${row.id}`, `Sale of ${row.number}`);
  for (const row of purchases.data ?? []) names.set(row.id, `${row.invoiceNumber} from ${row.supplierName}`);
  for (const row of fiscal.data ?? []) names.set(row.id, row.ref);
  return names;
}
