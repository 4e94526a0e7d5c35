// The lines under each iTax file that say what is in it and what to type by hand.
import { counted } from "@/kit/counted";
import type { TaxWorkingResult } from "@/wasm/tax";
import type { LeftOut } from "./etims-list";
import type { VatPurchases, VatSales } from "./vat-files";

export type Amount = (minor: number) => string;


const purchases = (count: number) => counted(count, "purchase", "purchases");

function salesLine(tally: VatSales["sectionB"], money: Amount): string {
  if (tally.count === 0) return "No sales to customers with a KRA PIN.";
  return `${counted(tally.count, "sale", "sales")} to customers with a KRA PIN, ${money(tally.net)} before VAT.`;
}

/** Works out the VAT on a net amount at a rate, as iTax does with the one total typed for a rate. */
export type ApplyRate = (minor: number, rateBps: number) => number;

// iTax works the VAT of the sales without a PIN out of the one net total typed,
// while the books hold each sale's VAT rounded on its own: the two can differ by
// a cent or so. The books' figure is the VAT charged, and the working shows it;
// the summary says what iTax will make of the typed total, so the return's figure
// is never a surprise.
function withoutPinRounding(sales: VatSales, money: Amount, applyRate: ApplyRate): string[] {
  let worked = 0;
  let held = 0;
  for (const rate of sales.withoutPinRates) {
    worked += applyRate(rate.net, rate.rateBps);
    held += rate.vat;
  }
  if (worked === held) return [];
  const side = worked < held ? "below" : "above";
  return [
    `iTax works out ${money(worked)} VAT on that, where these sales' own VAT adds up to ${money(held)} (each sale rounded on its own): the return's VAT payable comes ${money(Math.abs(held - worked))} ${side} this working's.`,
  ];
}

export function sectionBSummary(sales: VatSales, money: Amount, applyRate: ApplyRate): string[] {
  const lines = [salesLine(sales.sectionB, money)];
  if (sales.withoutPin !== 0) {
    lines.push(`Type ${money(sales.withoutPin)} as sales to customers not registered for VAT.`);
    lines.push(...withoutPinRounding(sales, money, applyRate));
  }
  if (sales.zeroRated !== 0) lines.push(`Zero-rated ${money(sales.zeroRated)}`);
  if (sales.exempt !== 0) lines.push(`Exempt ${money(sales.exempt)}`);
  return lines;
}

export function sectionDSummary(sales: VatSales, money: Amount): string[] {
  return [salesLine(sales.sectionD, money)];
}

/** What the summary reads of the purchases: how many rows, and the totals claimed and left out. */
type SectionFTotals = Pick<VatPurchases, "rows" | "inputVat"> & { leftOut: Pick<VatPurchases["leftOut"], "count" | "vat"> };

export function sectionFSummary(found: SectionFTotals, money: Amount): string[] {
  const lines = [`${purchases(found.rows.length)}, ${money(found.inputVat)} input VAT.`];
  const { count, vat } = found.leftOut;
  if (count > 0) lines.push(`${purchases(count)} with ${money(vat)} VAT left out: no eTIMS invoice or supplier PIN yet.`);
  return lines;
}

export function etimsSummary(included: number, leftOut: LeftOut): string[] {
  const lines = [
    included > 0
      ? `${purchases(included)} with a checked eTIMS invoice and supplier PIN.`
      : "No purchases this month have a checked eTIMS invoice and supplier PIN yet.",
  ];
  const parts = [
    leftOut.noInvoice > 0 ? `${leftOut.noInvoice} without an eTIMS invoice number yet` : "",
    leftOut.badPin > 0 ? `${leftOut.badPin} with a missing or wrong supplier PIN` : "",
    leftOut.informal > 0 ? `${leftOut.informal} from informal sellers (their buyer-initiated invoices are already on KRA's system)` : "",
    leftOut.exempt > 0 ? `${leftOut.exempt} that ${leftOut.exempt === 1 ? "doesn't" : "don't"} need one` : "",
  ].filter((part) => part !== "");
  if (parts.length > 0) lines.push(`Left out: ${parts.join(", ")}`);
  return lines;
}

function lineAmount(result: TaxWorkingResult, label: string): number {
  return result.lines.find((line) => line.label === label)?.amount ?? 0;
}

/** The result line of a working: the emphasised one, else the last. */
export function headline(result: TaxWorkingResult): number {
  const line = result.lines.find((candidate) => candidate.emphasis) ?? result.lines.at(-1);
  return line?.amount ?? 0;
}

export function totSummary(result: TaxWorkingResult, money: Amount): string[] {
  return [`Gross sales ${money(lineAmount(result, "Gross turnover for the period"))}, TOT ${money(headline(result))}.`];
}

export function mriSummary(result: TaxWorkingResult, money: Amount): string[] {
  return [`Rent received ${money(lineAmount(result, "Residential rent received"))}, MRI ${money(headline(result))}.`];
}

export function incomeTaxSummary(result: TaxWorkingResult, profit: number, money: Amount): string[] {
  return [`Profit ${money(profit)}, estimated tax ${money(headline(result))}.`];
}
