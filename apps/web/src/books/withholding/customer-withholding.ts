// VAT a customer withheld, as an invoice's payment dialog takes it: the value left to
// withhold on, the 2% worked out by the engine's rate rule, the refusals on saving and
// the one engine call, under one request key per dialog so a repeated save records once.
import { db } from "@/engine/client";
import { core } from "@/wasm/core";
import type { WithholdingCertificate } from "./records";
import { isVatClass } from "@/bill-withholding/codes";

export const CUSTOMER_VAT_RATE_BPS = 200;

/** Whether an invoice's payment dialog offers the fields: Kenyan books with withholding on, an invoice with VAT. */
export function customerWithheldOffered(facts: { packId: string | null; withholdingOn: boolean; invoiceTax: number }): boolean {
  return facts.packId === "ke" && facts.withholdingOn && facts.invoiceTax > 0;
}

/** A line of the invoice: its amount before VAT and its VAT class and rate. */
export interface InvoiceLineNet {
  net: number;
  taxClass: string | null;
  taxRateBps: number;
}

export interface CustomerWithheldDraft {
  on: boolean;
  /** The VAT-able value; null while the field reads as no amount. */
  taxable: number | null;
  /** The VAT withheld when it differs from the worked amount; null keeps the worked one. */
  amountOverride: number | null;
  note: string;
  certificateNumber: string;
}

export const EMPTY_CUSTOMER_WITHHELD: CustomerWithheldDraft = {
  on: false,
  taxable: null,
  amountOverride: null,
  note: "",
  certificateNumber: "",
};

function carriesVat(line: InvoiceLineNet): boolean {
  return line.taxClass === null || line.taxClass === "" ? line.taxRateBps > 0 : isVatClass(line.taxClass);
}

/** What is left to withhold on: the VAT-carrying lines' nets less what live certificates already hold. */
export function vatableLeft(invoiceId: string, lines: readonly InvoiceLineNet[], certificates: readonly WithholdingCertificate[]): number {
  const base = lines.reduce((sum, line) => (carriesVat(line) ? sum + line.net : sum), 0);
  const held = certificates.reduce(
    (sum, row) => (row.invoiceId === invoiceId && row.status !== "reversed" ? sum + row.taxable : sum),
    0,
  );
  return Math.max(0, base - held);
}

export function workedVat(taxable: number): number {
  return core.applyRate(taxable, CUSTOMER_VAT_RATE_BPS);
}

/** Switching it on: the value left and the cash the customer paid on it. */
export function switchedOnDraft(draft: CustomerWithheldDraft, outstanding: number, left: number): { draft: CustomerWithheldDraft; cash: number } {
  return { draft: { ...draft, on: true, taxable: left, amountOverride: null }, cash: Math.max(0, outstanding - workedVat(left)) };
}

export function withheldAmount(draft: CustomerWithheldDraft): number {
  return draft.amountOverride ?? workedVat(draft.taxable ?? 0);
}

function differs(draft: CustomerWithheldDraft): boolean {
  return draft.amountOverride !== null && draft.amountOverride !== workedVat(draft.taxable ?? 0);
}

export const VALUE_MISSING = "Enter the VAT-able value";
export const CERTIFICATE_MISSING = "Enter the certificate number";
export const NOTE_MISSING = "Explain the different amount";

export function customerWithheldProblem(draft: CustomerWithheldDraft): string | null {
  if (draft.taxable === null || draft.taxable <= 0) return VALUE_MISSING;
  if (draft.certificateNumber.trim() === "") return CERTIFICATE_MISSING;
  if (differs(draft) && draft.note.trim() === "") return NOTE_MISSING;
  return null;
}

/** The payment the dialog records, besides what was withheld. */
export interface WithheldPayment {
  invoiceId: string;
  date: string;
  moneyAccountId: string;
  cash: number;
  paymentReference: string;
}

export function customerWithholdingInput(draft: CustomerWithheldDraft, payment: WithheldPayment, requestKey: string) {
  const reference = payment.paymentReference.trim();
  return {
    invoiceId: payment.invoiceId,
    date: payment.date,
    moneyAccountId: payment.moneyAccountId,
    cash: payment.cash,
    paymentReference: reference === "" ? null : reference,
    taxable: draft.taxable ?? 0,
    ...(differs(draft) ? { amountOverride: draft.amountOverride, note: draft.note.trim() } : {}),
    certificateNumber: draft.certificateNumber.trim(),
    requestKey,
  };
}

/**
 * The dialog's recorder: its key is made once, so saving again after a lost reply
 * finds the first settlement instead of recording a second one, and a save while one
 * runs joins it. Answers the refusal, or null once recorded.
 */
export function customerWithholdingRecorder(newKey: () => string = () => crypto.randomUUID()) {
  const requestKey = newKey();
  let running: Promise<string | null> | null = null;
  const record = async (draft: CustomerWithheldDraft, payment: WithheldPayment): Promise<string | null> => {
    await db.recordCustomerWithholding(customerWithholdingInput(draft, payment, requestKey));
    return null;
  };
  return {
    requestKey,
    save(draft: CustomerWithheldDraft, payment: WithheldPayment): Promise<string | null> {
      const problem = customerWithheldProblem(draft);
      if (problem) return Promise.resolve(problem);
      running ??= record(draft, payment).finally(() => {
        running = null;
      });
      return running;
    },
  };
}
