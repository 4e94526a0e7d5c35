// What the month-end close shows and sends, worked out from the engine's checklist, lock
// history and chart: the dates of the close, the text and action of each check, and the
// opening entry of a new book.
import { formatDayText } from "@/kit/day-format";
import { formatLongDate, formatMonth } from "@/kit/format";
import { core } from "@/wasm/core";
import type { Account } from "../record/categories";

export type CheckKind = "inbox" | "reconciled" | "stock" | "payroll" | "taxes";

export interface CloseChecklist {
  periodStart: string;
  periodEnd: string;
  lockDate: string | null;
  locked: boolean;
  toReview: number;
  accounts: { name: string; done: boolean }[];
  stock?: { trackedItems: number; countedItems: number; lastCount: string | null; oversoldItems: number } | null;
  payroll?: { postedRuns: number; draftRuns: number; activeEmployees: number; netUnpaid: number; statutoryUnpaid: number } | null;
  vatRegistered: boolean;
  taxesReviewed: boolean;
  checks: { kind: CheckKind; done: boolean }[];
}

export interface LockEvent {
  action: "lock" | "reopen" | "undone";
  date: string | null;
  reason: string | null;
  at: string;
}

// ---- dates ----

/** The last day of the month before the date's month. */
export function endOfLastMonth(date: string): string {
  return core.addDays(`${date.slice(0, 7)}-01`, -1);
}

/** The month the home card closes, or null when it started later or is locked already. */
export function closePeriodEnd(today: string, company: { startDate: string | null; lockDate: string | null }): string | null {
  const end = endOfLastMonth(today);
  if (company.startDate && company.startDate > end) return null;
  if (company.lockDate && company.lockDate >= end) return null;
  return end;
}

export const dayLabel = (date: string, locale?: string) => formatDayText(date, locale, false);
export const longDay = (date: string, locale?: string) => formatLongDate(date, locale);
export const monthName = (date: string, locale = "en-KE") => formatMonth(date, locale).replace(/\s*\d{4}$/, "");

export function instantLabel(at: string, locale = "en-KE"): string {
  const time = Date.parse(at);
  if (Number.isNaN(time)) return at;
  return new Intl.DateTimeFormat(locale, { day: "numeric", month: "short", year: "numeric" }).format(new Date(time));
}

// ---- checks ----

export interface CheckAction {
  label: string;
  to: string;
  search?: Record<string, string>;
}

export interface CheckRow {
  kind: CheckKind;
  done: boolean;
  text: string;
  /** Links of the row; a done row keeps none except the taxes row's. */
  links: CheckAction[];
  /** The taxes row's button: mark reviewed (or undo) for the period. */
  review?: { label: string; reviewed: boolean };
}

const plural = (n: number, one: string, many: string) => (n === 1 ? one : many);

function reconciledText(checklist: CloseChecklist, locale?: string): string {
  const open = checklist.accounts.filter((account) => !account.done);
  const day = dayLabel(checklist.periodEnd, locale);
  if (open.length <= 2) return `${open.map((account) => account.name).join(" and ")} not matched to ${day}`;
  return `${open.length} of ${checklist.accounts.length} accounts not matched to ${day}`;
}

function stockText(checklist: CloseChecklist, locale?: string): string {
  const stock = checklist.stock!;
  const uncounted = stock.trackedItems - stock.countedItems;
  let text =
    uncounted > 0
      ? `${uncounted} of ${stock.trackedItems} ${plural(stock.trackedItems, "item", "items")} not counted this month`
      : `${stock.trackedItems === 1 ? "1 item" : `All ${stock.trackedItems} items`} counted · last ${dayLabel(stock.lastCount ?? checklist.periodEnd, locale)}`;
  if (stock.oversoldItems > 0) {
    text += ` · ${stock.oversoldItems} ${plural(stock.oversoldItems, "item is oversold", "items are oversold")}`;
  }
  return text;
}

function payrollText(checklist: CloseChecklist, done: boolean, money: (minor: number) => string): string {
  const payroll = checklist.payroll;
  if (done || !payroll) return "Payroll recorded and paid";
  const parts: string[] = [];
  if (payroll.postedRuns === 0 && payroll.draftRuns === 0 && payroll.activeEmployees > 0) parts.push("No payroll recorded this month");
  if (payroll.draftRuns > 0) parts.push(`${payroll.draftRuns} ${plural(payroll.draftRuns, "payroll draft", "payroll drafts")} not recorded`);
  if (payroll.netUnpaid > 0) parts.push(`${money(payroll.netUnpaid)} net pay still owed`);
  if (payroll.statutoryUnpaid > 0) parts.push(`${money(payroll.statutoryUnpaid)} PAYE and deductions to remit`);
  return parts.length > 0 ? parts.join(" · ") : "Payroll recorded and paid";
}

function taxSubject(checklist: CloseChecklist): string {
  const vat = checklist.vatRegistered;
  const paye = !!checklist.payroll;
  if (vat && paye) return "VAT and PAYE";
  if (vat) return "VAT";
  if (paye) return "PAYE";
  return "Taxes";
}

/** The checklist's rows in its own order; a stock check shows only with a stock part. */
export function checkRows(checklist: CloseChecklist, money: (minor: number) => string, locale?: string): CheckRow[] {
  const rows: CheckRow[] = [];
  for (const check of checklist.checks) {
    const { kind, done } = check;
    const row = (text: string, links: CheckAction[]): CheckRow => ({ kind, done, text, links: done ? [] : links });
    switch (kind) {
      case "inbox":
        rows.push(
          row(
            done ? "Nothing to review" : `${checklist.toReview} ${plural(checklist.toReview, "imported transaction needs", "imported transactions need")} a category`,
            [{ label: "Review", to: "/money/review" }],
          ),
        );
        break;
      case "reconciled":
        rows.push(row(done ? "Accounts matched with the bank" : reconciledText(checklist, locale), [{ label: "Match with bank", to: "/money/reconcile" }]));
        break;
      case "stock":
        if (checklist.stock) rows.push(row(stockText(checklist, locale), [{ label: "Count", to: "/stock", search: { move: "count" } }]));
        break;
      case "payroll":
        rows.push(row(payrollText(checklist, done, money), [{ label: "Open payroll", to: "/payroll" }]));
        break;
      case "taxes":
        rows.push({
          kind,
          done,
          text: `${taxSubject(checklist)} ${done ? "reviewed" : "not reviewed"}`,
          links: [{ label: "Open Tax", to: "/tax" }],
          review: { label: done ? "Undo" : "Mark reviewed", reviewed: done },
        });
        break;
    }
  }
  return rows;
}

export function closeProgress(checklist: CloseChecklist): { done: number; total: number; open: number } {
  const total = checklist.checks.length;
  const done = checklist.checks.filter((check) => check.done).length;
  return { done, total, open: total - done };
}

export const openChecksWarning = (open: number) => `${open} ${plural(open, "check is", "checks are")} still open. You can lock anyway.`;

// ---- lock history ----

export function historyText(event: LockEvent, locale?: string): string {
  const day = event.date ? dayLabel(event.date, locale) : null;
  switch (event.action) {
    case "lock":
      return `Locked up to ${day ?? dayLabel(event.at.slice(0, 10), locale)}`;
    case "undone":
      return day ? `Set back to ${day} by another device` : "Unlocked by another device";
    case "reopen":
      return day ? `Reopened to ${day}` : "Unlocked";
  }
}

/** Where a free lock starts: today once last month is locked, else the end of last month. */
export function lockStartDate(today: string, lockDate: string | null): string {
  const lastMonth = endOfLastMonth(today);
  return lockDate && lockDate >= lastMonth ? today : lastMonth;
}

/** Why a kept lock date cannot stand, or nothing. */
export function keptDateProblem(kept: string, lockDate: string, locale?: string): string | undefined {
  if (!kept) return "Choose the last day to keep locked";
  if (kept >= lockDate) return `Choose a day before ${dayLabel(lockDate, locale)}`;
  return undefined;
}

// ---- opening balances ----

const OPENING_ROLE_ORDER = ["cash", "mobileMoney", "bank"] as const;
const PLACE_NAMES: Record<(typeof OPENING_ROLE_ORDER)[number], string> = { cash: "cash", mobileMoney: "M-PESA", bank: "bank" };

/** The money accounts of a new book in the order cash, mobile money, bank, then by code. */
export function openingAccounts(accounts: readonly Account[]): Account[] {
  const rank = (account: Account) => OPENING_ROLE_ORDER.indexOf(account.role as (typeof OPENING_ROLE_ORDER)[number]);
  return accounts
    .filter((account) => !account.archived && rank(account) >= 0)
    .sort((a, b) => rank(a) - rank(b) || (a.code < b.code ? -1 : a.code > b.code ? 1 : 0));
}

/** "cash, M-PESA or bank": the kinds of money account the pack's chart has. */
export function placesText(packRoles: readonly (string | undefined)[]): string {
  const names = OPENING_ROLE_ORDER.filter((role) => packRoles.includes(role)).map((role) => PLACE_NAMES[role]);
  if (names.length <= 1) return names[0] ?? "money";
  return `${names.slice(0, -1).join(", ")} or ${names.at(-1)}`;
}

export interface EntryLine {
  accountId: string;
  amount: number;
}

/** Each non-zero balance, then the opening balances account taking minus their sum; null when all are zero. */
export function openingLines(amounts: Record<string, number | null>, openingAccountId: string): EntryLine[] | null {
  const lines = Object.entries(amounts)
    .filter((entry): entry is [string, number] => typeof entry[1] === "number" && entry[1] !== 0)
    .map(([accountId, amount]) => ({ accountId, amount }));
  if (lines.length === 0) return null;
  const total = lines.reduce((sum, line) => sum + line.amount, 0);
  return [...lines, { accountId: openingAccountId, amount: -total }];
}
