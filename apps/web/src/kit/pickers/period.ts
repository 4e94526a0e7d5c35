// Reporting periods offered by the period picker and the export dialog: each preset is
// recomputed for today and the book's fiscal year start through the core's date rules.
import { core } from "@/wasm/core";

export const PERIOD_PRESETS = ["this-month", "last-month", "this-quarter", "this-year", "last-year"] as const;
export type PeriodPreset = (typeof PERIOD_PRESETS)[number];
export type PeriodChoice = PeriodPreset | "custom";

export interface PeriodValue {
  preset: PeriodChoice;
  from: string;
  to: string;
}

export function periodPresetLabel(preset: PeriodChoice, fiscalYearStart = "01-01"): string {
  const financial = fiscalYearStart !== "01-01";
  switch (preset) {
    case "this-month":
      return "This month";
    case "last-month":
      return "Last month";
    case "this-quarter":
      return "This quarter";
    case "this-year":
      return financial ? "This financial year" : "This year";
    case "last-year":
      return financial ? "Last financial year" : "Last year";
    case "custom":
      return "Pick dates";
  }
}

const pad2 = (n: number) => String(n).padStart(2, "0");

export function periodRange(preset: PeriodPreset, today: string, fiscalYearStart = "01-01"): { from: string; to: string } {
  const firstOfMonth = `${today.slice(0, 8)}01`;
  switch (preset) {
    case "this-month":
      return { from: firstOfMonth, to: today };
    case "last-month": {
      const lastDay = core.addDays(firstOfMonth, -1);
      return { from: `${lastDay.slice(0, 8)}01`, to: lastDay };
    }
    case "this-quarter": {
      const month = Number(today.slice(5, 7));
      const quarterStart = Math.floor((month - 1) / 3) * 3 + 1;
      return { from: `${today.slice(0, 4)}-${pad2(quarterStart)}-01`, to: today };
    }
    case "this-year":
      return { from: core.fiscalYearOf(today, fiscalYearStart).from, to: today };
    case "last-year": {
      const thisYear = core.fiscalYearOf(today, fiscalYearStart);
      return core.fiscalYearOf(core.addDays(thisYear.from, -1), fiscalYearStart);
    }
  }
}

/** The last day dates may be picked to: the end of today's month, so a month can be seen whole before it ends. */
export function latestPickableDay(today: string): string {
  const nextMonth = core.addDays(`${today.slice(0, 8)}01`, 32);
  return core.addDays(`${nextMonth.slice(0, 8)}01`, -1);
}

export function periodValue(preset: PeriodPreset, today: string, fiscalYearStart = "01-01"): PeriodValue {
  return { preset, ...periodRange(preset, today, fiscalYearStart) };
}
