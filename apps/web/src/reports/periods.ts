// The reports' period: the preset or the picked dates of the address, its text, the
// period its trends compare with, the months the chart asks for, and the trend of a
// figure. Dates move through the core's and the helpers' date rules.
import { periodPresetLabel, periodValue, formatLongDate, type PeriodChoice, type PeriodPreset, type PeriodValue } from "@/kit";
import { trend, type Trend } from "@/kit/trend";
import { core } from "@/wasm/core";
import { addMonthsClamped } from "@/wasm/helpers";

export interface PeriodSearch {
  preset?: string;
  from?: string;
  to?: string;
}

const PRESETS: readonly PeriodChoice[] = ["this-month", "last-month", "this-quarter", "this-year", "last-year", "custom"];

const firstOfMonth = (date: string) => `${date.slice(0, 8)}01`;

/** The period the address names: this month without a preset; picked dates, else this month so far. */
export function reportPeriod(search: PeriodSearch, today: string, fiscalYearStart = "01-01"): PeriodValue {
  const preset = (PRESETS as readonly string[]).includes(search.preset ?? "") ? (search.preset as PeriodChoice) : "this-month";
  if (preset !== "custom") return periodValue(preset, today, fiscalYearStart);
  if (search.from && search.to && search.from <= search.to) return { preset, from: search.from, to: search.to };
  return { preset, from: firstOfMonth(today), to: today };
}

/** "Pick dates" shows the dates alone; a preset shows its label with the dates in brackets. */
export function periodText(period: PeriodValue, fiscalYearStart = "01-01", locale?: string): string {
  const dates = `${formatLongDate(period.from, locale)} – ${formatLongDate(period.to, locale)}`;
  return period.preset === "custom" ? dates : `${periodPresetLabel(period.preset, fiscalYearStart)} (${dates})`;
}

const MONTHS_BACK: Record<PeriodPreset, number> = {
  "this-month": 1,
  "last-month": 1,
  "this-quarter": 3,
  "this-year": 12,
  "last-year": 12,
};

const COMPARISON_LABELS: Record<PeriodChoice, string> = {
  "this-month": "vs last month",
  "last-month": "vs the month before",
  "this-quarter": "vs last quarter",
  "this-year": "vs last year",
  "last-year": "vs the year before",
  custom: "vs the period before",
};

export interface Comparison {
  from: string;
  to: string;
  label: string;
}

const isMonthEnd = (date: string) => core.addDays(date, 1).endsWith("-01");
const monthEnd = (date: string) => core.addDays(addMonthsClamped(firstOfMonth(date), 1), -1);

/** The period the trends compare with: a preset moved back whole months, picked dates the same number of days before. */
export function comparisonPeriod(period: PeriodValue): Comparison {
  const label = COMPARISON_LABELS[period.preset];
  if (period.preset === "custom") {
    const days = core.periodDays(period.from, period.to);
    return { from: core.addDays(period.from, -days), to: core.addDays(period.from, -1), label };
  }
  const back = -MONTHS_BACK[period.preset];
  const from = addMonthsClamped(period.from, back);
  const moved = addMonthsClamped(period.to, back);
  const wholeMonths = period.from.endsWith("-01") && isMonthEnd(period.to);
  return { from, to: wholeMonths ? monthEnd(moved) : moved, label };
}

export const MAX_MONTHS = 120;

/** Calendar months from the period's start month to its end month, 1 to 120. */
export function monthsInPeriod(from: string, to: string): number {
  const index = (date: string) => Number(date.slice(0, 4)) * 12 + Number(date.slice(5, 7)) - 1;
  return Math.min(MAX_MONTHS, Math.max(1, index(to) - index(from) + 1));
}

/** A figure against its comparison value: nothing when both are zero. */
export function reportTrend(current: number, previous: number, goodWhenDown = false): Trend | null {
  if (current === 0 && previous === 0) return null;
  return trend(current, previous, goodWhenDown);
}
