// What bill capture passes between the bill reader, the engine and the review form:
// the engine's reconciled draft, the form a person corrects it in, and the bill
// proposed from that form. The engine judges the bill; these rules only carry
// the readings over and say what the form still lacks before anything is sent.
import type { StoredKraPurchase } from "@/etims/stored-purchase";
import { blankLine, type LineDraft } from "../bill-rules";

export const ACCEPTED_TYPES = ["application/pdf", "image/jpeg", "image/png", "image/webp"] as const;
export const FILE_ACCEPT = ACCEPTED_TYPES.join(",");
export const WRONG_TYPE = "Choose a PDF or a photo (JPEG, PNG or WebP) of the bill.";
export const EMPTY_FILE = "This file is empty. Choose the bill again.";
export const READINGS_MISSING = "Tavoro's assistant had a problem. Try again in a moment.";

export type BillFieldSource = "agreed" | "disagreed" | "one_pass" | "kra" | "missing";

export interface BillField {
  value: string | null;
  source: BillFieldSource;
  flagged: boolean;
  reasons: string[];
}

export interface CapturedLine {
  description: string;
  quantity: string | null;
  amount: BillField;
}

export interface CapturedBill {
  status: "draft";
  supplierName: BillField;
  supplierPin: BillField;
  supplierMatch: "exact" | "must_ask" | "new";
  supplierCandidates: { contactId: string; name: string }[];
  invoiceNumber: BillField;
  date: BillField;
  subtotal: BillField;
  vat: BillField;
  total: BillField;
  lines: CapturedLine[];
  currency: string;
  arithmeticOk: boolean;
  fromKra: boolean;
  usualAccountId: string | null;
  warnings: string[];
  tainted: boolean;
}

/** The bill as the person confirms it; `contactId` null with a name adds that supplier. */
export interface CaptureForm {
  contactId: string | null;
  supplierName: string;
  supplierPin: string;
  date: string;
  invoiceNumber: string;
  pricesIncludeVat: boolean;
  lines: LineDraft[];
}

export interface PurchaseDraftLine {
  description: string;
  quantity: string;
  unitPrice: string;
  accountId?: string;
  itemId?: string;
  taxClass: string;
}

export interface PurchaseDraft {
  contactId: string;
  date: string;
  supplierNumber?: string;
  amountBasis: "inclusive" | "exclusive";
  lines: PurchaseDraftLine[];
}

export function fileProblem(file: { type: string; size: number }, maxBytes: number, tooLarge: string): string | null {
  if (!(ACCEPTED_TYPES as readonly string[]).includes(file.type)) return WRONG_TYPE;
  if (file.size === 0) return EMPTY_FILE;
  if (file.size > maxBytes) return tooLarge;
  return null;
}

/** KRA's eTIMS record of the bill, as the engine's capture takes it beside the readings. */
export interface EtimsBill {
  supplierPin: string;
  supplierName?: string;
  invoiceNumber: string;
  date: string;
  subtotal?: string;
  vat: string;
  total: string;
}

/** A purchase KRA's eTIMS holds for the book, as `etimsPurchases` lists it. */
export type KraPurchase = Omit<StoredKraPurchase, "id">;

// A PIN or an invoice number as KRA and a reading may each write it: blanks aside, letters in capitals.
const keyOf = (text: unknown): string => (typeof text === "string" ? text.replace(/\s+/g, "").toUpperCase() : "");

/**
 * KRA's record of the bill the readings read: the purchase with the supplier's PIN and
 * invoice number the first reading found. None when the reading lacks either, or KRA
 * holds no such purchase with its amounts and date.
 */
export function etimsRecordOf(passes: readonly object[], purchases: readonly KraPurchase[]): EtimsBill | null {
  const reading = (passes[0] ?? {}) as Record<string, unknown>;
  const pin = keyOf(reading.supplierPin);
  const invoice = keyOf(reading.invoiceNumber);
  if (!pin || !invoice) return null;
  const found = purchases.find((purchase) => keyOf(purchase.supplierPin) === pin && keyOf(purchase.invoiceNumber) === invoice);
  if (!found || found.total === null || found.tax === null || !found.date || !found.supplierPin || !found.invoiceNumber) return null;
  return {
    supplierPin: found.supplierPin,
    ...(found.supplierName ? { supplierName: found.supplierName } : {}),
    invoiceNumber: found.invoiceNumber,
    date: found.date,
    vat: decimalText(found.tax),
    total: decimalText(found.total),
  };
}

/** The reader's answer holds two readings, each an object, or it is not one we can hand on. */
export function twoReadings(passes: readonly unknown[]): object[] | null {
  const readings = passes.filter((pass): pass is object => typeof pass === "object" && pass !== null && !Array.isArray(pass));
  return readings.length === 2 && passes.length === 2 ? readings : null;
}

/** Minor units of a money value in the capture's normal form ("1234.50"); null when none. */
export function minorOf(value: string | null): number | null {
  const match = value === null ? null : /^(\d+)\.(\d{2})$/.exec(value);
  return match ? Number(match[1]) * 100 + Number(match[2]) : null;
}

/** Minor units as the purchase draft's decimal text: 16550 gives "165.50". */
export function decimalText(minor: number): string {
  const sign = minor < 0 ? "-" : "";
  const whole = Math.abs(minor);
  return `${sign}${Math.floor(whole / 100)}.${String(whole % 100).padStart(2, "0")}`;
}

// A read quantity that divides the line amount into whole cents prices the line by
// unit; any other keeps the amount whole on one unit, so nothing is rounded away.
function pricedLine(line: CapturedLine, key: string, accountId: string | null, tax: string): LineDraft {
  const amount = minorOf(line.amount.value);
  const quantity = Number((line.quantity ?? "").replace(/,/g, ""));
  const byUnit = amount !== null && Number.isFinite(quantity) && quantity > 0 && Number.isInteger(amount / quantity);
  return {
    ...blankLine(key),
    accountId,
    description: line.description,
    quantity: byUnit ? String(quantity) : "1",
    unitPrice: byUnit ? amount / quantity : amount,
    tax,
  };
}

function linesAddUpTo(lines: readonly CapturedLine[], field: BillField): boolean {
  const target = minorOf(field.value);
  const amounts = lines.map((line) => minorOf(line.amount.value));
  if (target === null || amounts.some((amount) => amount === null)) return false;
  return amounts.reduce<number>((sum, amount) => sum + amount!, 0) === target;
}

export function formFromCapture(bill: CapturedBill, newKey: () => string): CaptureForm {
  const vat = minorOf(bill.vat.value) ?? 0;
  const tax = vat > 0 ? "standard:1600" : "non_vat:0";
  const lines = bill.lines.length
    ? bill.lines.map((line) => pricedLine(line, newKey(), bill.usualAccountId, tax))
    : [{ ...blankLine(newKey()), accountId: bill.usualAccountId, tax }];
  const matched = bill.supplierMatch === "exact" ? (bill.supplierCandidates[0]?.contactId ?? null) : null;
  return {
    contactId: matched,
    supplierName: bill.supplierName.value ?? "",
    supplierPin: bill.supplierPin.value ?? "",
    // A date the engine could not read as a day is for the person to pick.
    date: /^\d{4}-\d{2}-\d{2}$/.test(bill.date.value ?? "") ? bill.date.value! : "",
    invoiceNumber: bill.invoiceNumber.value ?? "",
    // Lines that make up the total rather than the subtotal were read with their VAT.
    pricesIncludeVat: vat > 0 && linesAddUpTo(bill.lines, bill.total) && !linesAddUpTo(bill.lines, bill.subtotal),
    lines,
  };
}

/** What the form still lacks, in the order a person reads it; empty when it can go. */
export function formProblems(form: CaptureForm): string[] {
  const problems: string[] = [];
  if (!form.contactId && !form.supplierName.trim()) problems.push("Choose the supplier, or enter the new supplier's name.");
  if (!form.date) problems.push("Enter the bill's date.");
  if (form.lines.length === 0) problems.push("Add at least one line.");
  form.lines.forEach((line, index) => {
    if (!line.accountId && !line.itemId) problems.push(`Choose an account or item for line ${index + 1}.`);
    if (line.unitPrice === null) problems.push(`Enter the unit price of line ${index + 1}.`);
  });
  return problems;
}

export function purchaseDraft(form: CaptureForm, contactId: string): PurchaseDraft {
  const invoiceNumber = form.invoiceNumber.trim();
  return {
    contactId,
    date: form.date,
    ...(invoiceNumber ? { supplierNumber: invoiceNumber } : {}),
    amountBasis: form.pricesIncludeVat ? "inclusive" : "exclusive",
    lines: form.lines.map((line) => ({
      description: line.description.trim(),
      quantity: line.quantity.trim().replace(/,/g, ""),
      unitPrice: decimalText(line.unitPrice ?? 0),
      ...(line.itemId ? { itemId: line.itemId } : line.accountId ? { accountId: line.accountId } : {}),
      taxClass: line.tax.split(":")[0]!,
    })),
  };
}

/** The bill an applied change created: the first document of kind bill in its receipt. */
export function createdBillId(change: unknown): string | null {
  const documents = (change as { receipt?: { documents?: { kind?: unknown; id?: unknown }[] } | null })?.receipt?.documents;
  const bill = Array.isArray(documents) ? documents.find((document) => document.kind === "bill") : undefined;
  return typeof bill?.id === "string" ? bill.id : null;
}
