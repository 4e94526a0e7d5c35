// What the iTax files view asks of the Kenyan pack in the core module: the tax workings,
// the iTax file builders and the purchase evidence check. The view takes them as one
// object, so its row assembly is tested with builders of the test's own.
import { DbError } from "@/base/db-error";
import {
  kePack,
  type EtimsPurchaseListRow,
  type EvidenceCheck,
  type EvidencePurchase,
  type ItaxVatPurchaseRow,
  type ItaxVatSaleRow,
  type ItaxVatSalesFiles,
  type TaxWorksheet,
} from "@/wasm/ke-pack";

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

export interface ItaxBuilders {
  working(id: string, input: TaxWorkingInput): TaxWorkingResult;
  itaxVatSales(rows: readonly ItaxVatSaleRow[], withHeader: boolean): ItaxVatSalesFiles;
  itaxVatPurchases(rows: readonly ItaxVatPurchaseRow[], withHeader: boolean): string;
  etimsPurchasesList(rows: readonly EtimsPurchaseListRow[], withHeader: boolean): string;
  taxWorksheet(sheet: TaxWorksheet): string;
  /** `exemptCodes` null: the pack's own list of accounts that need no invoice. */
  purchaseEvidenceCheck(input: EvidencePurchase, exemptCodes: readonly string[] | null): EvidenceCheck;
}

const NOT_IN_MODULE = "The tax rules could not start. Reload the app and try again.";

function missing(): never {
  throw new DbError(NOT_IN_MODULE, "ENGINE_NOT_STARTED");
}

export const packBuilders: ItaxBuilders = {
  // Stands in until the core module carries the Kenyan pack's workings.
  working: missing,
  itaxVatSales: kePack.itaxVatSales,
  itaxVatPurchases: kePack.itaxVatPurchases,
  etimsPurchasesList: kePack.etimsPurchasesList,
  taxWorksheet: kePack.taxWorksheet,
  purchaseEvidenceCheck: kePack.purchaseEvidenceCheck,
};
