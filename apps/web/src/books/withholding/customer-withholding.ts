// VAT a customer withheld, as an invoice's payment dialog takes it: the value left to
// withhold on as the engine works it out, the 2% by the engine's rate rule, the refusals
// on saving and where each stands, and the one engine call, under one request key per
// dialog so a repeated save records once.
import { db } from "@/engine/client";
import { core } from "@/wasm/core";

export const CUSTOMER_VAT_RATE_BPS = 200;

/** Whether an invoice's payment dialog offers the fields: Kenyan books with withholding on, an invoice with VAT. */
export function customerWithheldOffered(facts: { packId: string | null; withholdingOn: boolean; invoiceTax: number }): boolean {
  return facts.packId === "ke" && facts.withholdingOn && facts.invoiceTax > 0;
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

/** What the engine says a customer may still withhold VAT on when paying the invoice. */
export interface CustomerWithholdingLeft {
  invoiceId: string;
  /** The VAT-carrying lines' nets less what live credit notes took back of them. */
  vatableBase: number;
  /** The taxable of the invoice's live certificates. */
  withheldTaxable: number;
  left: number;
}

/** The engine's figure of what is left to withhold on: the same one its settlement checks against. */
export async function vatableLeft(invoiceId: string): Promise<number> {
  const reply = (await db.customerWithholdingLeft(invoiceId)) as CustomerWithholdingLeft;
  return reply.left;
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

export const SETTLEMENT_REFUSED = "Check the invoice date, taxable value and outstanding balance";
export const AMOUNT_REFUSED = "Check the VAT withholding amount";

/** The facts a refusal of the settlement is weighed against, to stand at the field it is about. */
export interface SettlementFacts {
  date: string;
  issueDate: string;
  taxable: number | null;
  left: number;
}

/**
 * Where the engine's refusal of a settlement stands: its one sentence covers three checks,
 * so the field is the first of them the typed values fail (a date before the invoice's,
 * a value beyond what is left, else the cash beyond what is owed); the withheld amount's
 * own refusal at that amount. Null for any other refusal.
 */
export function settlementRefusalAt(message: string, facts: SettlementFacts): "date" | "value" | "cash" | "amount" | null {
  if (message.startsWith(AMOUNT_REFUSED)) return "amount";
  if (!message.startsWith(SETTLEMENT_REFUSED)) return null;
  if (facts.date < facts.issueDate) return "date";
  if ((facts.taxable ?? 0) > facts.left) return "value";
  return "cash";
}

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
