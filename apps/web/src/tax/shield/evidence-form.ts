// The "eTIMS details" form's rules: the checks of its fields, the evidence writes a
// save makes (this purchase in full, the supplier's other purchases only where they
// lack something) and the contact it adds or updates.
import { KRA_PIN, normalizePin } from "@/packs/kra-pin";
import type { Evidence, ShieldPurchase } from "@/shield/shield-rules";

export const INVOICE_REF_WRONG = "Invoice number looks wrong";
export const SUPPLIER_PIN_WRONG = "PIN looks wrong (like P051234567X)";
export const SUPPLIER_PIN_MAX = 14;
export const INVOICE_REF_MAX = 40;
export const SUPPLIER_NAME_MAX = 200;
export const SUPPLIER_PHONE_MAX = 40;

const INVOICE_REF = /^[A-Za-z0-9][A-Za-z0-9/-]{5,39}$/;

export function invoiceRefProblem(text: string): string | undefined {
  const ref = text.trim();
  return ref && !INVOICE_REF.test(ref) ? INVOICE_REF_WRONG : undefined;
}

export function supplierPinProblem(text: string): string | undefined {
  if (text.length > SUPPLIER_PIN_MAX) return SUPPLIER_PIN_WRONG;
  const pin = normalizePin(text);
  return pin && !KRA_PIN.test(pin) ? SUPPLIER_PIN_WRONG : undefined;
}

export interface EvidenceValues {
  supplierName: string;
  informal: boolean;
  invoiceRef: string;
  supplierPin: string;
  supplierPhone: string;
  /** Also give the supplier's other purchases the name, PIN and number. */
  alsoOthers: boolean;
}

export type EvidencePatch = Partial<Omit<Evidence, "entryId">>;

export interface EvidenceWrite {
  entryId: string;
  patch: EvidencePatch;
}

export function evidenceValues(purchase: ShieldPurchase): EvidenceValues {
  return {
    supplierName: purchase.supplierName ?? "",
    informal: purchase.informal,
    invoiceRef: purchase.invoiceRef ?? "",
    supplierPin: purchase.supplierPin ?? "",
    supplierPhone: purchase.supplierPhone ?? "",
    alsoOthers: true,
  };
}

const orNull = (text: string) => text.trim() || null;

/**
 * The writes of a save: this purchase takes every field (with its own date as the
 * invoice date); each other purchase, when asked, only the name, PIN and phone it lacks.
 */
export function evidenceWrites(purchase: ShieldPurchase, others: readonly ShieldPurchase[], values: EvidenceValues): EvidenceWrite[] {
  const name = orNull(values.supplierName);
  const pin = orNull(normalizePin(values.supplierPin));
  const phone = orNull(values.supplierPhone);
  const writes: EvidenceWrite[] = [
    {
      entryId: purchase.entryId,
      patch: { supplierName: name, supplierTaxId: pin, supplierPhone: phone, invoiceRef: orNull(values.invoiceRef), informalSeller: values.informal, invoiceDate: purchase.date },
    },
  ];
  if (!values.alsoOthers) return writes;
  for (const other of others) {
    const patch: EvidencePatch = {
      ...(name && !other.supplierName ? { supplierName: name } : {}),
      ...(pin && !other.supplierPin ? { supplierTaxId: pin } : {}),
      ...(phone && !other.supplierPhone ? { supplierPhone: phone } : {}),
    };
    if (Object.keys(patch).length > 0) writes.push({ entryId: other.entryId, patch: { ...patch, invoiceDate: other.date } });
  }
  return writes;
}

/** A contact as `listContacts` answers it; other members are ignored. */
export interface ShieldContact {
  id: string;
  kind: "customer" | "supplier" | "both";
  name: string;
  taxId?: string | null;
  phone?: string | null;
}

export type ContactUpsert =
  | { kind: "supplier"; name: string; taxId?: string; phone?: string }
  | { id: string; kind?: "both"; taxId?: string; phone?: string };

/**
 * The contact write of a save with a supplier name: the contact of that name (any
 * case) updated with the PIN and phone given and made a supplier too, or a new
 * supplier; null when there is no name or nothing to change.
 */
export function contactUpsert(values: Pick<EvidenceValues, "supplierName" | "supplierPin" | "supplierPhone">, found: readonly ShieldContact[]): ContactUpsert | null {
  const name = values.supplierName.trim();
  if (!name) return null;
  const pin = normalizePin(values.supplierPin);
  const phone = values.supplierPhone.trim();
  const given = { ...(pin ? { taxId: pin } : {}), ...(phone ? { phone } : {}) };
  const wanted = name.toLowerCase();
  const existing = found.find((contact) => contact.name.trim().toLowerCase() === wanted);
  if (!existing) return { kind: "supplier", name, ...given };
  const update = {
    ...(existing.kind === "customer" ? { kind: "both" as const } : {}),
    ...(pin && pin !== existing.taxId ? { taxId: pin } : {}),
    ...(phone && phone !== existing.phone ? { phone } : {}),
  };
  return Object.keys(update).length > 0 ? { id: existing.id, ...update } : null;
}

export function othersText(count: number): string {
  return `Also use this supplier name, PIN and number on ${count} ${count === 1 ? "other purchase" : "other purchases"} from them`;
}
