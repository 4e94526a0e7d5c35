// Which of the pack's tax workings apply to a business and why the others don't,
// with the names, sub-lines and descriptions the tax screen shows for each.
import type { WorkingDef } from "./pack-types";
import type { ObligationKind } from "@/kra";

export type NotForYouReason = "kra" | "vat" | "not-vat" | "no-rent";

export const REASON_TEXTS: Record<NotForYouReason, string> = {
  vat: "You're VAT-registered, so turnover tax doesn't apply.",
  "not-vat": "You're not VAT-registered, so VAT returns don't apply.",
  "no-rent": "No residential rent recorded in the last 12 months.",
  kra: "Not on your KRA PIN's list of taxes.",
};

const NAMES: Record<string, string> = {
  "ke.tot": "Turnover tax",
  "ke.vat": "VAT",
  "ke.mri": "Rental income tax",
  "ke.income-tax": "Income tax",
  "za.vat201": "VAT",
  "za.turnover-tax": "Turnover tax",
  "za.provisional": "Provisional tax",
};

const CARD_NAMES: Record<string, string> = { "ke.mri": "Rental tax", "za.provisional": "Provisional" };

const SUB_LINES: Record<string, string> = {
  "ke.tot": "Monthly, on sales",
  "ke.vat": "Monthly return",
  "ke.mri": "Monthly, on residential rent",
  "ke.income-tax": "Only if you're not on turnover tax",
  "za.vat201": "Every two months",
  "za.turnover-tax": "Yearly, for micro businesses",
  "za.provisional": "Only if you're not on turnover tax",
};

// Without a turnover tax beside them, the profit estimates are simply the yearly tax.
const SUB_LINES_WITHOUT_TURNOVER: Record<string, string> = {
  "ke.income-tax": "Yearly estimate, on profit",
  "za.provisional": "Yearly estimate, paid in two parts",
};

const DESCRIPTIONS: Record<string, string> = {
  "ke.tot": "A share of your gross sales, paid every month by businesses that are below the VAT threshold.",
  "ke.vat": "The VAT you charged on your sales less the VAT you paid on purchases, returned every month.",
  "ke.mri": "Tax on the residential rent you receive, paid every month.",
  "ke.income-tax": "An estimate of the year's income tax on your business profit at the resident rates.",
  "za.vat201": "Output tax on your sales less input tax on your purchases, returned every two months.",
  "za.turnover-tax": "The yearly tax of a micro business on its qualifying turnover.",
  "za.provisional": "An estimate of the year's income tax on your business profit, paid in two provisional payments.",
};

const TURNOVER_WORKINGS: ReadonlySet<string> = new Set(["ke.tot", "za.turnover-tax"]);

// KRA's kinds of tax that the Kenyan pack has a working for.
const KRA_KIND_WORKINGS: Partial<Record<ObligationKind, string>> = {
  tot: "ke.tot",
  vat: "ke.vat",
  mri: "ke.mri",
  incomeIndividual: "ke.income-tax",
  paye: "ke.paye",
};

export function workingName(id: string): string {
  return NAMES[id] ?? id;
}

export function workingCardName(id: string): string {
  return CARD_NAMES[id] ?? workingName(id);
}

export function workingDescription(id: string): string {
  return DESCRIPTIONS[id] ?? "";
}

export function workingSubLine(id: string, applying: readonly WorkingDef[]): string {
  const withTurnover = applying.some((working) => TURNOVER_WORKINGS.has(working.id));
  return (!withTurnover && SUB_LINES_WITHOUT_TURNOVER[id]) || SUB_LINES[id] || "";
}

export function isYearly(working: WorkingDef): boolean {
  return working.periodKind === "year";
}

export interface ArrangeFacts {
  vatRegistered: boolean;
  /** Some account tagged for residential rent moved over the 365 days to today. */
  hasRent: boolean;
  /** The kinds of tax on the KRA PIN, when a list from KRA is saved. */
  kraKinds: ReadonlySet<ObligationKind> | null;
}

export interface Arrangement {
  applying: WorkingDef[];
  notForYou: { working: WorkingDef; reason: NotForYouReason }[];
}

function reasonAgainst(working: WorkingDef, facts: ArrangeFacts): NotForYouReason | null {
  if (facts.kraKinds && working.id.startsWith("ke.")) {
    const onKraList = [...facts.kraKinds].some((kind) => KRA_KIND_WORKINGS[kind] === working.id);
    return onKraList ? null : "kra";
  }
  if (working.id === "ke.tot" && facts.vatRegistered) return "vat";
  if ((working.id === "ke.vat" || working.id === "za.vat201") && !facts.vatRegistered) return "not-vat";
  if (working.id === "ke.mri" && !facts.hasRent) return "no-rent";
  return null;
}

export function arrangeWorkings(workings: readonly WorkingDef[], facts: ArrangeFacts): Arrangement {
  const arrangement: Arrangement = { applying: [], notForYou: [] };
  for (const working of workings) {
    const reason = reasonAgainst(working, facts);
    if (reason) arrangement.notForYou.push({ working, reason });
    else arrangement.applying.push(working);
  }
  arrangement.applying = [
    ...arrangement.applying.filter((working) => !isYearly(working)),
    ...arrangement.applying.filter(isYearly),
  ];
  return arrangement;
}

/** The header's line on the business: how it is taxed and where. */
export function headerDescription(applying: readonly WorkingDef[], vatRegistered: boolean, country: string | null): string {
  const ids = new Set(applying.map((working) => working.id));
  const parts: string[] = [];
  if (vatRegistered) parts.push("VAT-registered");
  else if ([...TURNOVER_WORKINGS].some((id) => ids.has(id))) parts.push("Turnover tax");
  if (ids.has("ke.mri")) parts.push("rental income");
  if (!vatRegistered) parts.push("not VAT-registered");
  if (country) parts.push(country);
  return parts.join(" · ");
}
