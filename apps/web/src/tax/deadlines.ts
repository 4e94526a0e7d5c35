// The returns due within a few days, and those that fell due in the last few days
// without a filing saved, for the reminders elsewhere in the page.
import { core } from "@/wasm/core";
import { firstShownOption } from "@/workings/compute";
import type { FilingRecord } from "@/kra";
import type { WorkingDef } from "@/workings/pack-types";
import type { PeriodOption } from "@/workings/periods";
import { workingName, isYearly } from "@/workings/workings";

export const DEADLINE_HORIZON_DAYS = 7;

export interface Deadline {
  workingId: string;
  name: string;
  due: string;
  /** Negative once the due date has passed. */
  days: number;
}

export interface DeadlineFacts {
  applying: readonly WorkingDef[];
  optionsOf: (working: WorkingDef) => PeriodOption[];
  dueDateOf: (working: WorkingDef, option: PeriodOption) => string | undefined;
  filings: readonly FilingRecord[];
}

/** A filing that counts (not one made in test mode) of the working for the period ending on `periodEnd`. */
function isFiled(filings: readonly FilingRecord[], workingId: string, periodEnd: string): boolean {
  const month = periodEnd.slice(0, 7);
  return filings.some((filing) => !filing.sandbox && filing.workingId === workingId && filing.period === month);
}

export function upcomingDeadlines(facts: DeadlineFacts, today: string, horizonDays = DEADLINE_HORIZON_DAYS): Deadline[] {
  const rows: Deadline[] = [];
  for (const working of facts.applying) {
    if (isYearly(working)) continue;
    const options = facts.optionsOf(working);
    const dues = options.map((option) => facts.dueDateOf(working, option));
    const consider = (option: PeriodOption | undefined, keep: (days: number) => boolean) => {
      const due = option && dues[options.indexOf(option)];
      if (!option || !due) return;
      const days = core.daysBetween(today, due);
      if (keep(days) && !isFiled(facts.filings, working.id, option.full.to)) {
        rows.push({ workingId: working.id, name: workingName(working.id), due, days });
      }
    };
    consider(
      options.find((_option, index) => (dues[index] ?? today) < today),
      (days) => -days <= horizonDays,
    );
    consider(firstShownOption(options, dues, today), (days) => days >= 0 && days <= horizonDays);
  }
  return rows.sort((a, b) => (a.due < b.due ? -1 : a.due > b.due ? 1 : 0));
}
