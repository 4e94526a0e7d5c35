// What the iTax files view asks of the Kenyan pack in the core module: the tax workings,
// the iTax file builders and the purchase evidence check. The view takes them as one
// object, so its row assembly is tested with builders of the test's own.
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
import { core } from "@/wasm/core";
import { taxPack, type TaxWorkingInput, type TaxWorkingResult } from "@/wasm/tax";

export interface ItaxBuilders {
  working(id: string, input: TaxWorkingInput): TaxWorkingResult;
  itaxVatSales(rows: readonly ItaxVatSaleRow[], withHeader: boolean): ItaxVatSalesFiles;
  itaxVatPurchases(rows: readonly ItaxVatPurchaseRow[], withHeader: boolean): string;
  etimsPurchasesList(rows: readonly EtimsPurchaseListRow[], withHeader: boolean): string;
  taxWorksheet(sheet: TaxWorksheet): string;
  /** `exemptCodes` null: the pack's own list of accounts that need no invoice. */
  purchaseEvidenceCheck(input: EvidencePurchase, exemptCodes: readonly string[] | null): EvidenceCheck;
  /** The VAT at a rate on one net amount, rounded as the engine rounds a rate. */
  applyRate(minor: number, rateBps: number): number;
}

export const packBuilders: ItaxBuilders = {
  working: taxPack.working,
  itaxVatSales: kePack.itaxVatSales,
  itaxVatPurchases: kePack.itaxVatPurchases,
  etimsPurchasesList: kePack.etimsPurchasesList,
  taxWorksheet: kePack.taxWorksheet,
  purchaseEvidenceCheck: kePack.purchaseEvidenceCheck,
  applyRate: (minor, rateBps) => core.applyRate(minor, rateBps),
};
