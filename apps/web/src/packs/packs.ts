// The country packs a new book starts from: each is plain data (currency, financial
// year start, chart template and default bank rules) that the onboarding sends to
// `setupCompany` unchanged. The JSON files are shared with the engine's tests.
import type { AccountType } from "@/wasm/core";
import { currencyOf, type Currency } from "./currencies";
import ke from "./ke.json";
import ng from "./ng.json";
import za from "./za.json";

export { currencyOf, type Currency };

export type PackStage = "ga" | "preview";

export interface AccountTemplate {
  code: string;
  name: string;
  type: AccountType;
  role?: string;
  taxTag?: string;
  /** The code of another row of the same template. */
  parent?: string;
}

export interface RuleMatch {
  descriptionIncludes?: string[];
  descriptionRegex?: string;
  direction?: "in" | "out";
  minAbsAmount?: number;
  maxAbsAmount?: number;
  sources?: string[];
}

export interface CategoryRule {
  id: string;
  priority: number;
  match: RuleMatch;
  target: { accountCode: string } | { accountId: string };
  label?: string;
  /** The VAT a line the rule matches includes. */
  taxClass?: string;
}

export interface CountryPack {
  id: string;
  country: string;
  version: string;
  currency: Currency;
  fiscalYearStart: string;
  locale: string;
  stage: PackStage;
  chartOfAccounts: AccountTemplate[];
  defaultRules: CategoryRule[];
}

/** Every pack, in the order the onboarding lists them. */
export const PACKS: readonly CountryPack[] = [ke, za, ng] as CountryPack[];

/** The packs offered: those ready for everyone, or all of them with `preview` in the address. */
export function availablePacks(search: string = window.location.search): CountryPack[] {
  const preview = new URLSearchParams(search).has("preview");
  return PACKS.filter((pack) => preview || pack.stage === "ga");
}

export function packById(id: string): CountryPack {
  const pack = PACKS.find((candidate) => candidate.id === id);
  if (!pack) throw new Error(`Unknown country pack ${id}`);
  return pack;
}

/** The argument of `setupCompany` for a new book from the pack; its template goes as it stands. */
export interface SetupInput {
  name: string;
  packId: string;
  packVersion: string;
  currency: string;
  fiscalYearStart: string;
  startDate: string;
  accounts: AccountTemplate[];
  rules: CategoryRule[];
}

export function setupInputFor(pack: CountryPack, name: string, startDate: string): SetupInput {
  return {
    name: name.trim(),
    packId: pack.id,
    packVersion: pack.version,
    currency: pack.currency.code,
    fiscalYearStart: pack.fiscalYearStart,
    startDate,
    accounts: pack.chartOfAccounts,
    rules: pack.defaultRules,
  };
}
