// The withholding codes and the business's choice of them, as both the bill screens and
// the withholding screen read them, under the `db` query keys that every write marks stale.
import { queryOptions } from "@tanstack/react-query";
import { db } from "@/engine/client";

export type WithholdingKind = "income" | "vat";

export interface WhtCode {
  id: string;
  name: string;
  kind: WithholdingKind;
  resident: boolean;
  rateBps: number;
  verified: boolean;
  /** The tax authority's guidance page for the code. */
  source: string;
  note: string;
}

export interface WithholdingSettings {
  vatAgent: boolean;
  incomeCodes: string[];
}

export const codesQuery = queryOptions({
  queryKey: ["db", "withholdingCodes"],
  queryFn: () => db.withholdingCodes() as Promise<WhtCode[]>,
  meta: { inlineError: true },
});

export const settingsQuery = queryOptions({
  queryKey: ["db", "withholdingSettings"],
  queryFn: () => db.withholdingSettings() as Promise<WithholdingSettings>,
  meta: { inlineError: true },
});

// VAT is withheld only on supplies that carry VAT.
const VAT_CLASSES: ReadonlySet<string> = new Set(["standard", "reduced"]);

export function isVatClass(taxClass: string | null): boolean {
  return taxClass !== null && VAT_CLASSES.has(taxClass);
}

/** A rate in basis points as a percentage with at most two decimals: 1500 → "15%", 750 → "7.5%". */
export function ratePercent(rateBps: number): string {
  const sign = rateBps < 0 ? "-" : "";
  const bps = Math.abs(Math.trunc(rateBps));
  const hundredths = bps % 100;
  const fraction = hundredths === 0 ? "" : `.${String(hundredths).padStart(2, "0").replace(/0$/, "")}`;
  return `${sign}${Math.trunc(bps / 100)}${fraction}%`;
}
