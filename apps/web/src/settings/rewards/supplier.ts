// Accepting a supplier invitation: who sent it, how the page names them, and
// the request the acceptance sends.
import { normalisePhone } from "@/packs/phone";
import type { SupplierAcceptance } from "@/rewards-common/rewards-api";
import { normalisePin } from "./rules";

export const SUPPLIER_PIN_MESSAGE = "Enter a PIN like P051234567X.";
export const SUPPLIER_PHONE_MESSAGE = "Enter the M-PESA number that pays.";
const BUSINESS_NAME_MAX = 100;

export interface SupplierSender {
  active?: boolean;
  firstName?: string;
  town?: string;
  disclosure?: string;
}

/** The page's title: the sender by first name while their invitation stands. */
export function supplierTitle(sender: SupplierSender | undefined): string {
  const name = sender?.active ? sender.firstName?.trim() : "";
  return name ? `${name} asked for eTIMS invoices` : "A customer asked for eTIMS invoices";
}

/** The card's heading, with the sender's town when they gave one. */
export function supplierHeading(sender: SupplierSender): string {
  const name = sender.firstName?.trim() || "A customer";
  const town = sender.town?.trim();
  return town ? `${name} from ${town} invited you` : `${name} invited you`;
}

export interface SupplierForm {
  kraPin: string;
  payerPhone: string;
}


/** The acceptance as sent, or null while the PIN or the phone is not of its form. */
export function supplierAcceptance(
  code: string,
  form: SupplierForm,
  book: { lineage: string; businessName: string | null },
  deviceId: string,
): SupplierAcceptance | null {
  const kraPin = normalisePin(form.kraPin);
  const payerPhone = normalisePhone(form.payerPhone);
  if (kraPin === null || payerPhone === null) return null;
  const name = book.businessName?.trim().slice(0, BUSINESS_NAME_MAX);
  return { r: code, kraPin, payerPhone, bookLineage: book.lineage, ...(name ? { businessName: name } : {}), deviceId };
}
