// VAT on recorded money: whether the book charges it on the day, the classes a form
// offers, what the switch starts at and what is sent. Rates come from the core's
// tables for the date, so a change of rate reaches the form with the engine.
import { core, type VatRateChoice } from "@/wasm/core";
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

// Only these packs keep a rate table the form reads.
const RATED_PACKS = new Set(["ke", "za"]);

export function rateLabel(rateBps: number): string {
  return `${Number((rateBps / 100).toFixed(2))}%`;
}

function rateChoices(packId: string, date: string): VatRateChoice[] {
  if (!RATED_PACKS.has(packId)) return [];
  try {
    return core.vatRateChoices(packId, date);
  } catch {
    return [];
  }
}

export function vatSettings({ packId, vatRegistered, today }: { packId: string; vatRegistered: boolean; today: string }): VatSettings {
  const rated = rateChoices(packId.toLowerCase(), today).filter((choice) => choice.rateBps > 0);
  if (!vatRegistered || !rated.some((choice) => choice.class === "standard")) return { registered: false, classes: [] };
  const classes: VatClassOption[] = rated.map((choice) => ({ value: choice.class, label: rateLabel(choice.rateBps), rateBps: choice.rateBps }));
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
