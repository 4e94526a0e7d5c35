// VAT on recorded money: whether the book charges it on the day, the classes a form
// offers, what the switch starts at and what is sent. Rates come from the core's
// tables for the date, so a change of rate reaches the form with the engine.
import { core } from "@/wasm/core";
import type { Account, Direction } from "./categories";

export type TaxClass = "standard" | "reduced" | "zero_rated" | "exempt";

export interface VatClassOption {
  value: TaxClass;
  label: string;
  rateBps: number;
}

export interface VatSettings {
  registered: boolean;
  classes: VatClassOption[];
}

// Only these packs keep a standard rate table the form reads.
const RATED_PACKS = new Set(["ke", "za"]);
// Kenya's reduced rate (petroleum products) is not in the dated tables.
const KENYA_REDUCED_RATE_BPS = 800;

export function rateLabel(rateBps: number): string {
  return `${Number((rateBps / 100).toFixed(2))}%`;
}

function standardRate(packId: string, date: string): number {
  if (!RATED_PACKS.has(packId)) return 0;
  try {
    return core.standardVatRate(packId, date);
  } catch {
    return 0;
  }
}

export function vatSettings({ packId, vatRegistered, today }: { packId: string; vatRegistered: boolean; today: string }): VatSettings {
  const rate = standardRate(packId.toLowerCase(), today);
  if (!vatRegistered || rate <= 0) return { registered: false, classes: [] };
  const classes: VatClassOption[] = [{ value: "standard", label: rateLabel(rate), rateBps: rate }];
  if (packId.toLowerCase() === "ke") classes.push({ value: "reduced", label: rateLabel(KENYA_REDUCED_RATE_BPS), rateBps: KENYA_REDUCED_RATE_BPS });
  classes.push({ value: "zero_rated", label: "Zero-rated", rateBps: 0 }, { value: "exempt", label: "Exempt", rateBps: 0 });
  return { registered: true, classes };
}

export interface SentVat {
  class: TaxClass;
  rateBps: number;
}

export function sentVat(settings: VatSettings, on: boolean, taxClass: TaxClass): SentVat | null {
  if (!on || !settings.registered) return null;
  const option = settings.classes.find((entry) => entry.value === taxClass) ?? settings.classes[0]!;
  return { class: option.value, rateBps: option.rateBps };
}

function isSalesAccount(account: Account): boolean {
  return account.role === "sales" || (account.taxTag ?? "").endsWith(".turnover");
}

/** Where the switch stands until the person touches it. */
export function defaultVatOn({
  registered,
  category,
  direction,
  hasEvidence,
}: {
  registered: boolean;
  category: Account | undefined;
  direction: Direction;
  hasEvidence: boolean;
}): boolean {
  if (!registered || !category) return false;
  if (category.type === "income") return direction === "in" && isSalesAccount(category);
  if (category.type === "expense" || category.type === "asset") return direction === "out" && hasEvidence;
  return false;
}

/** The switch's description: the VAT inside the typed amount at the class's rate. */
export function vatDescription(option: VatClassOption, amount: number | null, money: (minor: number) => string): string {
  if (option.rateBps === 0) return `${option.label}.`;
  if (amount === null) return `VAT at ${option.label}.`;
  return `${money(core.inclusiveTax(amount, option.rateBps))} of this is VAT at ${option.label}.`;
}
