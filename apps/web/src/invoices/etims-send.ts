// An issued invoice as the fiscal sale KRA signs: its lines with the KRA category,
// units and item code the books keep for each name sold, the customer, and how it was
// paid. The books write each line's quantity, tax band and totals from the invoice
// itself and refuse what does not agree with it; a line whose name has no category
// cannot be signed, so it is named here instead of being sent.
import { itemKey, type ItemMapping } from "@/etims/items";
import type { SalePricer } from "./sales-rules";
import type { Invoice, InvoicePayment } from "./sales-types";

export type PaymentType = "CASH" | "MOBILE_MONEY" | "CARD" | "BANK" | "CREDIT" | "OTHER";

const PAYMENT_BY_ROLE: Readonly<Record<string, PaymentType>> = { cash: "CASH", mobileMoney: "MOBILE_MONEY", bank: "BANK" };

/**
 * How the sale was paid: on credit while anything is owed, else by the account of
 * the last payment that still stands.
 */
export function paymentType(invoice: Pick<Invoice, "outstanding">, payments: readonly InvoicePayment[], roleOf: (accountId: string) => string | undefined): PaymentType {
  if (invoice.outstanding > 0) return "CREDIT";
  const standing = payments.filter((payment) => !payment.reversalEntryId);
  const last = standing.at(-1);
  if (!last) return "CREDIT";
  return PAYMENT_BY_ROLE[roleOf(last.moneyAccountId) ?? ""] ?? "OTHER";
}

export interface SaleDocument {
  kind: "sale";
  invoiceId: string;
  ref: string;
  payload: Record<string, unknown>;
  subtotal: number;
  tax: number;
}

/** The lines eTIMS has no item for yet, by name, once each, in line order: the sale cannot go to KRA until each has one. */
export function unmappedLines<L extends { description: string }>(lines: readonly L[], mappings: readonly Pick<ItemMapping, "key">[]): L[] {
  const known = new Set(mappings.map((mapping) => mapping.key));
  const named = new Set<string>();
  return lines.filter((line) => {
    const key = itemKey(line.description);
    if (key === "" || known.has(key) || named.has(key)) return false;
    named.add(key);
    return true;
  });
}

export type SaleBuild = { ok: true; document: SaleDocument; payload: Record<string, unknown> } | { ok: false; unmapped: string[] };

/**
 * The sale document of `invoice` under the reference `ref`, or the names of its lines
 * that have no KRA category yet (each once, as typed on the invoice).
 */
export function saleDocument(
  invoice: Pick<Invoice, "id" | "issueDate" | "customerName" | "lines" | "subtotal" | "tax">,
  ref: string,
  mappings: readonly ItemMapping[],
  customer: { pin?: string | null; payment: PaymentType },
): SaleBuild {
  const byKey = new Map(mappings.map((mapping) => [mapping.key, mapping]));
  const unmapped: string[] = [];
  const lines = invoice.lines.map((line) => {
    const mapping = byKey.get(itemKey(line.description));
    if (!mapping) {
      if (!unmapped.includes(line.description.trim())) unmapped.push(line.description.trim());
      return null;
    }
    return {
      name: line.description.trim(),
      itemClassCode: mapping.itemClassCode,
      packagingUnit: mapping.packagingUnit,
      quantityUnit: mapping.quantityUnit,
      taxType: mapping.taxType,
      quantity: line.quantity,
      unitPrice: line.unitPrice,
      ...(mapping.itemCode ? { itemCode: mapping.itemCode } : {}),
      ...(mapping.kind ? { kind: mapping.kind } : {}),
    };
  });
  if (unmapped.length > 0) return { ok: false, unmapped };
  const pin = customer.pin?.trim();
  const payload = {
    traderInvoiceNumber: ref,
    date: invoice.issueDate,
    paymentType: customer.payment,
    customer: { name: invoice.customerName, ...(pin ? { pin } : {}) },
    lines,
  };
  return { ok: true, payload, document: { kind: "sale", invoiceId: invoice.id, ref, payload, subtotal: invoice.subtotal, tax: invoice.tax } };
}

/** The patch that puts a sale KRA refused back in the queue with new details. */
export function resendPatch(payload: Record<string, unknown>) {
  return { state: "pending_etims", payload, attempts: 0, nextAttemptAt: null, errorCode: "resubmitted", error: null };
}

export interface CreditNoteDocument {
  kind: "credit_note";
  invoiceId: string;
  ref: string;
  originalRef: string;
  payload: Record<string, unknown>;
  subtotal: number;
  tax: number;
}

/** What a line credits: its position on the invoice and how much of it. */
export interface CreditedLine {
  invoiceLine: number;
  quantity: number;
}

/**
 * The fiscal credit note of the credited lines of an invoice KRA signed, under the new
 * reference `ref`: each line as the signed sale named it at KRA, with the quantity
 * credited and the stock item it returns, priced as the invoice sold it (a discount in
 * proportion), or the sentence that says why it cannot be built.
 */
export function fiscalCreditNote(
  invoice: Pick<Invoice, "id" | "lines">,
  sale: { ref: string; payload: Record<string, unknown> },
  credited: readonly CreditedLine[],
  details: { ref: string; date: string; reason: string },
  price: SalePricer,
): { ok: true; document: CreditNoteDocument } | { ok: false; message: string } {
  if (credited.length === 0) return { ok: false, message: "Enter a quantity to credit on at least one line" };
  const signedLines = Array.isArray(sale.payload.lines) ? (sale.payload.lines as unknown[]) : [];
  const lines: Record<string, unknown>[] = [];
  let subtotal = 0;
  let tax = 0;
  for (const line of credited) {
    const sold = invoice.lines[line.invoiceLine];
    if (!sold) return { ok: false, message: "A credited line is not on this invoice" };
    const discount = sold.discount ? Math.min(sold.discount, Math.round((sold.discount * line.quantity) / sold.quantity)) : 0;
    const totals = price([
      {
        quantity: line.quantity,
        unitPrice: sold.unitPrice,
        ...(discount > 0 ? { discount } : {}),
        taxRateBps: sold.taxRateBps,
        ...(sold.taxClass ? { taxClass: sold.taxClass } : {}),
        priceIncludesVat: sold.priceIncludesVat === true,
      },
    ]);
    if (totals.subtotal === null || totals.tax === null) return { ok: false, message: "A credited line cannot be priced. Check the quantities" };
    subtotal += totals.subtotal;
    tax += totals.tax;
    const signed = signedLines[line.invoiceLine];
    const named = signed && typeof signed === "object" ? (signed as Record<string, unknown>) : { name: sold.description.trim() };
    lines.push({
      ...named,
      quantity: line.quantity,
      unitPrice: sold.unitPrice,
      lineTotal: totals.subtotal + totals.tax,
      lineTax: totals.tax,
      discount: 0,
      ...(sold.itemId ? { itemId: sold.itemId } : {}),
    });
  }
  const { paymentType, customer } = sale.payload;
  const payload = {
    traderInvoiceNumber: details.ref,
    originalTraderInvoiceNumber: sale.ref,
    date: details.date,
    reason: details.reason.trim(),
    ...(paymentType !== undefined ? { paymentType } : {}),
    ...(customer !== undefined ? { customer } : {}),
    lines,
  };
  return { ok: true, document: { kind: "credit_note", invoiceId: invoice.id, ref: details.ref, originalRef: sale.ref, payload, subtotal, tax } };
}
