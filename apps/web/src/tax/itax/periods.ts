// The months and years the iTax files view offers, which one it opens on, and the
// names of the files it saves.
import { exportFileName, formatMonth } from "@/kit";
import { core } from "@/wasm/core";

export interface DateSpan {
  from: string;
  to: string;
}

export interface PeriodOption {
  /** The period's first day. */
  id: string;
  /** The period's name, as group headings show it. */
  name: string;
  /** The name as the picker shows it. */
  label: string;
  /** What the files cover: the whole period, or up to today for the running one. */
  period: DateSpan;
  full: DateSpan;
  current: boolean;
}

const OPTIONS_BEFORE_CURRENT = 5;
export const THIS_MONTH = " (this month)";

function monthOf(date: string): DateSpan {
  const from = core.periodFor("month", date).from;
  const nextFrom = core.periodFor("month", core.addDays(from, 31)).from;
  return { from, to: core.addDays(nextFrom, -1) };
}

function kept(options: PeriodOption[], booksStart: string | null): PeriodOption[] {
  return options.filter((option) => option.current || booksStart === null || option.full.to >= booksStart);
}

/** The current month (labelled " (this month)") and the five before it, newest first, none wholly before the books. */
export function monthOptions(today: string, booksStart: string | null, locale?: string): PeriodOption[] {
  const options: PeriodOption[] = [];
  let full = monthOf(today);
  for (let n = 0; n <= OPTIONS_BEFORE_CURRENT; n += 1) {
    const current = n === 0;
    const name = formatMonth(full.from, locale);
    options.push({
      id: full.from,
      name,
      label: `${name}${current ? THIS_MONTH : ""}`,
      period: current ? { from: full.from, to: today } : full,
      full,
      current,
    });
    full = monthOf(core.addDays(full.from, -1));
  }
  return kept(options, booksStart);
}

/** Calendar years, the current one first and up to today, none wholly before the books. */
export function yearOptions(today: string, booksStart: string | null): PeriodOption[] {
  const year = Number(today.slice(0, 4));
  const options: PeriodOption[] = [];
  for (let n = 0; n <= OPTIONS_BEFORE_CURRENT; n += 1) {
    const label = String(year - n).padStart(4, "0");
    const full = { from: `${label}-01-01`, to: `${label}-12-31` };
    options.push({ id: full.from, name: label, label, period: n === 0 ? { from: full.from, to: today } : full, full, current: n === 0 });
  }
  return kept(options, booksStart);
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

/**
 * The month the view opens on: the oldest one whose return is not yet due (last month
 * until its due date has passed), else this month.
 */
export function defaultMonth(options: readonly PeriodOption[], today: string, dueOf: (full: DateSpan) => string | undefined): PeriodOption | undefined {
  const open = options.filter((option) => {
    const due = dueOf(option.full);
    return due !== undefined && due >= today;
  });
  return open.at(-1) ?? options.find((option) => option.current) ?? options[0];
}

/** "tavoro-<stem>-<from>-to-<to>.csv" */
export function itaxFileName(stem: string, period: DateSpan): string {
  return `${exportFileName(stem, period.from, "to", period.to)}.csv`;
}
