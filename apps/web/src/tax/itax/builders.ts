// What the iTax files view asks of the Kenyan pack in the core module: the tax workings,
// the iTax file builders and the purchase evidence check. The view takes them as one
// object, so its row assembly is tested with builders of the test's own.
import { DbError } from "@/base/db-error";

export interface WorkingLine {
  label: string;
  amount: number | null;
  note?: string;
  emphasis?: boolean;
}

export interface TaxWorkingResult {
  title: string;
  period: { from?: string; to: string };
  lines: WorkingLine[];
  warnings: string[];
  dueDate?: string;
  usesUnverifiedRules: boolean;
}

/** A journal entry as the workings read it: a date and signed lines. */
export interface WorkingEntry {
  id: string;
  date: string;
  source: string;
  lines: { accountId: string; amount: number }[];
}

export interface TaxWorkingInput {
  accounts: { id: string; code: string; name: string; type: string; taxTag?: string | null }[];
  entries: WorkingEntry[];
  period: { from?: string; to: string };
  settings: Record<string, never>;
  booksStart: string | null;
}

export interface VatSaleRow {
  customerPin: string;
  customerName: string;
  etrSerial?: string;
  invoiceDate: string;
  invoiceNumber: string;
  description?: string;
  taxable: number;
  vat: number;
  relevantInvoiceNumber?: string;
  relevantInvoiceDate?: string;
  rateBps: number;
}

export interface VatSalesFiles {
  sectionB: string;
  sectionD: string;
  countB: number;
  countD: number;
}

export interface VatPurchaseRow {
  typeOfPurchase?: string;
  supplierPin: string;
  supplierName: string;
  invoiceDate: string;
  invoiceNumber: string;
  description?: string;
  customEntryNumber?: string;
  taxable: number;
  vat: number;
  relevantInvoiceNumber?: string;
  relevantInvoiceDate?: string;
}

export interface EtimsPurchaseRow {
  supplierPin: string;
  supplierName: string;
  invoiceDate: string;
  invoiceNumber: string;
  description: string;
  amount: number;
}

export interface TaxWorksheet {
  title: string;
  period: { from?: string; to: string };
  business: string;
  pin: string;
  whereOnItax: string;
  summary: string[];
  lines: { label: string; amount: number | null; note?: string }[];
  notes: string[];
}

export interface EvidenceCheckInput {
  accountCode: string;
  supplierPin: string;
  invoiceRef: string;
  informal: boolean;
}

export type EvidenceCheck = "ok" | "exempt" | "missing-invoice" | "missing-pin" | "invalid-pin" | "invalid-invoice";

export interface ItaxBuilders {
  working(id: string, input: TaxWorkingInput): TaxWorkingResult;
  itaxVatSales(rows: VatSaleRow[], withHeader: boolean): VatSalesFiles;
  itaxVatPurchases(rows: VatPurchaseRow[], withHeader: boolean): string;
  etimsPurchasesList(rows: EtimsPurchaseRow[], withHeader: boolean): string;
  taxWorksheet(sheet: TaxWorksheet): string;
  /** `exemptCodes` null: the pack's own list of accounts that need no invoice. */
  purchaseEvidenceCheck(input: EvidenceCheckInput, exemptCodes: string[] | null): EvidenceCheck;
}

const NOT_IN_MODULE = "The tax rules could not start. Reload the app and try again.";

function missing(): never {
  throw new DbError(NOT_IN_MODULE, "ENGINE_NOT_STARTED");
}

// Stands in until the core module carries the Kenyan pack's workings and file builders.
export const packBuilders: ItaxBuilders = {
  working: missing,
  itaxVatSales: missing,
  itaxVatPurchases: missing,
  etimsPurchasesList: missing,
  taxWorksheet: missing,
  purchaseEvidenceCheck: missing,
};
