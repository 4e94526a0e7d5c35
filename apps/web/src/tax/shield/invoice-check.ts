// Checking a purchase's eTIMS invoice with KRA: what KRA's answer says against what
// the books recorded, and the answers kept per entry in the book's meta so a check
// is shown again while the invoice number stays the same.
import { record } from "@/base/json-answer";
import { normalizePin } from "@/packs/kra-pin";

export const INVOICE_CHECKS_META = "kra.invoiceChecks";

/** KRA's answer to an invoice check, as the gateway gives it. */
export interface KraInvoiceAnswer {
  found: boolean;
  invoice?: {
    supplierName?: string | null;
    supplierPin?: string | null;
    salesDate?: string | null;
    invoiceDate?: string | null;
    customerPin?: string | null;
    total?: number | null;
    taxable?: number | null;
    tax?: number | null;
  } | null;
}

export type InvoiceCheckState = "match" | "problems" | "not_found";

export interface InvoiceCheckRecord {
  invoiceNumber: string;
  invoiceDate: string;
  checkedAt: string;
  state: InvoiceCheckState;
  problems: string[];
  kra?: { supplierName?: string; supplierPin?: string; salesDate?: string; customerPin?: string; total: number; tax: number };
}

export const NOT_FOUND_TEXT = "KRA has no invoice with this number on this date. Check both with the supplier.";
export const MATCH_TEXT = "KRA has this invoice and it matches.";
export const CHECK_NEEDS_TEXT = "Add the invoice number first. KRA also needs the date of the purchase.";

// KRA rounds per line, the books per entry: a shilling apart is the same invoice.
const AMOUNT_SLACK = 100;
const DATE_SLACK_DAYS = 7;
const DAY_MS = 86_400_000;

export interface CheckedPurchase {
  date: string;
  amount: number;
  inputVat?: number;
  supplierPin?: string;
}

export interface CheckWords {
  money(amount: number): string;
  day(date: string): string;
}

const close = (a: number, b: number | null | undefined) => typeof b === "number" && Math.abs(a - b) <= AMOUNT_SLACK;
const named = (name: string | null | undefined) => (name?.trim() ? ` (${name.trim()})` : "");
const dayNumber = (date: string) => Date.parse(`${date}T00:00:00Z`) / DAY_MS;

function kraDate(invoice: NonNullable<KraInvoiceAnswer["invoice"]>): string | null {
  const date = invoice.salesDate?.trim() || invoice.invoiceDate?.trim().slice(0, 10) || "";
  return /^\d{4}-\d{2}-\d{2}$/.test(date) && !Number.isNaN(dayNumber(date)) ? date : null;
}

/** The problems of KRA's invoice against the purchase, in the order they are told. */
export function invoiceProblems(purchase: CheckedPurchase, invoice: NonNullable<KraInvoiceAnswer["invoice"]>, businessPin: string | null, words: CheckWords): string[] {
  const problems: string[] = [];
  const kraPin = invoice.supplierPin ? normalizePin(invoice.supplierPin) : "";
  const ownPin = purchase.supplierPin ? normalizePin(purchase.supplierPin) : "";
  if (kraPin && !ownPin) problems.push(`Add the supplier's KRA PIN: KRA has ${kraPin}${named(invoice.supplierName)}.`);
  else if (kraPin && ownPin && kraPin !== ownPin) problems.push(`KRA has this invoice from PIN ${kraPin}${named(invoice.supplierName)}, not ${ownPin}.`);

  const tax = purchase.inputVat ?? 0;
  const recorded = purchase.amount + tax;
  if (typeof invoice.total === "number" && !close(recorded, invoice.total) && !close(purchase.amount, invoice.taxable)) {
    problems.push(`KRA's total is ${words.money(invoice.total)}; you recorded ${words.money(recorded)}.`);
  } else if (tax !== 0 && typeof invoice.tax === "number" && !close(tax, invoice.tax)) {
    problems.push(`KRA's tax on it is ${words.money(invoice.tax)}; you recorded ${words.money(tax)}.`);
  }

  const dated = kraDate(invoice);
  if (dated && dated !== purchase.date && (dated.slice(0, 7) !== purchase.date.slice(0, 7) || Math.abs(dayNumber(dated) - dayNumber(purchase.date)) > DATE_SLACK_DAYS)) {
    problems.push(`KRA dates this invoice ${words.day(dated)}; you recorded it on ${words.day(purchase.date)}.`);
  }

  const buyer = businessPin ? normalizePin(businessPin) : "";
  if (buyer) {
    const customer = invoice.customerPin ? normalizePin(invoice.customerPin) : "";
    if (!customer) problems.push("It doesn't carry your KRA PIN. Ask the supplier for one that does, or KRA may not allow the expense.");
    else if (customer !== buyer) problems.push(`It's made out to PIN ${customer}, not your PIN ${buyer}, so it doesn't count as your expense.`);
  }
  return problems;
}

const known = (text: string | null | undefined) => (text?.trim() ? text.trim() : undefined);

/** The record kept for a check of `invoiceNumber` on `invoiceDate`, answered `answer`. */
export function invoiceCheckRecord(
  request: { invoiceNumber: string; invoiceDate: string; checkedAt: string },
  answer: KraInvoiceAnswer,
  purchase: CheckedPurchase,
  businessPin: string | null,
  words: CheckWords,
): InvoiceCheckRecord {
  const invoice = answer.found ? answer.invoice : null;
  if (!invoice) return { ...request, state: "not_found", problems: [] };
  const problems = invoiceProblems(purchase, invoice, businessPin, words);
  const kra = Object.fromEntries(
    Object.entries({ supplierName: known(invoice.supplierName), supplierPin: known(invoice.supplierPin), salesDate: known(invoice.salesDate), customerPin: known(invoice.customerPin) }).filter(([, value]) => value !== undefined),
  );
  return {
    ...request,
    state: problems.length > 0 ? "problems" : "match",
    problems,
    kra: { ...kra, total: invoice.total ?? 0, tax: invoice.tax ?? 0 },
  };
}

export type InvoiceChecks = Record<string, InvoiceCheckRecord>;

const isCheckRecord = (value: unknown): value is InvoiceCheckRecord => {
  const fields = record(value);
  return typeof fields.invoiceNumber === "string" && typeof fields.state === "string" && Array.isArray(fields.problems);
};

/** The saved checks; a value that does not read counts as none, and so does any record that does not. */
export function readInvoiceChecks(text: string | null | undefined): InvoiceChecks {
  if (!text) return {};
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return {};
  }
  return Object.fromEntries(Object.entries(record(value)).filter(([, kept]) => isCheckRecord(kept))) as InvoiceChecks;
}

/** The saved check of the entry while it was made for the number now typed. */
export function savedCheck(checks: InvoiceChecks, entryId: string, invoiceNumber: string): InvoiceCheckRecord | null {
  const record = Object.hasOwn(checks, entryId) ? checks[entryId] : undefined;
  return record && record.invoiceNumber === invoiceNumber.trim() ? record : null;
}

/** What a record says as text, first line first. */
export function checkTexts(record: InvoiceCheckRecord): string[] {
  if (record.state === "not_found") return [NOT_FOUND_TEXT];
  return record.state === "match" ? [MATCH_TEXT] : record.problems;
}
