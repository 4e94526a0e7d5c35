// The years the iTax files view offers for the income tax return, which one it opens
// on, and the names of the files it saves.
import { exportFileName } from "@/kit";
import type { DateRange } from "@/wasm/core";
import { periodOptions, type PeriodOption } from "@/workings/periods";

/** Calendar years, the current one first and up to today, none wholly before the books. */
export function yearOptions(today: string, booksStart: string | null): PeriodOption[] {
  return periodOptions("year", { today, fiscalYearStart: "01-01", booksStart, currentSuffix: "" });
}

// An individual's return for a year is due on 30 June of the next year.
const RETURN_DUE_MONTH_DAY = "06-30";

/** Last year's return while it can still be filed on time, else this year's estimate. */
export function defaultReturnYear(today: string, years: readonly PeriodOption[]): PeriodOption | undefined {
  const previous = years.find((option) => !option.current);
  const due = `${today.slice(0, 4)}-${RETURN_DUE_MONTH_DAY}`;
  if (previous && today <= due) return previous;
  return years.find((option) => option.current) ?? years[0];
}

/** "tavoro-<stem>-<from>-to-<to>.csv" */
export function itaxFileName(stem: string, period: DateRange): string {
  return `${exportFileName(stem, period.from, "to", period.to)}.csv`;
}
