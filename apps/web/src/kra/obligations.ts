// What kind of tax each of KRA's obligations is, read from its name as KRA
// words it, and the plain label a business owner reads instead.
import type { KraObligation } from "./kra-gateway";

export type ObligationKind = "tot" | "vat" | "mri" | "incomeIndividual" | "incomeCompany" | "paye" | "withholding" | "other";

// First match wins: "VAT on Imported Services" is no VAT return, and a rental
// income tax is not an income tax return.
const KIND_RULES: readonly [ObligationKind, (name: string) => boolean][] = [
  ["tot", (name) => name.includes("turnover")],
  ["mri", (name) => /\brent(al)?\s+income/.test(name) || /\bmri\b/.test(name)],
  ["withholding", (name) => name.includes("withholding")],
  ["paye", (name) => /\bpaye\b/.test(name)],
  ["vat", (name) => (name.includes("value added tax") || /\bvat\b/.test(name)) && !name.includes("import")],
  ["incomeCompany", (name) => name.includes("income tax") && (name.includes("company") || name.includes("corporat") || /non[-\s]individual/.test(name))],
  ["incomeIndividual", (name) => name.includes("income tax") && /individual|resident|partnership/.test(name)],
];

export function obligationKind(name: string): ObligationKind {
  const lower = name.toLowerCase();
  return KIND_RULES.find(([, matches]) => matches(lower))?.[0] ?? "other";
}

const LABELS: Readonly<Record<Exclude<ObligationKind, "other">, string>> = {
  tot: "Turnover Tax: monthly, a share of your sales",
  vat: "VAT: monthly, on what you sell",
  mri: "Rental income tax: monthly, on rent you receive",
  incomeIndividual: "Income tax: yearly return on your profit",
  incomeCompany: "Company income tax: yearly",
  paye: "PAYE: monthly, for staff salaries",
  withholding: "Withholding tax: when you withhold tax from payments",
};

/** The plain label; an obligation of no known kind keeps KRA's own name. */
export function obligationLabel(obligation: Pick<KraObligation, "name">): string {
  const kind = obligationKind(obligation.name);
  return kind === "other" ? obligation.name : LABELS[kind];
}

export function obligationsCountText(count: number): string {
  if (count === 0) return "KRA lists no taxes on this PIN yet.";
  return count === 1 ? "KRA has 1 tax on your PIN:" : `KRA has ${count} taxes on your PIN:`;
}
