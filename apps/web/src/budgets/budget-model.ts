// Budgets as the screens hold them: the engine's version record, the families the
// list groups versions into, the financial-year label and months, the month periods
// the report and the grid share, and the choices of the create dialog.
import { WORDS } from "./budget-words";

export type BudgetStatus = "draft" | "approved";

export interface BudgetLine {
  accountId: string;
  month: string;
  branch: string | null;
  amount: number;
}

export interface Budget {
  id: string;
  familyId: string;
  name: string;
  year: number;
  version: number;
  versionSeries: string;
  approvalEpoch: number;
  status: BudgetStatus;
  fiscalStart: string;
  lines: BudgetLine[];
  note: string | null;
}

export interface BudgetFamily {
  familyId: string;
  name: string;
  year: number;
  fiscalStart: string;
  /** Highest version first. */
  versions: Budget[];
  latest: Budget;
  /** The first approved version in that order; null when none is. */
  approved: Budget | null;
}

export interface ChartAccount {
  id: string;
  code: string;
  name: string;
  type: string;
  archived?: boolean | null;
}

const byText = (a: string, b: string) => (a < b ? -1 : a > b ? 1 : 0);

/** Versions grouped by family, each family's versions highest first; families by year, latest first, then name. */
export function budgetFamilies(list: readonly Budget[]): BudgetFamily[] {
  const groups = new Map<string, Budget[]>();
  for (const budget of list) {
    const group = groups.get(budget.familyId);
    if (group) group.push(budget);
    else groups.set(budget.familyId, [budget]);
  }
  const families: BudgetFamily[] = [];
  for (const [familyId, versions] of groups) {
    versions.sort((a, b) => b.version - a.version || byText(a.id, b.id));
    const latest = versions[0]!;
    families.push({
      familyId,
      name: latest.name,
      year: latest.year,
      fiscalStart: latest.fiscalStart,
      versions,
      latest,
      approved: versions.find((version) => version.status === "approved") ?? null,
    });
  }
  return families.sort((a, b) => b.year - a.year || a.name.localeCompare(b.name) || byText(a.familyId, b.familyId));
}

/** "FY 2025" for a year from 1 January, else "FY 2025/26". */
export function financialYearLabel(year: number, fiscalStart: string): string {
  if (fiscalStart === "01-01") return WORDS.fy(year);
  return WORDS.fySplit(year, String((year + 1) % 100).padStart(2, "0"));
}

/** The financial year a date falls in: its own year from the start's month-day on, else the year before. */
export function currentFinancialYear(today: string, fiscalYearStart: string | null | undefined): number {
  const start = fiscalYearStart || "01-01";
  const year = Number(today.slice(0, 4));
  return today.slice(5, 10) >= start ? year : year - 1;
}

const pad = (n: number, width: number) => String(n).padStart(width, "0");

function shiftMonth(month: string, by: number): string {
  const index = Number(month.slice(0, 4)) * 12 + Number(month.slice(5, 7)) - 1 + by;
  return `${pad(Math.floor(index / 12), 4)}-${pad((index % 12) + 1, 2)}`;
}

function daysIn(month: string): number {
  const year = Number(month.slice(0, 4));
  const m = Number(month.slice(5, 7));
  return new Date(Date.UTC(year, m, 0)).getUTCDate();
}

function dayOf(month: string, day: number): string {
  return `${month}-${pad(Math.min(day, daysIn(month)), 2)}`;
}

function dayBefore(date: string): string {
  const at = new Date(`${date}T00:00:00Z`);
  at.setUTCDate(at.getUTCDate() - 1);
  return `${pad(at.getUTCFullYear(), 4)}-${pad(at.getUTCMonth() + 1, 2)}-${pad(at.getUTCDate(), 2)}`;
}

/** The twelve months of a budget's financial year, from the month of `year` that `fiscalStart` names. */
export function fiscalMonths(year: number, fiscalStart: string): string[] {
  const first = `${pad(year, 4)}-${fiscalStart.slice(0, 2)}`;
  return Array.from({ length: 12 }, (_, i) => shiftMonth(first, i));
}

/** A budget month runs from day D of its month to the day before day D of the next, D clamped to short months. */
export function monthPeriod(fiscalStart: string, month: string): { from: string; to: string } {
  const day = Number(fiscalStart.slice(3));
  return { from: dayOf(month, day), to: dayBefore(dayOf(shiftMonth(month, 1), day)) };
}

export function fullYear(budget: Pick<Budget, "year" | "fiscalStart">): { from: string; to: string } {
  const months = fiscalMonths(budget.year, budget.fiscalStart);
  return { from: monthPeriod(budget.fiscalStart, months[0]!).from, to: monthPeriod(budget.fiscalStart, months[11]!).to };
}

export const CHANGE_BPS_MIN = -10_000;
export const CHANGE_BPS_MAX = 1_000_000;

/** A typed percentage in basis points ("12.5" is 1,250; empty is 0); null when it is unreadable or out of range. */
export function changeBps(text: string): number | null {
  const bare = text.replace(/[%\s]/g, "");
  if (bare === "") return 0;
  if (!/^[+-]?\d+(\.\d{1,2})?$/.test(bare)) return null;
  const bps = Math.round(Number(bare) * 100);
  return bps >= CHANGE_BPS_MIN && bps <= CHANGE_BPS_MAX ? bps : null;
}

/** The budget a new year starts from: among the families of the year before, the first one's approved version, else the first family's latest. */
export function lastYearsBudget(families: readonly BudgetFamily[], year: number): Budget | null {
  const before = families.filter((family) => family.year === year - 1);
  return before.find((family) => family.approved)?.approved ?? before[0]?.latest ?? null;
}

export type StartFrom = "actuals" | "budget" | "blank";

/** The create dialog's first year: the current one, or the next when the current already has a budget. */
export function defaultCreateYear(families: readonly BudgetFamily[], current: number): number {
  return families.some((family) => family.year === current) ? current + 1 : current;
}

/** The year choices of the create dialog: the current year minus one to plus two. */
export function createYears(current: number): number[] {
  return [current - 1, current, current + 1, current + 2];
}

export function defaultStart(families: readonly BudgetFamily[], year: number): StartFrom {
  return lastYearsBudget(families, year) ? "budget" : "actuals";
}

/** The start after a change of year: a "Last year's budget" choice is re-decided; others stay. */
export function startAfterYearChange(start: StartFrom, families: readonly BudgetFamily[], year: number): StartFrom {
  return start === "budget" ? defaultStart(families, year) : start;
}

export interface CreateChoice {
  name: string;
  year: number;
  start: StartFrom;
  change: string;
}

/** `createBudget`'s argument from the dialog's choices; a problem when the name or the change can't be used. */
export function createArgs(
  choice: CreateChoice,
  families: readonly BudgetFamily[],
): { ok: true; args: Record<string, unknown> } | { ok: false; field: "name" | "change"; message: string } {
  const name = choice.name.trim();
  if (!name) return { ok: false, field: "name", message: WORDS.enterName };
  const bps = choice.start === "blank" ? 0 : changeBps(choice.change);
  if (bps === null) return { ok: false, field: "change", message: WORDS.badPercent };
  const source = choice.start === "budget" ? lastYearsBudget(families, choice.year) : null;
  return {
    ok: true,
    args: {
      name,
      year: choice.year,
      fromActuals: choice.start === "actuals",
      changeBps: bps,
      branch: null,
      fromBudget: source?.id ?? null,
    },
  };
}

export interface FamilyTotals {
  income: number;
  expenses: number;
  net: number;
}

/** The sums of a version's lines on income and on expense accounts. */
export function versionTotals(budget: Budget, typeOf: (accountId: string) => string | undefined): FamilyTotals {
  let income = 0;
  let expenses = 0;
  for (const line of budget.lines) {
    const type = typeOf(line.accountId);
    if (type === "income") income += line.amount;
    else if (type === "expense") expenses += line.amount;
  }
  return { income, expenses, net: income - expenses };
}

/** The second line of a family's name in the list: "v2 · 2 revisions · Approved v1". */
export function familyCaption(family: BudgetFamily): string {
  const parts = [WORDS.version(family.latest.version)];
  if (family.versions.length > 1) parts.push(WORDS.revisions(family.versions.length));
  if (family.approved && family.approved !== family.latest) parts.push(`${WORDS.approved} ${WORDS.version(family.approved.version)}`);
  return parts.join(" · ");
}

/** A version as the report's choice names it: "Operating budget · FY 2026 · v2 (draft)". */
export function versionLabel(budget: Budget): string {
  const label = [budget.name, financialYearLabel(budget.year, budget.fiscalStart), WORDS.version(budget.version)].join(" · ");
  return budget.status === "draft" ? `${label} (${WORDS.draft.toLowerCase()})` : label;
}

/** The report's first choice: the current year's first approved family version, else its first latest; then any family's. */
export function defaultReportBudget(families: readonly BudgetFamily[], currentYear: number): Budget | null {
  const current = families.filter((family) => family.year === currentYear);
  if (current.length > 0) return current.find((family) => family.approved)?.approved ?? current[0]!.latest;
  const first = families[0];
  return first ? (first.approved ?? first.latest) : null;
}

/** The later version of the same family, when one exists. */
export function newerVersion(budget: Budget, families: readonly BudgetFamily[]): Budget | null {
  const family = families.find((entry) => entry.familyId === budget.familyId);
  const latest = family?.latest;
  return latest && latest.id !== budget.id && latest.version > budget.version ? latest : null;
}
