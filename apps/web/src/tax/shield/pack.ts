// The Kenyan pack's purchase-evidence rules as the Shield uses them: the evidence
// check, the buyer-initiated invoice window, the extra income tax when expenses are
// disallowed and the two WhatsApp messages. They run in the core module, so the
// rules are the pack's own and never a second copy here; the tab takes them as one
// record so its tests can hand it others.
import { kePack, type BiiDates, type BiiStatus, type DisallowedTaxInput, type EvidenceCheck, type SellerReminder, type SupplierAsk } from "@/wasm/ke-pack";
import { taxPack, type TaxWorkingAccount, type TaxWorkingPeriod } from "@/wasm/tax";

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

// A profit stands in the income tax working as one entry on a chart of two accounts.
const PROFIT_CHART: TaxWorkingAccount[] = [
  { id: "income", type: "income" },
  { id: "held", type: "asset" },
];

/** The pack's income tax estimate for the year on a profit to date, projected as the working projects it. */
export function incomeTaxOn(profit: number, period: TaxWorkingPeriod, booksStart?: string | null): number {
  const entries = profit === 0 ? [] : [{ id: "profit", date: period.from ?? period.to, source: "manual", lines: [{ accountId: "income", amount: -profit }, { accountId: "held", amount: profit }] }];
  const result = taxPack.working("ke.income-tax", { accounts: PROFIT_CHART, entries, period, ...(booksStart ? { booksStart } : {}), settings: {} });
  const headline = result.lines.find((line) => line.emphasis) ?? result.lines.at(-1);
  return headline?.amount ?? 0;
}

export const shieldPack: ShieldPack = {
  purchaseEvidenceCheck: (purchase, exemptCodes) => kePack.purchaseEvidenceCheck(purchase, exemptCodes),
  biiStatus: (dates, today) => kePack.biiStatus(dates, today),
  // The core's own estimate wants the resident bands from its caller, and the
  // interface holds none: the income tax working, which reads them from the pack's
  // table, is asked with and without the disallowed expenses instead.
  disallowedTaxEstimate: ({ profitToDate, period, booksStart, disallowed }) => {
    const range = { ...(period.from ? { from: period.from } : {}), to: period.to };
    return incomeTaxOn(profitToDate + disallowed, range, booksStart) - incomeTaxOn(profitToDate, range, booksStart);
  },
  supplierAskMessage: (ask) => kePack.supplierAskMessage(ask),
  sellerReminderMessage: (reminder) => kePack.sellerReminderMessage(reminder),
};
