// The engine's records the iTax files are made from, as far as the view reads them,
// and the lookups the row assembly shares.
import { KRA_PIN, normalizePin } from "@/packs/kra-pin";
import type { AccountType } from "@/wasm/core";

export type TaxClass = "standard" | "reduced" | "zero_rated" | "exempt" | "non_vat";

export interface EntryVat {
  entryId: string;
  kind: "sale" | "purchase";
  taxClass: TaxClass;
  rateBps: number;
  net: number;
  vat: number;
  creditsInvoice?: string | null;
  creditsInvoiceDate?: string | null;
  /** The control unit's invoice number of a sale KRA signed. */
  etrSerial?: string | null;
}

export interface LedgerLine {
  accountId: string;
  amount: number;
  contactId?: string | null;
}

export interface LedgerEntry {
  id: string;
  date: string;
  memo?: string | null;
  source?: string | null;
  sourceRef?: string | null;
  reversesId?: string | null;
  lines: LedgerLine[];
}

export interface BookAccount {
  id: string;
  code: string;
  name: string;
  type: AccountType;
  taxTag?: string | null;
}

export interface BookContact {
  id: string;
  name: string;
  taxId?: string | null;
}

export interface BookInvoice {
  id: string;
  number: string;
  contactId?: string | null;
  customerName?: string | null;
  issueDate: string;
  entryId?: string | null;
  lines?: { description?: string | null }[];
}

export interface BookCreditNote {
  id: string;
  number: string;
  contactId?: string | null;
  customerName?: string | null;
  date: string;
  entryId?: string | null;
  reason?: string | null;
}

export interface PurchaseEvidence {
  entryId: string;
  supplierName?: string | null;
  supplierTaxId?: string | null;
  invoiceRef?: string | null;
  invoiceDate?: string | null;
  informalSeller?: boolean | null;
}

/** A trimmed text, or "" for one that is absent or blank. */
export function text(value: string | null | undefined): string {
  return (value ?? "").trim();
}

/** The PIN in KRA's form, or "" when there is none or it is not a PIN. */
export function kraPin(value: string | null | undefined): string {
  const pin = normalizePin(value ?? "");
  return KRA_PIN.test(pin) ? pin : "";
}

export function byId<T extends { id: string }>(rows: readonly T[]): Map<string, T> {
  return new Map(rows.map((row) => [row.id, row]));
}

export function byEntry<T extends { entryId?: string | null }>(rows: readonly T[]): Map<string, T> {
  const map = new Map<string, T>();
  for (const row of rows) if (row.entryId) map.set(row.entryId, row);
  return map;
}

/** The contact the entry's lines name first. */
export function lineContact(entry: LedgerEntry | undefined): string | undefined {
  return entry?.lines.find((line) => line.contactId)?.contactId ?? undefined;
}
