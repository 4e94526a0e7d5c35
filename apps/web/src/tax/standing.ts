// How a working's figure stands: its headline line, whether that is a credit, the
// state of the period against its due date, the due chip and card texts, the note
// on a projected yearly figure and the screen's footnote.
import { PRODUCT_NAME } from "@/base/constants";
import { core } from "@/wasm/core";
import type { TaxWorkingResult, WorkingLine } from "@/workings/pack-types";
import type { PeriodOption } from "@/workings/periods";

export const DUE_SOON_DAYS = 7;

export const RULES_MISSING = "We don't have the tax rules for this period.";
export const NO_FIGURE = "–";
export const CREDIT_TEXT = "Credit to carry forward";

export function headlineLine(result: TaxWorkingResult): WorkingLine | null {
  return result.lines.find((line) => line.emphasis) ?? result.lines.at(-1) ?? null;
}

export function isCredit(line: WorkingLine | null): boolean {
  return line !== null && /credit|refund/i.test(line.label);
}

export type WorkingState = "estimate" | "past" | "due-soon" | "in-progress" | "ready";

export const STATE_TEXTS: Record<WorkingState, string> = {
  "in-progress": "In progress",
  ready: "Ready to check",
  "due-soon": "Due soon",
  past: "Past due date",
  estimate: "Estimate",
};

export const STATE_HELP: Partial<Record<WorkingState, string>> = {
  "in-progress": "The period isn't over, so the figure will still change.",
  ready: "The period is over. Check the figures, then file.",
  estimate: "Worked out from your books so far. Check before filing.",
};

export function workingState(option: Pick<PeriodOption, "current">, dueDate: string | undefined, yearly: boolean, today: string): WorkingState {
  if (!dueDate || yearly) return "estimate";
  if (dueDate < today) return "past";
  if (core.daysBetween(today, dueDate) <= DUE_SOON_DAYS) return "due-soon";
  return option.current ? "in-progress" : "ready";
}

export type FormatDay = (date: string) => string;

function daysAway(days: number): string {
  if (days === 0) return "today";
  if (days === 1) return "tomorrow";
  return `${days} days`;
}

export interface DueChip {
  text: string;
  /** Within the week: shown highlighted. */
  soon: boolean;
}

export function dueChip(dueDate: string | undefined, today: string, formatDay: FormatDay): DueChip {
  if (!dueDate) return { text: "Yearly", soon: false };
  if (dueDate < today) return { text: `Was due ${formatDay(dueDate)}`, soon: false };
  const days = core.daysBetween(today, dueDate);
  return { text: `${formatDay(dueDate)} · ${daysAway(days)}`, soon: days <= DUE_SOON_DAYS };
}

/** The due line of a KPI card. */
export function cardDueText(dueDate: string | undefined, today: string, formatDay: FormatDay): string {
  if (!dueDate) return "Yearly estimate";
  if (dueDate < today) return `Was due ${formatDay(dueDate)}`;
  const days = core.daysBetween(today, dueDate);
  return `Due ${formatDay(dueDate)}, ${days <= 1 ? daysAway(days) : `in ${days} days`}`;
}

export const FULL_YEAR_DAYS = 365;

const PROJECTED_WARNING = /projected to a full year/i;

export interface ProjectionNote {
  note: string | null;
  /** The warnings left to list once the note has said what they say. */
  warnings: string[];
}

/** A yearly figure scaled up from part of the year says from how many days. */
export function projectionNote(result: TaxWorkingResult, option: PeriodOption, booksStart: string | null | undefined): ProjectionNote {
  const projected = result.lines.some((line) => /projected/i.test(line.label));
  if (!projected) return { note: null, warnings: result.warnings };
  const { from, to } = option.period;
  const sinceBooks = !!booksStart && booksStart > from && booksStart <= to;
  const days = Math.min(core.periodDays(sinceBooks ? booksStart : from, to), FULL_YEAR_DAYS);
  if (days >= FULL_YEAR_DAYS) return { note: null, warnings: result.warnings };
  const counted = `${days} ${days === 1 ? "day" : "days"}${sinceBooks ? " since your books started" : " so far"}`;
  return {
    note: `Projected: ${counted}, scaled up to a full year at the same pace.`,
    warnings: result.warnings.filter((warning) => !PROJECTED_WARNING.test(warning)),
  };
}

const AUTHORITIES: Record<string, string> = { ke: "KRA", za: "SARS" };

export function taxAuthority(packId: string | null | undefined): string {
  return (packId && AUTHORITIES[packId]) || "the tax office";
}

export interface FootnoteFacts {
  packId: string | null | undefined;
  /** The KRA gateway files TOT and nil returns, and not in test mode. */
  gatewayFiles: boolean;
  /** Some working rests on rules not yet checked for today, or has none. */
  unverifiedToday: boolean;
}

export function taxFootnote({ packId, gatewayFiles, unverifiedToday }: FootnoteFacts): string {
  const opening = unverifiedToday ? "Estimates while a qualified adviser checks this year's rates." : "Estimates to help you file.";
  if (gatewayFiles) {
    return `${opening} You can file TOT and nil returns on iTax from here; file the others yourself or with your accountant.`;
  }
  return `${opening} You or your accountant file with ${taxAuthority(packId)}; ${PRODUCT_NAME} never files for you.`;
}
