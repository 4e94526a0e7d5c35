// The accept dialog's rules: what each of KRA's lines starts as, the summary of the
// answers, the expenses offered as already recorded, the accounts offered and the
// acceptance the books get.
import type { Account } from "@/books";
import type { ExpenseCandidate, KraPurchaseRow } from "./purchase-rules";

/** One of KRA's lines as the books read it. */
export interface KraLineView {
  index: number;
  name: string;
  itemCode: string | null;
  quantity: number;
  total: number;
  taxClass: string;
  rateBps: number;
  vat: number;
  itemId: string | null;
  notStock: boolean;
  remembered: boolean;
}

/** A line's answer: a stock item's id, not stock, or none yet. */
export type LineChoice = { kind: "item"; itemId: string } | { kind: "notStock" } | { kind: "none" };

export const NOT_STOCK = "not-stock";

export function initialChoice(line: KraLineView): LineChoice {
  if (line.notStock) return { kind: "notStock" };
  if (line.itemId) return { kind: "item", itemId: line.itemId };
  return { kind: "none" };
}

export interface AcceptSummary {
  toStock: number;
  other: number;
  vat: number;
  unanswered: number;
}

export function acceptSummary(lines: readonly KraLineView[], choices: readonly LineChoice[]): AcceptSummary {
  const summary: AcceptSummary = { toStock: 0, other: 0, vat: 0, unanswered: 0 };
  lines.forEach((line, at) => {
    const choice = choices[at] ?? { kind: "none" };
    summary.vat += line.vat;
    if (choice.kind === "item") summary.toStock += line.total - line.vat;
    else if (choice.kind === "notStock") summary.other += line.total - line.vat;
    else summary.unanswered += 1;
  });
  return summary;
}

export function summaryText(summary: AcceptSummary, money: (amount: number) => string): string {
  const text = `${money(summary.toStock)} to stock · ${money(summary.other)} other · ${money(summary.vat)} VAT`;
  if (summary.unanswered === 0) return text;
  return `${text} · ${summary.unanswered === 1 ? "1 line to answer" : `${summary.unanswered} lines to answer`}`;
}

export const UNANSWERED_TEXT = "Choose an item, or Not stock";

const EXPENSE_PICKS = 30;
const EXPENSE_WINDOW_DAYS = 60;
const DAY_MS = 86_400_000;

const dayNumber = (date: string) => Date.parse(`${date.slice(0, 10)}T00:00:00Z`) / DAY_MS;

/**
 * The recorded expenses offered for an unmatched invoice: dated within 60 days of it,
 * not already backing an accepted invoice, nearest in amount first, at most 30.
 */
export function expenseChoices(row: KraPurchaseRow, candidates: readonly ExpenseCandidate[], rows: readonly KraPurchaseRow[], today: string): ExpenseCandidate[] {
  const tied = new Set(rows.filter((other) => other.decision === "accepted" && other.matchedEntryId).map((other) => other.matchedEntryId!));
  const around = dayNumber(row.date ?? today);
  const total = row.total ?? 0;
  return candidates
    .filter((candidate) => !tied.has(candidate.entryId) && Math.abs(dayNumber(candidate.date) - around) <= EXPENSE_WINDOW_DAYS)
    .sort((a, b) => Math.abs(a.amount - total) - Math.abs(b.amount - total) || (a.date < b.date ? 1 : a.date > b.date ? -1 : 0))
    .slice(0, EXPENSE_PICKS);
}

const MONEY_ROLES = new Set(["cash", "bank", "mobileMoney"]);

/** Where the money came from: the money accounts, then the payables account. */
export function paidFromAccounts(accounts: readonly Account[]): { money: Account[]; payables: Account | null } {
  const live = accounts.filter((account) => !account.archived);
  return { money: live.filter((account) => MONEY_ROLES.has(account.role ?? "")), payables: live.find((account) => account.role === "payables") ?? null };
}

export function defaultPaidFrom(money: readonly Account[], lastAccount: string | null): string | null {
  return money.find((account) => account.id === lastAccount)?.id ?? money[0]?.id ?? null;
}

export function categoryAccounts(accounts: readonly Account[]): Account[] {
  return accounts.filter((account) => account.type === "expense" && !account.archived);
}

export function defaultCategory(expenses: readonly Account[]): string | null {
  const named = expenses.find((account) => /stock|purchase|cost/i.test(account.name));
  return (named ?? expenses[0])?.id ?? null;
}

export interface AcceptChoices {
  /** The expense picked as already recorded; null records it now. */
  entryId: string | null;
  paidFromAccountId: string | null;
  categoryAccountId: string | null;
  lines: readonly LineChoice[];
}

export interface EtimsAcceptInput {
  id: string;
  date: string;
  entryId?: string;
  paidFromAccountId?: string;
  categoryAccountId?: string;
  locationId?: string;
  lines: { index: number; itemId: string | null }[];
}

/**
 * The acceptance the books get. A matched invoice and one picked against an expense
 * carry no paid-from account or category: the books move stock and VAT out of it.
 */
export function acceptInput(row: KraPurchaseRow, kraLines: readonly KraLineView[], choices: AcceptChoices, today: string): EtimsAcceptInput {
  const lines = kraLines.map((line, at) => {
    const choice = choices.lines[at];
    if (!choice || choice.kind === "none") throw new Error(UNANSWERED_TEXT);
    return { index: line.index, itemId: choice.kind === "item" ? choice.itemId : null };
  });
  const input: EtimsAcceptInput = { id: row.id, date: row.date ?? today, lines };
  if (row.matchedEntryId) return input;
  if (choices.entryId) return { ...input, entryId: choices.entryId };
  if (choices.paidFromAccountId) input.paidFromAccountId = choices.paidFromAccountId;
  if (lines.some((line) => line.itemId === null) && choices.categoryAccountId) input.categoryAccountId = choices.categoryAccountId;
  return input;
}
