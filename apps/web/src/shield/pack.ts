// The Kenyan pack's purchase-evidence rules as the Shield uses them: the evidence
// check, the buyer-initiated invoice window, the extra income tax when expenses are
// disallowed and the two WhatsApp messages. They run in the core module, so the
// rules are the pack's own and never a second copy here; the tab takes them as one
// record so its tests can hand it others.
import { kePack, type BiiDates, type BiiStatus, type DisallowedTaxInput, type EvidenceCheck, type SellerReminder, type SupplierAsk } from "@/wasm/ke-pack";

export type { BiiDates, BiiStatus, DisallowedTaxInput, EvidenceCheck };

export interface EvidenceBasis {
  accountCode: string;
  supplierPin: string | null;
  invoiceRef: string | null;
  informal: boolean;
}

export interface ShieldPack {
  purchaseEvidenceCheck(purchase: EvidenceBasis, exemptCodes: string[] | null): EvidenceCheck;
  biiStatus(dates: BiiDates, today: string): BiiStatus;
  disallowedTaxEstimate(input: DisallowedTaxInput): number;
  supplierAskMessage(ask: SupplierAsk): string;
  sellerReminderMessage(reminder: SellerReminder): string;
}

export const shieldPack: ShieldPack = {
  purchaseEvidenceCheck: (purchase, exemptCodes) => kePack.purchaseEvidenceCheck(purchase, exemptCodes),
  biiStatus: (dates, today) => kePack.biiStatus(dates, today),
  disallowedTaxEstimate: (input) => kePack.disallowedTaxEstimate(input),
  supplierAskMessage: (ask) => kePack.supplierAskMessage(ask),
  sellerReminderMessage: (reminder) => kePack.sellerReminderMessage(reminder),
};
