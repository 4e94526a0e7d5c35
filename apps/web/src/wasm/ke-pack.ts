// The Kenyan pack's iTax file builders, purchase-evidence rules, statutory
// payroll figures and HR rules, run in the core module so the screens write
// files, check purchases and preview pay by the pack's own rules. Amounts are minor units, dates YYYY-MM-DD; a failure throws a
// DbError with the engine's sentence.
import { coreRequest } from "./core";

/** A sale to a customer with a KRA PIN; other members of the screen's row are ignored. */
export interface ItaxVatSaleRow {
  customerPin: string;
  customerName: string;
  etrSerial?: string | null;
  invoiceDate: string;
  invoiceNumber: string;
  description?: string | null;
  taxable: number;
  vat: number;
  relevantInvoiceNumber?: string | null;
  relevantInvoiceDate?: string | null;
  rateBps: number;
}

/** Section B holds every rate but 800 bps, which goes to Section D. */
export interface ItaxVatSalesFiles {
  sectionB: string;
  sectionD: string;
  countB: number;
  countD: number;
}

export interface ItaxVatPurchaseRow {
  typeOfPurchase?: string | null;
  supplierPin: string;
  supplierName: string;
  invoiceDate: string;
  invoiceNumber: string;
  description?: string | null;
  customEntryNumber?: string | null;
  taxable: number;
  vat: number;
  relevantInvoiceNumber?: string | null;
  relevantInvoiceDate?: string | null;
}

export interface EtimsPurchaseListRow {
  supplierPin: string;
  supplierName: string;
  invoiceDate: string;
  invoiceNumber: string;
  description: string;
  amount: number;
}

export interface TaxWorksheetLine {
  label: string;
  /** null for a line that only shows a rate. */
  amount: number | null;
  note?: string | null;
}

export interface TaxWorksheet {
  title: string;
  period: { from?: string | null; to: string };
  business: string;
  pin: string;
  whereOnItax: string;
  summary: string[];
  lines: TaxWorksheetLine[];
  notes: string[];
}

export type EvidenceCheck = "ok" | "exempt" | "missing-invoice" | "missing-pin" | "invalid-pin" | "invalid-invoice";

/** A purchase as the Shield holds it; other members are ignored. */
export interface EvidencePurchase {
  accountCode?: string;
  supplierPin?: string | null;
  invoiceRef?: string | null;
  informal?: boolean;
}

export interface BiiDates {
  raisedOn: string;
  approvedOn?: string | null;
  rejectedOn?: string | null;
}

export type BiiState = "pending" | "remind" | "approved" | "rejected" | "expired";

export interface BiiStatus {
  status: BiiState;
  daysLeft: number;
}

export interface DisallowedTaxInput {
  profitToDate: number;
  period: { from?: string | null; to: string };
  booksStart?: string | null;
  disallowed: number;
}

/** The resident bands in effect for the year: each band's upper bound (null for the last) and rate. */
export interface ResidentBands {
  bands: { upTo: number | null; rateBps: number }[];
  relief: number;
}

export interface SupplierAsk {
  supplier: string;
  business: string;
  amount: number;
  date: string;
  businessPin?: string | null;
}

export interface SellerReminder {
  seller: string;
  business: string;
  amount: number;
  date: string;
}

/** One monthly pay; taxable and NSSF gross default to the gross, residency to resident. */
export interface StatutoryPay {
  gross: number;
  insurancePremiums?: number | null;
  pension?: number | null;
  taxableGross?: number | null;
  nssfGross?: number | null;
  resident?: boolean | null;
  disabilityExempt?: number | null;
}

/** The pack's statutory result with its keys as the pack writes them, and the payslip's warnings. */
export interface StatutoryDeductions {
  result: { gross: number; paye: number; netPay: number; employerCost: number } & Record<string, unknown>;
  warnings: string[];
}

export const kePack = {
  /** The VAT3 sales sheets, each with the header unless withHeader is false. */
  itaxVatSales(rows: readonly ItaxVatSaleRow[], withHeader = true): ItaxVatSalesFiles {
    return coreRequest("itaxVatSales", [rows, withHeader]);
  },
  /** The VAT3 Section F purchases sheet. */
  itaxVatPurchases(rows: readonly ItaxVatPurchaseRow[], withHeader = true): string {
    return coreRequest("itaxVatPurchases", [rows, withHeader]);
  },
  etimsPurchasesList(rows: readonly EtimsPurchaseListRow[], withHeader = true): string {
    return coreRequest("etimsPurchasesList", [rows, withHeader]);
  },
  /** A TOT, MRI or income tax worksheet to type into iTax. */
  taxWorksheet(sheet: TaxWorksheet): string {
    return coreRequest("taxWorksheet", [sheet]);
  },
  /** With exemptCodes null the pack's default accounts need no invoice. */
  purchaseEvidenceCheck(purchase: EvidencePurchase, exemptCodes: readonly string[] | null = null): EvidenceCheck {
    return coreRequest("purchaseEvidenceCheck", [purchase, exemptCodes]);
  },
  biiStatus(dates: BiiDates, today: string): BiiStatus {
    return coreRequest("biiStatus", [dates, today]);
  },
  /**
   * The extra income tax for the year, in minor units of whole shillings; over the
   * pack's resident bands in effect on the period's end unless others are given.
   */
  disallowedTaxEstimate(input: DisallowedTaxInput, bands?: ResidentBands): number {
    return coreRequest("disallowedTaxEstimate", [input, bands ?? null]);
  },
  supplierAskMessage(ask: SupplierAsk): string {
    return coreRequest("supplierAskMessage", [ask]);
  },
  sellerReminderMessage(reminder: SellerReminder): string {
    return coreRequest("sellerReminderMessage", [reminder]);
  },
  /** One month's statutory deductions under the set in effect on the pay date. */
  statutoryDeductions(pay: StatutoryPay, payDate: string): StatutoryDeductions {
    return coreRequest("keStatutoryDeductions", [pay, payDate]);
  },
  /** The Kenyan HR rules, each with its source, as one record. */
  hrPack(): Record<string, unknown> {
    return coreRequest("keHrPack", []);
  },
};
