// The accountant pack's plain rules: the period it may cover, how that period is named,
// the month whose summary it carries, the as-at date of its ageing and its file name.
import { PRODUCT_NAME } from "@/base/constants";
import { formatMonth, isValidSpan, slug } from "@/kit";
import { core } from "@/wasm/core";

export const PERIOD_TOO_LONG = "Choose up to 12 months.";

/** A name as it goes into the pack's file name; "books" when nothing of it is left. */
export function packSlug(name: string): string {
  return slug(name) || "books";
}

export function packFileName(businessName: string, to: string): string {
  return `${packSlug(PRODUCT_NAME)}-${packSlug(businessName)}-for-accountant-${to}.zip`;
}

function isMonthEnd(date: string): boolean {
  return core.addDays(date, 1).endsWith("-01");
}

/** The month's long name and year for exactly one calendar month, else both dates. */
export function packLabel(from: string, to: string): string {
  const oneMonth = from.endsWith("-01") && from.slice(0, 7) === to.slice(0, 7) && isMonthEnd(to);
  return oneMonth ? formatMonth(from) : `${from} to ${to}`;
}

/** The reports' subtitle: the label with its dates, which a label of dates already is. */
export function packPeriodLabel(label: string, from: string, to: string): string {
  const dates = `${from} to ${to}`;
  return label === dates ? dates : `${label} (${dates})`;
}

/** The end of the last whole month the pack reaches: its end when that closes a month. */
export function summaryPeriodEnd(to: string): string {
  return isMonthEnd(to) ? to : core.addDays(`${to.slice(0, 8)}01`, -1);
}

/** Ageing is read at the period's end, or today when the period ends later. */
export function packAsAt(to: string, today: string): string {
  return to > today ? today : to;
}

/** Null when the pack may cover the period; otherwise why not. */
export function packPeriodProblem(from: string, to: string): string | null {
  return isValidSpan(from, to) ? null : PERIOD_TOO_LONG;
}
