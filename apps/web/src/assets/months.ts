// Months as "YYYY-MM" texts, and the order in which depreciation months are recorded:
// the page decides which month to open, what is missing and where the schedule starts
// by the same rule the engine records runs by.
import type { AssetRow, DepreciationRun } from "./asset-types";

export const MOST_MONTHS = 1200;

/** The month a date falls in. */
export function monthOf(date: string): string {
  return date.slice(0, 7);
}

/** The month `n` months after (or before, when negative) `month`, across years. */
export function shiftMonth(month: string, n: number): string {
  const index = Number(month.slice(0, 4)) * 12 + Number(month.slice(5, 7)) - 1 + n;
  const year = Math.floor(index / 12);
  const m = index - year * 12 + 1;
  return `${String(year).padStart(4, "0")}-${String(m).padStart(2, "0")}`;
}

export function lastDayOf(month: string): string {
  const year = Number(month.slice(0, 4));
  const m = Number(month.slice(5, 7));
  const days = new Date(Date.UTC(year, m, 0)).getUTCDate();
  return `${month}-${String(days).padStart(2, "0")}`;
}

/** The day after an ISO day. */
export function dayAfter(date: string): string {
  const next = new Date(`${date}T00:00:00Z`);
  next.setUTCDate(next.getUTCDate() + 1);
  return next.toISOString().slice(0, 10);
}

export function dayBefore(date: string): string {
  const previous = new Date(`${date}T00:00:00Z`);
  previous.setUTCDate(previous.getUTCDate() - 1);
  return previous.toISOString().slice(0, 10);
}

/** Every month from `first` to `last` inclusive; empty when `last` is earlier; at most 1,200. */
export function monthRange(first: string, last: string): string[] {
  const months: string[] = [];
  for (let month = first; month <= last && months.length < MOST_MONTHS; month = shiftMonth(month, 1)) months.push(month);
  return months;
}

export function monthLabel(month: string, locale: string, short = false): string {
  const date = new Date(`${month}-01T00:00:00Z`);
  if (Number.isNaN(date.getTime())) return month;
  return new Intl.DateTimeFormat(locale, { month: short ? "short" : "long", year: "numeric", timeZone: "UTC" }).format(date);
}

/** The first month an asset is depreciated in: after what was brought in, and not before it was posted. */
export function startMonth(row: Pick<AssetRow, "asset">): string {
  const { input, postingDate } = row.asset;
  const from = monthOf(input.depreciatedTo ? dayAfter(input.depreciatedTo) : input.acquisitionDate);
  const posted = monthOf(postingDate);
  return posted > from ? posted : from;
}

export function standingRuns(runs: readonly DepreciationRun[]): DepreciationRun[] {
  return runs.filter((run) => !run.undone);
}

export function latestRecorded(runs: readonly DepreciationRun[]): string | null {
  let latest: string | null = null;
  for (const run of standingRuns(runs)) if (latest === null || run.preview.period > latest) latest = run.preview.period;
  return latest;
}

/** The months before `month`, from the earliest start among the rows, that no standing run covers. */
export function unrecordedBefore(rows: readonly Pick<AssetRow, "asset">[], runs: readonly DepreciationRun[], month: string): string[] {
  if (rows.length === 0) return [];
  let earliest = startMonth(rows[0]!);
  for (const row of rows) {
    const start = startMonth(row);
    if (start < earliest) earliest = start;
  }
  const recorded = new Set(standingRuns(runs).map((run) => run.preview.period));
  return monthRange(earliest, shiftMonth(month, -1)).filter((m) => !recorded.has(m));
}

/**
 * The month the depreciation tab opens on: the first unrecorded before last month, else
 * last month, unless no asset is depreciated in it yet or the books start after it: then
 * the first month that can be depreciated, up to this month.
 */
export function defaultDepreciationMonth(
  rows: readonly Pick<AssetRow, "asset">[],
  runs: readonly DepreciationRun[],
  today: string,
  booksStart: string | null = null,
): string {
  const thisMonth = monthOf(today);
  const lastMonth = shiftMonth(thisMonth, -1);
  const missing = unrecordedBefore(rows, runs, lastMonth)[0];
  if (missing) return missing;
  const earliest = rows.length === 0 ? null : rows.map(startMonth).reduce((a, b) => (a < b ? a : b));
  const books = booksStart ? monthOf(booksStart) : null;
  const floor = [earliest, books].reduce<string | null>((a, b) => (a === null || (b !== null && b > a) ? b : a), null);
  if (floor === null || floor <= lastMonth) return lastMonth;
  return floor < thisMonth ? floor : thisMonth;
}

/** Where the schedule starts: the first unrecorded month up to this month, else after the latest run, else this month. */
export function scheduleStart(rows: readonly Pick<AssetRow, "asset">[], runs: readonly DepreciationRun[], today: string): string {
  const thisMonth = monthOf(today);
  const missing = unrecordedBefore(rows, runs, shiftMonth(thisMonth, 1))[0];
  if (missing) return missing;
  const latest = latestRecorded(runs);
  return latest ? shiftMonth(latest, 1) : thisMonth;
}

/** The months up to last month that are not recorded, for the register's warning. */
export function missingUpToLastMonth(rows: readonly Pick<AssetRow, "asset">[], runs: readonly DepreciationRun[], today: string): string[] {
  return unrecordedBefore(rows, runs, monthOf(today));
}
