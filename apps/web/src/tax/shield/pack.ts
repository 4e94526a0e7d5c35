// The Kenyan pack's purchase-evidence rules as the Shield uses them: the evidence
// check, the buyer-initiated invoice window, the extra income tax when expenses are
// disallowed and the two WhatsApp messages. They run in the core module, so the
// rules are the pack's own and never a second copy here.
import { coreRequest } from "@/wasm/core";

export type EvidenceCheck = "ok" | "exempt" | "missing-invoice" | "missing-pin" | "invalid-pin" | "invalid-invoice";
export type BiiStatusWord = "pending" | "remind" | "approved" | "rejected" | "expired";

export interface BiiStatus {
  status: BiiStatusWord;
  daysLeft: number;
}

export interface EvidenceBasis {
  accountCode: string;
  supplierPin: string | null;
  invoiceRef: string | null;
  informal: boolean;
}

export interface BiiDates {
  raisedOn: string;
  approvedOn?: string | null;
  rejectedOn?: string | null;
}

export interface DisallowedTaxInput {
  profitToDate: number;
  period: { from?: string; to: string };
  booksStart?: string;
  disallowed: number;
}

export interface ShieldPack {
  purchaseEvidenceCheck(purchase: EvidenceBasis, exemptCodes: string[] | null): EvidenceCheck;
  biiStatus(dates: BiiDates, today: string): BiiStatus;
  disallowedTaxEstimate(input: DisallowedTaxInput): number;
  supplierAskMessage(input: { supplier: string; business: string; amount: number; date: string; businessPin?: string }): string;
  sellerReminderMessage(input: { seller: string; business: string; amount: number; date: string }): string;
}

export const shieldPack: ShieldPack = {
  purchaseEvidenceCheck: (purchase, exemptCodes) => coreRequest<EvidenceCheck>("purchaseEvidenceCheck", [purchase, exemptCodes]),
  biiStatus: (dates, today) => coreRequest<BiiStatus>("biiStatus", [dates, today]),
  disallowedTaxEstimate: (input) => coreRequest<number>("disallowedTaxEstimate", [input]),
  supplierAskMessage: (input) => coreRequest<string>("supplierAskMessage", [input]),
  sellerReminderMessage: (input) => coreRequest<string>("sellerReminderMessage", [input]),
};
