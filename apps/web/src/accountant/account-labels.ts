// How the accountant's screens name the chart's words: account types, the picker's
// groups, tax tags and account roles.
import type { AccountType } from "@/wasm/core";

export const ACCOUNT_TYPES: readonly AccountType[] = ["asset", "liability", "equity", "income", "expense"];

export const ACCOUNT_TYPE_LABELS: Record<AccountType, string> = {
  asset: "Asset",
  liability: "Liability",
  equity: "Equity",
  income: "Income",
  expense: "Expense",
};

export const ACCOUNT_GROUP_LABELS: Record<AccountType, string> = {
  asset: "Assets",
  liability: "Liabilities",
  equity: "Equity",
  income: "Income",
  expense: "Expenses",
};

const TAX_TAG_LABELS: Record<string, string> = {
  vat: "VAT",
  "vat.input": "VAT on purchases",
  "vat.output": "VAT on sales",
  "vat.withheld": "VAT withheld by customers",
  turnover: "Sales for turnover tax",
  tot: "Turnover tax",
  rental: "Rent received",
  mri: "Rental income tax",
};

const capitalise = (text: string) => text.charAt(0).toUpperCase() + text.slice(1);

/** A tax tag without its pack's prefix, in words. */
export function taxTagLabel(tag: string): string {
  const bare = tag.replace(/^[A-Za-z]{2}\./, "");
  return TAX_TAG_LABELS[bare] ?? capitalise(bare.replace(/[._]+/g, " "));
}

const ROLE_WORDS: Record<string, string> = { vat: "VAT", paye: "PAYE", nssf: "NSSF", shif: "SHIF", nita: "NITA", wht: "withholding tax" };

/** A camel-case account role in words: `vatWithheldByCustomers` reads "VAT withheld by customers". */
export function roleLabel(role: string): string {
  const words = role
    .split(/(?=[A-Z])/)
    .filter(Boolean)
    .map((word) => word.toLowerCase())
    .map((word) => ROLE_WORDS[word] ?? word);
  return capitalise(words.join(" "));
}
