// Whether the books' start may move to a day, given the opening entries already
// posted: the business settings and the cash book import move it by the same rules.
import { db } from "@/engine/client";
import { formatLongDate } from "@/kit";
import { core } from "@/wasm/core";
import { startDateError, type DateTools } from "./wizard";

export interface EntryRow {
  id?: string;
  date?: string;
  source?: string;
  reversesId?: string | null;
}

/**
 * The opening entries among the rows that no row reverses, of these or of the later
 * ones: a reversal may be dated after the start (always when the opening day is locked).
 */
export function openingEntries(rows: readonly EntryRow[], later: readonly EntryRow[] = []): EntryRow[] {
  const reversed = new Set([...rows, ...later].map((row) => row.reversesId).filter((id): id is string => typeof id === "string"));
  return rows.filter((row) => row.source === "opening" && !(row.id && reversed.has(row.id)));
}

/**
 * Why the books cannot start on `next`, or null when they can. `openings` are
 * the opening entries dated up to the current start.
 */
export function startMoveProblem(next: string, current: string | null, openings: readonly EntryRow[], dates: DateTools, locale?: string): string | null {
  const invalid = startDateError(next, dates);
  if (invalid) return invalid;
  if (next === current) return null;
  const dayBefore = dates.addDays(next, -1);
  const stale = openings.find((entry) => entry.date !== dayBefore);
  if (!stale?.date) return null;
  return (
    `Your opening balances are dated ${formatLongDate(stale.date, locale)}. Moving the start to ${formatLongDate(next, locale)} ` +
    `needs balances for the end of ${formatLongDate(dayBefore, locale)}: cancel the old opening entry first (Accountant tools), ` +
    "then enter the new balances."
  );
}

/** The date tools of the start's checks, on the book's today. */
export function startDateTools(today: string): DateTools {
  return {
    today,
    addDays: (date, days) => core.addDays(date, days),
    isIsoDate: (text) => core.isIsoDate(text),
    yearStart: (date, start) => core.fiscalYearOf(date, start).from,
  };
}

/** The opening entries dated up to the start that still stand. */
export async function liveOpenings(start: string): Promise<EntryRow[]> {
  const rows = (await db.listEntries({ to: start })) as EntryRow[];
  const openings = openingEntries(rows);
  if (openings.length === 0) return openings;
  // Only then are the entries after the start worth reading: one may reverse them.
  return openingEntries(rows, (await db.listEntries({ from: core.addDays(start, 1) })) as EntryRow[]);
}
