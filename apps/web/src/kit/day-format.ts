// Days in lists (money movements, import previews, the work queue), written as every
// other screen writes them.
import { dayAndMonth, DEFAULT_LOCALE } from "./format";

export { dayFormatter } from "./format";

/** A "YYYY-MM-DD" text as a short day; anything else is shown as it came. */
export function formatDayText(text: string, locale = DEFAULT_LOCALE, withYear = true): string {
  return dayAndMonth(text, locale, withYear);
}

export function formatDayRange(from: string, to: string, locale = DEFAULT_LOCALE): string {
  if (from === to) return formatDayText(from, locale, true);
  return `${formatDayText(from, locale, false)} – ${formatDayText(to, locale, true)}`;
}
