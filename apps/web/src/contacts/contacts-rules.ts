// The contacts screen's model: its tabs and what each lists, the balances owed and owing
// set beside each contact, the spreadsheet of contacts it exports, and how a spreadsheet
// brought in becomes one engine save per row.
import { counted, csvRecords, type ExportDocument } from "@/kit";
import { KIND_LABELS, type Contact, type ContactInput, type ContactKind } from "@/parties";

export type ContactsTab = "owed" | "owe" | "customers" | "suppliers";

export interface ContactsSearch {
  tab?: ContactsTab;
  import?: true;
}

export const ALL_TAB = "all";

export const TAB_LABELS: Record<ContactsTab | typeof ALL_TAB, string> = {
  all: "All",
  customers: "Customers",
  suppliers: "Suppliers",
  owed: "Owed to you",
  owe: "You owe",
};

/** The kind each tab asks the engine for; the engine adds the contacts of both kinds. */
export function tabKind(tab: ContactsTab | undefined): ContactKind | undefined {
  if (tab === "customers" || tab === "owed") return "customer";
  if (tab === "suppliers" || tab === "owe") return "supplier";
  return undefined;
}

/** The tab an import brings its rows into: only customers and suppliers take one. */
export function importTab(tab: ContactsTab | undefined): "customers" | "suppliers" {
  return tab === "suppliers" || tab === "owe" ? "suppliers" : "customers";
}

export interface CustomerBalance {
  contactId: string;
  invoiced: number;
  paid: number;
  outstanding: number;
  credit: number;
}

export interface SupplierBalance {
  contactId: string;
  name: string;
  phone: string | null;
  owed: number;
}

export interface ContactRow extends Contact {
  /** What the customer still owes; null when the balances are not read. */
  owesYou: number | null;
  /** What the business owes the supplier; null when the balances are not read. */
  youOwe: number | null;
  /** What the customer paid that is not yet set against an invoice. */
  credit: number | null;
}

function byId<T extends { contactId: string }>(rows: readonly T[] | undefined): Map<string, T> | null {
  return rows ? new Map(rows.map((row) => [row.contactId, row])) : null;
}

/**
 * The rows of a tab: every contact listed with its balances; the two balance tabs keep
 * those with something owed, the largest first (name order otherwise, as the engine lists).
 */
export function contactRows(
  contacts: readonly Contact[],
  balances: { customers?: readonly CustomerBalance[]; suppliers?: readonly SupplierBalance[] },
  tab: ContactsTab | undefined,
): ContactRow[] {
  const owed = byId(balances.customers);
  const owing = byId(balances.suppliers);
  const rows = contacts.map((contact) => ({
    ...contact,
    owesYou: owed ? (owed.get(contact.id)?.outstanding ?? 0) : null,
    youOwe: owing ? (owing.get(contact.id)?.owed ?? 0) : null,
    credit: owed ? (owed.get(contact.id)?.credit ?? 0) : null,
  }));
  if (tab === "owed") return rows.filter((row) => (row.owesYou ?? 0) > 0).sort((a, b) => b.owesYou! - a.owesYou!);
  if (tab === "owe") return rows.filter((row) => (row.youOwe ?? 0) > 0).sort((a, b) => b.youOwe! - a.youOwe!);
  return rows;
}

/** The export's columns, the tax number under the name the book's pack gives it. */
export function contactColumns(taxIdLabel: string): string[] {
  return ["Name", "Kind", taxIdLabel, "Phone", "Email", "Payment terms (days)", "Contact id"];
}

export function contactsDocument(rows: readonly Contact[], filters: string | undefined, taxIdLabel: string): ExportDocument {
  return {
    kind: "list.contacts",
    title: "Contacts",
    ...(filters ? { filters } : {}),
    tables: [
      {
        title: "Contacts",
        columns: contactColumns(taxIdLabel).map((label) => ({ label, kind: label === "Payment terms (days)" ? ("number" as const) : ("text" as const) })),
        rows: rows.map((row) => ({
          cells: [row.name, KIND_LABELS[row.kind], row.taxId, row.phone, row.email, row.paymentTermsDays, row.id],
        })),
      },
    ],
  };
}

type ImportKey = "name" | "kind" | "taxId" | "phone" | "email" | "paymentTermsDays" | "id";

// Headings as people write them, letters and digits only, lower case.
const HEADINGS: Record<string, ImportKey> = {
  name: "name",
  contactname: "name",
  kind: "kind",
  type: "kind",
  taxpin: "taxId",
  pin: "taxId",
  krapin: "taxId",
  taxid: "taxId",
  phone: "phone",
  phonenumber: "phone",
  mobile: "phone",
  email: "email",
  emailaddress: "email",
  paymenttermsdays: "paymentTermsDays",
  paymentterms: "paymentTermsDays",
  terms: "paymentTermsDays",
  contactid: "id",
  id: "id",
};

// The kind as the export writes it, or as the engine's own word.
const KIND_WORDS: Record<string, ContactKind> = {
  customer: "customer",
  supplier: "supplier",
  both: "both",
  customerandsupplier: "both",
};

const squeeze = (text: string) => text.toLowerCase().replace(/[^a-z0-9]/g, "");

export const importHeadingsProblem = (taxIdLabel: string) => `The first row must name the columns, with at least Name. The export's columns are ${contactColumns(taxIdLabel).join(", ")}.`;

export interface ImportRow {
  /** The row's line in the spreadsheet, the heading being line 1. */
  line: number;
  name: string;
  input: ContactInput;
}

export type ImportPlan = { rows: ImportRow[] } | { problem: string };

/**
 * One save per data row. A row with a contact id changes that contact and leaves its
 * empty cells as they are; a new one takes the tab's kind when its own is empty. Cells
 * go to the engine as written, so its refusal is about what the file holds.
 */
export function importPlan(cells: readonly (readonly string[])[], kind: "customer" | "supplier", taxIdLabel: string): ImportPlan {
  const [heading, ...data] = cells;
  const keys = (heading ?? []).map((title) => HEADINGS[squeeze(title)]);
  if (!keys.includes("name")) return { problem: importHeadingsProblem(taxIdLabel) };
  const rows: ImportRow[] = [];
  data.forEach((row, index) => {
    const cell = (key: ImportKey) => {
      const at = keys.indexOf(key);
      return at < 0 ? "" : (row[at] ?? "").trim();
    };
    if (row.every((text) => text.trim() === "")) return;
    const id = cell("id");
    const input: ContactInput = id ? { id } : {};
    const kindCell = cell("kind");
    if (kindCell) input.kind = (KIND_WORDS[squeeze(kindCell)] ?? kindCell) as ContactKind;
    else if (!id) input.kind = kind;
    const name = cell("name");
    if (name || !id) input.name = name;
    for (const key of ["taxId", "phone", "email"] as const) {
      const text = cell(key);
      if (text) input[key] = text;
    }
    const terms = cell("paymentTermsDays");
    // A number that is not a whole count of days still goes, for the engine to refuse.
    if (terms) input.paymentTermsDays = (/^\d+$/.test(terms) ? Number(terms) : terms) as number;
    rows.push({ line: index + 2, name: name || id, input });
  });
  return { rows };
}

export interface ImportRefusal {
  line: number;
  name: string;
  message: string;
}

export interface ImportOutcome {
  saved: number;
  refused: ImportRefusal[];
}


export function outcomeText({ saved, refused }: ImportOutcome): string {
  const done = saved === 0 ? "No contacts imported" : `${counted(saved, "contact", "contacts")} imported`;
  return refused.length === 0 ? done : `${done}; ${counted(refused.length, "row was", "rows were")} not imported`;
}

/** "Row 4 · Kamau: Enter a valid email address." */
export function refusalLine(refusal: ImportRefusal): string {
  return `Row ${refusal.line}${refusal.name ? ` · ${refusal.name}` : ""}: ${refusal.message}`;
}

export const PAYMENT_METHODS = ["bank_transfer", "mpesa_paybill", "mpesa_till", "cheque", "cash"] as const;
export type PaymentMethod = (typeof PAYMENT_METHODS)[number];

export const METHOD_LABELS: Record<PaymentMethod, string> = {
  bank_transfer: "Bank transfer",
  mpesa_paybill: "M-PESA paybill",
  mpesa_till: "M-PESA till",
  cheque: "Cheque",
  cash: "Cash",
};

export interface SupplierPaymentDetails {
  contactId: string;
  method: PaymentMethod;
  bank: string;
  branch: string;
  account: string;
  accountName: string;
  paybill: string;
  till: string;
  accountReference: string;
}

export type PaymentText = Exclude<keyof SupplierPaymentDetails, "contactId" | "method">;

export const PAYMENT_TEXT_LABELS: Record<PaymentText, string> = {
  bank: "Bank",
  branch: "Branch",
  account: "Account number",
  accountName: "Name on the account",
  paybill: "Paybill number",
  accountReference: "Account reference",
  till: "Till number",
};

/** The particulars each way of paying asks for; cheque and cash need none. */
export const METHOD_TEXTS: Record<PaymentMethod, readonly PaymentText[]> = {
  bank_transfer: ["bank", "branch", "account", "accountName"],
  mpesa_paybill: ["paybill", "accountReference"],
  mpesa_till: ["till"],
  cheque: [],
  cash: [],
};

/** The lines of the engine's CSV less its heading, for the export's row count. */
export function csvDataRows(text: string): number {
  return Math.max(0, text.split("\r\n").filter((line) => line !== "").length - 1);
}

export interface DetailsRow {
  /** The row's place among the file's rows, the headings being row 1. */
  row: number;
  supplier: string;
  /** As written in the file, so that a word the engine will refuse stands out as it is. */
  method: string;
}

/** The data rows of a payment details file as the import dialog lists them: the supplier by name when the book knows its id, the method word as written. */
export function detailsRows(text: string, names: ReadonlyMap<string, string>): DetailsRow[] {
  return csvRecords(text)
    .slice(1)
    .map((record, index) => {
      const id = (record.cells[0] ?? "").trim();
      return { row: index + 2, supplier: names.get(id) ?? id, method: (record.cells[1] ?? "").trim() };
    });
}
