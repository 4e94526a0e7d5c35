// What every tab of the reports screen is given: the period and its comparison, the
// scope, the book's formatter and names, and the opener of an account's transactions.
import type { MoneyFormatter, PeriodValue, ReportScope } from "@/kit";
import type { Trend } from "@/kit/trend";
import type { Comparison } from "./periods";

export interface ReportView {
  period: PeriodValue;
  periodText: string;
  comparison: Comparison;
  scope: ReportScope;
  /** The scope label ("Branch: Nairobi · By project"), empty without a scope. */
  filters: string;
  money: MoneyFormatter;
  locale: string;
  business: string;
  today: string;
  /** Opens an account's transactions; absent when the money history may not be read. */
  openAccount?: (accountId: string) => void;
}

/** A trend as the stat cards show it: the rounded percentage, else the change in money. */
export function trendText(trend: Trend, money: MoneyFormatter): string {
  return trend.percent === null ? money(Math.abs(trend.change)) : `${Math.abs(trend.percent)}%`;
}

/** Money in a sentence: the symbol and the digits never part at a line's end. */
export const inSentence = (text: string) => text.replace(" ", "\u00a0");

/** Rows of the year's result and other made-up lines open nothing. */
export const opensAccount = (accountId: string) => !accountId.startsWith("__");
