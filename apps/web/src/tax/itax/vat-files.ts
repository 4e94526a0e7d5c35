// The rows of the VAT3 import files, from the month's VAT analysis.
//
// A row is one VAT analysis row of a class that carries VAT (standard or reduced) of an
// entry dated in the month. An entry reversed inside the month leaves no row (it and
// its reversal cancel); an earlier entry reversed in the month comes back negated, dated
// on its reversal, with its own document as the relevant invoice. Sales name the
// invoice or credit note that posted them (its number and date, its customer's PIN and
// name, its lines or reason as description); any other sale takes the entry's
// reference, date, memo and the contact on its lines. A credit note's relevant invoice
// is the invoice it credits. A sale KRA signed carries its control unit's invoice number
// as the ETR serial; one taken back in the month is the books' own document. Purchases
// are local ("Local"), without a customs entry number, and name the supplier, PIN,
// invoice number and date of the entry's eTIMS evidence (the contact on the entry's
// lines when the evidence names no supplier); the memo is the description.
import type { EvidenceCheck, EvidencePurchase, ItaxVatPurchaseRow, ItaxVatSaleRow } from "@/wasm/ke-pack";
import type { VatLeftOut } from "@/wasm/tax";
import {
  byEntry,
  byId,
  kraPin,
  lineContact,
  text,
  type BookContact,
  type BookCreditNote,
  type BookInvoice,
  type EntryVat,
  type LedgerEntry,
  type PurchaseEvidence,
} from "./book-data";

/** The books behind one month's VAT files. */
export interface VatBook {
  vat: readonly EntryVat[];
  entries: readonly LedgerEntry[];
  contacts: readonly BookContact[];
  invoices: readonly BookInvoice[];
  creditNotes: readonly BookCreditNote[];
  evidence: readonly PurchaseEvidence[];
}

// Sales at the pack's reduced rate go to their own section of the return.
export const SECTION_D_RATE_BPS = 800;
const LOCAL_PURCHASE = "Local";
const UNNAMED_PURCHASE = "Purchase";

interface Tally {
  count: number;
  net: number;
}

export interface VatSales {
  rows: ItaxVatSaleRow[];
  sectionB: Tally;
  sectionD: Tally;
  /** Net sales with VAT to customers without a KRA PIN. */
  withoutPin: number;
  /** The same sales per rate, with the VAT the books hold on them (each sale's VAT rounded on its own). */
  withoutPinRates: WithoutPinRate[];
  zeroRated: number;
  exempt: number;
}

export interface WithoutPinRate {
  rateBps: number;
  net: number;
  vat: number;
}

export interface VatPurchases {
  rows: ItaxVatPurchaseRow[];
  inputVat: number;
  leftOut: { count: number; vat: number; purchases: VatLeftOut[] };
}

/** An analysis row as the month's return counts it: its sign and the day it counts on. */
interface CountedRow {
  row: EntryVat;
  sign: 1 | -1;
  date: string;
  entry?: LedgerEntry;
}

function countedRows(vat: readonly EntryVat[], entries: readonly LedgerEntry[]): CountedRow[] {
  const own = byId(entries);
  const reversals = new Map<string, LedgerEntry>();
  for (const entry of entries) if (entry.reversesId) reversals.set(entry.reversesId, entry);
  const counted: CountedRow[] = [];
  for (const row of vat) {
    const entry = own.get(row.entryId);
    const reversal = reversals.get(row.entryId);
    if (entry) {
      if (!reversal) counted.push({ row, sign: 1, date: entry.date, entry });
    } else if (reversal) {
      counted.push({ row, sign: -1, date: reversal.date });
    }
  }
  return counted;
}

const carriesVat = (row: EntryVat) => row.taxClass === "standard" || row.taxClass === "reduced";

interface SaleDocument {
  number: string;
  date: string;
  contactId?: string;
  name: string;
  description: string;
}

function joinedDescriptions(invoice: BookInvoice): string {
  return (invoice.lines ?? [])
    .map((line) => text(line.description))
    .filter((description) => description !== "")
    .join("; ");
}

function saleDocument(counted: CountedRow, invoices: Map<string, BookInvoice>, notes: Map<string, BookCreditNote>): SaleDocument {
  const { entry } = counted;
  const memo = text(entry?.memo);
  const invoice = invoices.get(counted.row.entryId);
  if (invoice) {
    const { number, issueDate: date, contactId, customerName } = invoice;
    return { number, date, contactId: contactId ?? undefined, name: text(customerName), description: joinedDescriptions(invoice) || memo };
  }
  const note = notes.get(counted.row.entryId);
  if (note) {
    const { number, date, contactId, customerName } = note;
    return { number, date, contactId: contactId ?? undefined, name: text(customerName), description: text(note.reason) || memo };
  }
  return { number: text(entry?.sourceRef), date: counted.date, contactId: lineContact(entry), name: "", description: memo };
}

function signed(tally: Tally, net: number): void {
  tally.count += 1;
  tally.net += net;
}

function addWithoutPin(rates: WithoutPinRate[], rateBps: number, net: number, vat: number): void {
  const held = rates.find((rate) => rate.rateBps === rateBps);
  if (held) {
    held.net += net;
    held.vat += vat;
  } else {
    rates.push({ rateBps, net, vat });
  }
}

export function vatSales(book: VatBook): VatSales {
  const invoices = byEntry(book.invoices);
  const notes = byEntry(book.creditNotes);
  const contacts = byId(book.contacts);
  const sales: VatSales = { rows: [], sectionB: { count: 0, net: 0 }, sectionD: { count: 0, net: 0 }, withoutPin: 0, withoutPinRates: [], zeroRated: 0, exempt: 0 };
  for (const counted of countedRows(book.vat, book.entries)) {
    const { row, sign } = counted;
    if (row.kind !== "sale") continue;
    const net = sign * row.net;
    if (row.taxClass === "zero_rated") sales.zeroRated += net;
    if (row.taxClass === "exempt") sales.exempt += net;
    if (!carriesVat(row)) continue;
    const document = saleDocument(counted, invoices, notes);
    const contact = document.contactId ? contacts.get(document.contactId) : undefined;
    const customerPin = kraPin(contact?.taxId);
    if (!customerPin) {
      sales.withoutPin += net;
      addWithoutPin(sales.withoutPinRates, row.rateBps, net, sign * row.vat);
      continue;
    }
    const reversed = sign < 0;
    const relevantInvoiceNumber = reversed ? document.number : text(row.creditsInvoice);
    const relevantInvoiceDate = reversed ? document.date : text(row.creditsInvoiceDate);
    const etrSerial = reversed ? "" : text(row.etrSerial);
    sales.rows.push({
      customerPin,
      customerName: text(contact?.name) || document.name,
      ...(etrSerial ? { etrSerial } : {}),
      invoiceDate: reversed ? counted.date : document.date,
      invoiceNumber: document.number,
      ...(document.description ? { description: document.description } : {}),
      taxable: net,
      vat: sign * row.vat,
      ...(relevantInvoiceNumber ? { relevantInvoiceNumber } : {}),
      ...(relevantInvoiceDate ? { relevantInvoiceDate } : {}),
      rateBps: row.rateBps,
    });
    signed(row.rateBps === SECTION_D_RATE_BPS ? sales.sectionD : sales.sectionB, net);
  }
  return sales;
}

export type EvidenceCheckFunction = (input: EvidencePurchase, exemptCodes: readonly string[] | null) => EvidenceCheck;

// Section F asks only for the supplier's PIN and an invoice number: no account is let off.
const NO_EXEMPT_ACCOUNTS: string[] = [];

export function vatPurchases(book: VatBook, check: EvidenceCheckFunction): VatPurchases {
  const evidence = byEntry(book.evidence);
  const contacts = byId(book.contacts);
  const purchases: VatPurchases = { rows: [], inputVat: 0, leftOut: { count: 0, vat: 0, purchases: [] } };
  for (const counted of countedRows(book.vat, book.entries)) {
    const { row, sign, entry } = counted;
    if (row.kind !== "purchase" || !carriesVat(row) || row.vat === 0) continue;
    const proof = evidence.get(row.entryId);
    const contactId = lineContact(entry);
    const contact = contactId ? contacts.get(contactId) : undefined;
    const supplierPin = kraPin(proof?.supplierTaxId) || kraPin(contact?.taxId);
    const invoiceNumber = text(proof?.invoiceRef);
    const vat = sign * row.vat;
    const verdict = check({ accountCode: "", supplierPin, invoiceRef: invoiceNumber, informal: proof?.informalSeller === true }, NO_EXEMPT_ACCOUNTS);
    const memo = text(entry?.memo);
    const supplierName = text(proof?.supplierName) || text(contact?.name);
    if (verdict !== "ok") {
      purchases.leftOut.count += 1;
      purchases.leftOut.vat += vat;
      purchases.leftOut.purchases.push({ name: supplierName || memo || UNNAMED_PURCHASE, date: counted.date, vat, reason: verdict });
      continue;
    }
    const invoiceDate = text(proof?.invoiceDate) || counted.date;
    const reversed = sign < 0;
    purchases.rows.push({
      typeOfPurchase: LOCAL_PURCHASE,
      supplierPin,
      supplierName,
      invoiceDate: reversed ? counted.date : invoiceDate,
      invoiceNumber,
      ...(memo ? { description: memo } : {}),
      taxable: sign * row.net,
      vat,
      ...(reversed ? { relevantInvoiceNumber: invoiceNumber, relevantInvoiceDate: invoiceDate } : {}),
    });
    purchases.inputVat += vat;
  }
  return purchases;
}
