// What the budget versus actual tab works out from the engine's rows: the periods it
// offers, the income and expense sections with their totals and net, the percent text
// and the colour of a variance.
import { MINUS } from "@/kit";
import { fiscalMonths, fullYear, monthPeriod, type Budget } from "../budget-model";
import type { BudgetReportRow } from "../budget-reads";
import { WORDS } from "../budget-words";

export type PeriodId = "ytd" | "this-month" | "last-month" | "full-year" | "pick";

export interface PeriodChoice {
  id: PeriodId;
  label: string;
  from: string;
  to: string;
}

/** The periods a version offers on a date; "Pick dates" is always last and starts as the full year. */
export function periodChoices(budget: Pick<Budget, "year" | "fiscalStart">, today: string): PeriodChoice[] {
  const year = fullYear(budget);
  const full: PeriodChoice = { id: "full-year", label: WORDS.fullYear, ...year };
  const pick: PeriodChoice = { id: "pick", label: WORDS.pickDates, ...year };
  if (today < year.from) return [full, pick];
  const day = today > year.to ? year.to : today;
  const periods = fiscalMonths(budget.year, budget.fiscalStart).map((month) => monthPeriod(budget.fiscalStart, month));
  const index = periods.findIndex((period) => period.from <= day && day <= period.to);
  const choices: PeriodChoice[] = [{ id: "ytd", label: WORDS.yearToDate, from: year.from, to: day }];
  choices.push({ id: "this-month", label: WORDS.thisMonth, from: periods[index]!.from, to: day });
  if (index > 0) choices.push({ id: "last-month", label: WORDS.lastMonth, ...periods[index - 1]! });
  choices.push(full, pick);
  return choices;
}

export type VarianceKind = "income" | "expense" | "net";
export type Tone = "good" | "bad" | "neutral";

/** Spending over budget is bad; earning over budget (and a better net) is good. */
export function varianceTone(kind: VarianceKind, variance: number): Tone {
  if (variance === 0) return "neutral";
  const over = variance > 0;
  return kind === "expense" ? (over ? "bad" : "good") : over ? "good" : "bad";
}

/** "+25%", "−2.5%", or "—" when there is no percent to show. */
export function percentText(value: number | null | undefined): string {
  if (value === null || value === undefined || !Number.isFinite(value)) return "—";
  const size = Math.abs(value);
  const digits = size < 10 ? size.toFixed(1) : size.toFixed(0);
  return `${value < 0 ? MINUS : "+"}${digits}%`;
}

/** variance ÷ |budget| × 100, absent for a zero budget. */
export function percentOf(variance: number, budget: number): number | null {
  return budget === 0 ? null : (variance / Math.abs(budget)) * 100;
}

export interface Figures {
  budget: number;
  actual: number;
  variance: number;
  percent: number | null;
}

export interface ReportSection {
  kind: "income" | "expense";
  title: string;
  rows: BudgetReportRow[];
  total: Figures;
}

export interface ReportView {
  sections: ReportSection[];
  net: Figures;
}

function figures(budget: number, actual: number): Figures {
  const variance = actual - budget;
  return { budget, actual, variance, percent: percentOf(variance, budget) };
}

/** The income and expense sections (rows with both figures zero hidden unless asked), their totals and the net. */
export function reportView(rows: readonly BudgetReportRow[], showEmpty: boolean): ReportView {
  const section = (kind: "income" | "expense", title: string): ReportSection => {
    const own = rows.filter((row) => row.accountType === kind);
    const total = figures(
      own.reduce((sum, row) => sum + row.budget, 0),
      own.reduce((sum, row) => sum + row.actual, 0),
    );
    return { kind, title, rows: showEmpty ? own : own.filter((row) => row.budget !== 0 || row.actual !== 0), total };
  };
  const income = section("income", WORDS.income);
  const expense = section("expense", WORDS.expenses);
  return {
    sections: [income, expense],
    net: figures(income.total.budget - expense.total.budget, income.total.actual - expense.total.actual),
  };
}
