// The periods a working can be looked at for: the one running today and the five
// before it, named the way returns name them.
import { formatMonth } from "@/kit";
import { core, type DateRange, type PeriodKind } from "@/wasm/core";

export interface PeriodOption {
  /** The period's first day. */
  id: string;
  label: string;
  /** What is counted: up to today for the running period. */
  period: DateRange;
  full: DateRange;
  current: boolean;
}

export const EARLIER_OPTIONS = 5;

const LABEL_LOCALE = "en-GB";

// Longer than any period of the kind, shorter than two: the day lands in the next one.
const DAYS_INTO_NEXT: Record<Exclude<PeriodKind, "year">, number> = { month: 31, bimonth: 62 };

function fullPeriod(kind: PeriodKind, from: string, fiscalYearStart: string): DateRange {
  if (kind === "year") return core.fiscalYearOf(from, fiscalYearStart);
  const next = core.periodFor(kind, core.addDays(from, DAYS_INTO_NEXT[kind])).from;
  return { from, to: core.addDays(next, -1) };
}

/** The whole period of the kind that holds `day`, not only its part up to that day. */
export function periodHolding(kind: PeriodKind, day: string, fiscalYearStart: string): DateRange {
  return fullPeriod(kind, core.periodFor(kind, day, { fiscalYearStart }).from, fiscalYearStart);
}

const shortMonth = (day: string) => formatMonth(day, LABEL_LOCALE, true);
const year = (day: string) => day.slice(0, 4);

export function periodLabel(kind: PeriodKind, full: DateRange): string {
  if (kind === "month") return formatMonth(full.from, LABEL_LOCALE);
  if (kind === "year" && full.from.slice(5) === "01-01") return year(full.from);
  if (kind === "bimonth" && year(full.from) === year(full.to)) {
    return `${shortMonth(full.from)} – ${shortMonth(full.to)} ${year(full.to)}`;
  }
  return `${shortMonth(full.from)} ${year(full.from)} – ${shortMonth(full.to)} ${year(full.to)}`;
}

export interface OptionsContext {
  today: string;
  fiscalYearStart: string;
  booksStart?: string | null;
  /** What follows the running period's name. */
  currentSuffix?: string;
}

/** The running period (named with " (so far)") and the five before it, less those over before the books start. */
export function periodOptions(kind: PeriodKind, ctx: OptionsContext): PeriodOption[] {
  const { today, fiscalYearStart, booksStart, currentSuffix = " (so far)" } = ctx;
  const start = core.periodFor(kind, today, { fiscalYearStart }).from;
  const currentFull = fullPeriod(kind, start, fiscalYearStart);
  const options: PeriodOption[] = [
    {
      id: start,
      label: `${periodLabel(kind, currentFull)}${currentSuffix}`,
      period: { from: start, to: today },
      full: currentFull,
      current: true,
    },
  ];
  let from = start;
  for (let step = 0; step < EARLIER_OPTIONS; step += 1) {
    const full = fullPeriod(kind, core.periodFor(kind, core.addDays(from, -1), { fiscalYearStart }).from, fiscalYearStart);
    from = full.from;
    if (booksStart && full.to < booksStart) break;
    options.push({ id: full.from, label: periodLabel(kind, full), period: full, full, current: false });
  }
  return options;
}

// Months are counted from 1 January, whatever the book's year.
const CALENDAR_YEAR_START = "01-01";

export const THIS_MONTH = " (this month)";

/** The whole month that holds `day`. */
export function monthOf(day: string): DateRange {
  return fullPeriod("month", core.periodFor("month", day).from, CALENDAR_YEAR_START);
}

/** The month pickers' options: this month (named " (this month)") and the five before it, less those over before the books start. */
export function monthOptions(today: string, booksStart?: string | null): PeriodOption[] {
  return periodOptions("month", { today, fiscalYearStart: CALENDAR_YEAR_START, booksStart, currentSuffix: THIS_MONTH });
}

/** The option of the month named by `month` (any day in it) when it is offered, else the running one. */
export function chosenMonth(options: readonly PeriodOption[], month: string | null | undefined): PeriodOption {
  const id = month && /^\d{4}-\d{2}/.test(month) ? `${month.slice(0, 7)}-01` : "";
  return options.find((option) => option.id === id) ?? options[0]!;
}
