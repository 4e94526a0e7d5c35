// Filling the record form from a photo of a receipt: the assistant service's reader
// gives each field with its confidence, and in Kenyan books an eTIMS QR code in the
// photo gives the supplier's PIN. Only what the person has not typed is filled; what
// was read less than surely is marked until they change it.
import { normalizePin } from "@/packs/kra-pin";
import type { Account } from "./categories";
import type { Contact } from "./contacts";

/** A field as the reader answers it. */
interface ReadField<T> {
  value?: T | null;
  confidence?: string | number | null;
}

export interface ReceiptReading {
  total?: ReadField<number>;
  currency?: ReadField<string>;
  lineItems?: ReadField<string>[];
  paymentMethod?: ReadField<string>;
  supplierName?: ReadField<string>;
  supplierPin?: ReadField<string>;
  invoiceNumber?: ReadField<string>;
}

/** What the reader of the page was given: the photo, answered with its reading. */
export type ReceiptReader = (image: Blob) => Promise<ReceiptReading>;

let reader: ReceiptReader | null = null;

/** Plugged in at start where the assistant service is reachable; without it the form offers no reading. */
export function setReceiptReader(next: ReceiptReader | null): void {
  reader = next;
}

export function receiptReader(): ReceiptReader | null {
  return reader;
}

export type FilledField = "amount" | "note" | "moneyAccountId" | "supplierPin" | "invoiceRef" | "contactId" | "newContactName";

export interface ReceiptFill {
  values: Partial<{ amount: number; note: string; moneyAccountId: string; supplierPin: string; invoiceRef: string; contactId: string; newContactName: string }>;
  /** Filled from a reading that was not sure. */
  marked: Set<FilledField>;
  currencyWarning: string | null;
  pinFromQr: boolean;
}

export interface FillContext {
  currency: { code: string; exponent: number };
  kenyan: boolean;
  places: readonly Account[];
  contacts: readonly Contact[];
  /** The eTIMS QR's PIN, when the photo held one. */
  qrPin: string | null;
  edited: ReadonlySet<FilledField>;
}

export const NOTE_LIMIT = 200;
const METHOD_ROLES: Readonly<Record<string, string>> = { cash: "cash", mpesa: "mobileMoney", card: "bank" };
const PIN_IN_TEXT = /[AP]\d{9}[A-Z]/;

const sure = (field: ReadField<unknown> | undefined) => field?.confidence === "high" || (typeof field?.confidence === "number" && field.confidence >= 0.9);
const text = (field: ReadField<string> | undefined) => (typeof field?.value === "string" ? field.value.trim() : "");
const plain = (name: string) => name.toLowerCase().replace(/[^a-z0-9]/g, "");

/** The PIN an eTIMS QR code's text carries, when it carries one. */
export function pinInQr(content: string): string | null {
  return PIN_IN_TEXT.exec(content.toUpperCase())?.[0] ?? null;
}

/** The line items' descriptions joined, stopping before the note would pass its limit. */
export function noteOfItems(items: readonly ReadField<string>[]): string {
  let note = "";
  for (const item of items) {
    const description = text(item);
    if (!description) continue;
    const next = note ? `${note}, ${description}` : description;
    if (next.length > NOTE_LIMIT) break;
    note = next;
  }
  return note;
}

export function fillFromReading(reading: ReceiptReading, context: FillContext): ReceiptFill {
  const fill: ReceiptFill = { values: {}, marked: new Set(), currencyWarning: null, pinFromQr: false };
  const put = <K extends FilledField>(field: K, value: ReceiptFill["values"][K] | undefined, certain: boolean) => {
    if (value === undefined || value === "" || context.edited.has(field)) return;
    fill.values[field] = value;
    if (!certain) fill.marked.add(field);
  };

  const total = reading.total?.value;
  const currency = text(reading.currency).toUpperCase();
  if (typeof total === "number" && Number.isFinite(total) && total > 0) {
    if (currency && currency !== context.currency.code.toUpperCase()) {
      fill.currencyWarning = `This receipt is in ${currency}. Enter the amount in ${context.currency.code}.`;
    } else {
      put("amount", Math.round(total * 10 ** context.currency.exponent), sure(reading.total) && (!reading.currency || sure(reading.currency)));
    }
  }
  const items = reading.lineItems ?? [];
  put("note", noteOfItems(items), items.every(sure));
  const role = METHOD_ROLES[text(reading.paymentMethod).toLowerCase()];
  const place = role ? context.places.find((account) => account.role === role) : undefined;
  put("moneyAccountId", place?.id, sure(reading.paymentMethod));

  if (!context.kenyan) return fill;
  const readPin = normalizePin(text(reading.supplierPin));
  const pin = context.qrPin ? normalizePin(context.qrPin) : readPin;
  if (pin && !context.edited.has("supplierPin")) fill.pinFromQr = !!context.qrPin;
  put("supplierPin", pin, !!context.qrPin || sure(reading.supplierPin));
  put("invoiceRef", text(reading.invoiceNumber), sure(reading.invoiceNumber));
  const name = text(reading.supplierName);
  const suppliers = context.contacts.filter((contact) => contact.kind === "supplier" || contact.kind === "both");
  const byPin = pin ? suppliers.find((contact) => contact.taxId && normalizePin(contact.taxId) === pin) : undefined;
  const byName = name ? suppliers.find((contact) => plain(contact.name) === plain(name)) : undefined;
  const supplier = byPin ?? byName;
  if (supplier) put("contactId", supplier.id, !!byPin || sure(reading.supplierName));
  else if (!context.edited.has("contactId")) put("newContactName", name, sure(reading.supplierName));
  return fill;
}

/** The receipt line's words once the reading is in. */
export function fillMessage(fill: ReceiptFill): string {
  if (Object.keys(fill.values).length === 0) return "Couldn't read this receipt. Fill it in by hand.";
  return fill.marked.size > 0 ? "Filled in from the receipt. Check the marked fields, then save." : "Filled in from the receipt. Check it, then save.";
}

/** Reads the eTIMS QR code of a photo where the browser can look for one; none otherwise. */
export async function qrPinOf(image: Blob): Promise<string | null> {
  const Detector = (globalThis as { BarcodeDetector?: new (options: { formats: string[] }) => { detect(source: ImageBitmap): Promise<{ rawValue: string }[]> } }).BarcodeDetector;
  if (!Detector || typeof createImageBitmap !== "function") return null;
  try {
    const bitmap = await createImageBitmap(image);
    const codes = await new Detector({ formats: ["qr_code"] }).detect(bitmap);
    bitmap.close();
    for (const code of codes) {
      const pin = pinInQr(code.rawValue);
      if (pin) return pin;
    }
  } catch {
    // A photo the browser cannot look into still has the reader's PIN.
  }
  return null;
}

/** The photo types the reader takes. */
export const READABLE_PHOTOS: ReadonlySet<string> = new Set(["image/jpeg", "image/png", "image/webp"]);
