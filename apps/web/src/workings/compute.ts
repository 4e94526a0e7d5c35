// Working a tax out for a period without loading the ledger: the engine sums the
// accounts over a few date segments and the pack sees each segment as one entry.
// A working that looks back before those segments (a credit carried from month to
// month) is found by a probe and given monthly segments over three years instead.
import { core } from "@/wasm/core";
import type { ComputeWorking, TaxWorkingInput, TaxWorkingResult, WorkingAccount, WorkingDef, WorkingEntry, WorkingPeriod } from "./pack-types";
import type { PeriodOption } from "./periods";
import { isYearly } from "./workings";

/** An account's balance as the engine's `balances` answers it: debit positive, credit negative. */
export interface SignedBalance {
  accountId: string;
  signed: number;
}

/** A segment without `from` runs from the first entry of the book. */
export interface Segment {
  from?: string;
  to: string;
}

export type ReadBalances = (segment: Segment) => Promise<readonly SignedBalance[]>;

const YEAR_BACK_DAYS = 364;
const HISTORY_MONTHS = 36;
const PROBE_STEP = 1_000_003;
const BOOK_BEGINNING = "0000-01-01";

function monthStart(day: string): string {
  return `${day.slice(0, 7)}-01`;
}

function addMonths(day: string, months: number): string {
  const index = Number(day.slice(0, 4)) * 12 + Number(day.slice(5, 7)) - 1 + months;
  const year = Math.floor(index / 12);
  return `${String(year).padStart(4, "0")}-${String((index % 12) + 1).padStart(2, "0")}-01`;
}

/** The firsts of the month after `after` and before `before`. */
function monthStartsBetween(after: string, before: string): string[] {
  const starts: string[] = [];
  for (let month = addMonths(monthStart(after), 1); month < before; month = addMonths(month, 1)) starts.push(month);
  return starts;
}

const sortedUnique = (days: string[]) => [...new Set(days)].sort();

const dayBeforeBooks = (booksStart: string | null | undefined) => (booksStart ? core.addDays(booksStart, -1) : null);

/** The year back from the period's end, the period's start, and the months from the books' start when they began before it. */
export function plainSegmentStarts(period: WorkingPeriod, booksStart?: string | null): string[] {
  const starts = [core.addDays(period.to, -YEAR_BACK_DAYS)];
  if (period.from) starts.push(period.from);
  const opening = dayBeforeBooks(booksStart);
  if (opening && period.from && opening < period.from) starts.push(opening, ...monthStartsBetween(opening, period.from));
  return sortedUnique(starts);
}

export interface HistorySegments {
  starts: string[];
  /** What lies before the first start: from the day before the books start, or from the beginning. */
  earlier: Segment | null;
}

/** Month by month over the three years before the period, and the rest of the books in one. */
export function historySegmentStarts(period: WorkingPeriod, booksStart?: string | null): HistorySegments {
  const anchor = period.from ?? period.to;
  const threeYearsBack = addMonths(anchor, -HISTORY_MONTHS);
  const opening = dayBeforeBooks(booksStart);
  const first = opening && opening > threeYearsBack ? opening : threeYearsBack;
  const starts = [first, ...monthStartsBetween(first, anchor)];
  if (period.from) starts.push(period.from);
  const yearBack = core.addDays(period.to, -YEAR_BACK_DAYS);
  if (yearBack > first) starts.push(yearBack);
  const beforeFirst = core.addDays(first, -1);
  const earlier = !opening ? { to: beforeFirst } : opening < first ? { from: opening, to: beforeFirst } : null;
  return { starts: sortedUnique(starts), earlier };
}

export function segmentsOf(starts: readonly string[], to: string, earlier: Segment | null = null): Segment[] {
  const segments = starts.map((from, index): Segment => {
    const next = starts[index + 1];
    return { from, to: next ? core.addDays(next, -1) : to };
  });
  return earlier ? [earlier, ...segments] : segments;
}

export function segmentEntry(segment: Segment, balances: readonly SignedBalance[]): WorkingEntry {
  return {
    id: `segment:${segment.from ?? "start"}`,
    date: segment.from ?? BOOK_BEGINNING,
    source: "manual",
    lines: balances.filter((balance) => balance.signed !== 0).map((balance) => ({ accountId: balance.accountId, amount: balance.signed })),
  };
}

export function probeEntry(accounts: readonly WorkingAccount[], firstStart: string): WorkingEntry {
  return {
    id: "probe",
    date: core.addDays(firstStart, -1),
    source: "manual",
    lines: accounts.map((account, index) => ({ accountId: account.id, amount: (index + 1) * PROBE_STEP })),
  };
}

/** Whether an entry before the first segment changes the figure; a probe that fails counts as no. */
export function dependsOnHistory(compute: ComputeWorking, id: string, input: TaxWorkingInput, firstStart: string): boolean {
  try {
    const without = compute(id, { ...input, entries: [] });
    const withProbe = compute(id, { ...input, entries: [probeEntry(input.accounts, firstStart)] });
    return JSON.stringify(without) !== JSON.stringify(withProbe);
  } catch {
    return false;
  }
}

export interface ComputeContext {
  accounts: readonly WorkingAccount[];
  booksStart?: string | null;
  inputVatLeftOut?: TaxWorkingInput["inputVatLeftOut"];
  compute: ComputeWorking;
  readBalances: ReadBalances;
}

export interface OptionFigure {
  /** Null when the pack has no rules for the period. */
  result: TaxWorkingResult | null;
  dueDate?: string;
}

function baseInput(ctx: Pick<ComputeContext, "accounts" | "booksStart" | "inputVatLeftOut">, period: WorkingPeriod): TaxWorkingInput {
  return {
    accounts: [...ctx.accounts],
    entries: [],
    settings: {},
    period,
    ...(ctx.booksStart ? { booksStart: ctx.booksStart } : {}),
    ...(ctx.inputVatLeftOut ? { inputVatLeftOut: ctx.inputVatLeftOut } : {}),
  };
}

/** The due date of a whole period, which rests on its end alone. */
export function dueDateOf(compute: ComputeWorking, id: string, full: WorkingPeriod): string | undefined {
  try {
    return compute(id, { accounts: [], entries: [], settings: {}, period: full }).dueDate;
  } catch {
    return undefined;
  }
}

export async function computeOption(ctx: ComputeContext, working: WorkingDef, option: PeriodOption): Promise<OptionFigure> {
  const input = baseInput(ctx, option.period);
  let starts = plainSegmentStarts(option.period, ctx.booksStart);
  let earlier: Segment | null = null;
  const firstStart = starts[0] ?? option.period.to;
  if (dependsOnHistory(ctx.compute, working.id, input, firstStart)) ({ starts, earlier } = historySegmentStarts(option.period, ctx.booksStart));
  const segments = segmentsOf(starts, option.period.to, earlier);
  const entries = await Promise.all(segments.map(async (segment) => segmentEntry(segment, await ctx.readBalances(segment))));
  const fullDue = () => dueDateOf(ctx.compute, working.id, option.full);
  let result: TaxWorkingResult;
  try {
    result = ctx.compute(working.id, { ...input, entries });
  } catch {
    return { result: null, dueDate: fullDue() };
  }
  const running = option.current && !isYearly(working);
  return { result, dueDate: running ? fullDue() : result.dueDate };
}

/** The oldest option still to be filed (due today or later), else the running one. */
export function firstShownOption<Option extends Pick<PeriodOption, "current">>(
  options: readonly Option[],
  dueDates: readonly (string | undefined)[],
  today: string,
): Option | undefined {
  const open = options.filter((_option, index) => {
    const due = dueDates[index];
    return due !== undefined && due >= today;
  });
  return open.at(-1) ?? options.find((option) => option.current) ?? options[0];
}
