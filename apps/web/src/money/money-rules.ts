// The money screen's rules as plain functions: the periods as dates, what a row's
// category reads, whether its category may change, the count and the words of the
// sheet, the filters line of an export, and the step that records a cancelled entry again.
import { friendlyName, isMoneyAccount, singleCategory, type Account, type Direction } from "@/books";
import type { ExportDocument } from "@/kit";

export type MoneyPeriod = "this-month" | "last-month" | "last-3-months" | "this-year";

export const PERIOD_CHOICES: readonly { value: MoneyPeriod | "all"; label: string }[] = [
  { value: "all", label: "All time" },
  { value: "this-month", label: "This month" },
  { value: "last-month", label: "Last month" },
  { value: "last-3-months", label: "Last 3 months" },
  { value: "this-year", label: "This year" },
];

export interface MoneySearch {
  search?: string;
  dir?: Direction;
  account?: string;
  period?: MoneyPeriod;
}

/** A page of money history as the engine answers it. */
export interface HistoryRow {
  entryId: string;
  date: string;
  memo: string;
  /** Signed minor units: money in positive. */
  amount: number;
  moneyAccountId: string;
  otherAccountIds: string[];
  statementLineId?: string | null;
  reversible: boolean;
  source: string;
}

export interface HistoryPage {
  rows: HistoryRow[];
  total: number;
}

export const PAGE_SIZE = 100;
export const EXPORT_PAGE_SIZE = 500;

/** One row per money line: an entry moving two of the business's accounts shows on both. */
export const rowKey = (row: Pick<HistoryRow, "entryId" | "moneyAccountId">) => `${row.entryId}|${row.moneyAccountId}`;

const pad2 = (n: number) => String(n).padStart(2, "0");

// Month arithmetic on "YYYY-MM-DD" texts; the month index may run below 1.
function firstOfMonth(year: number, month: number): string {
  const date = new Date(Date.UTC(year, month - 1, 1));
  return `${String(date.getUTCFullYear()).padStart(4, "0")}-${pad2(date.getUTCMonth() + 1)}-01`;
}

function lastOfMonth(year: number, month: number): string {
  const date = new Date(Date.UTC(year, month, 0));
  return `${String(date.getUTCFullYear()).padStart(4, "0")}-${pad2(date.getUTCMonth() + 1)}-${pad2(date.getUTCDate())}`;
}

/** The period's first and last day counted from the book's today; all time has neither. */
export function periodDates(period: MoneyPeriod | undefined, today: string): { from?: string; to?: string } {
  const year = Number(today.slice(0, 4));
  const month = Number(today.slice(5, 7));
  switch (period) {
    case "this-month":
      return { from: firstOfMonth(year, month), to: today };
    case "last-month":
      return { from: firstOfMonth(year, month - 1), to: lastOfMonth(year, month - 1) };
    case "last-3-months":
      return { from: firstOfMonth(year, month - 2), to: today };
    case "this-year":
      return { from: `${today.slice(0, 4)}-01-01`, to: today };
    default:
      return {};
  }
}

export const UNKNOWN_CATEGORY = "Unknown category";
export const SEVERAL_CATEGORIES = "Several categories";

export function accountsById(accounts: readonly Account[]): Map<string, Account> {
  return new Map(accounts.map((account) => [account.id, account]));
}

// An account the chart does not list still counts as one other account.
function stand(id: string): Account {
  return { id, code: "", name: "", type: "expense" };
}

/** The one category of a row's other accounts, the tax accounts set aside; else none. */
export function rowCategory(row: Pick<HistoryRow, "otherAccountIds">, byId: ReadonlyMap<string, Account>): { id: string; account?: Account } | null {
  const others = row.otherAccountIds.map((id) => byId.get(id) ?? stand(id));
  const single = singleCategory(others);
  if (!single) return null;
  return { id: single.id, account: byId.get(single.id) };
}

/** What the row's category reads: one account by its friendly name, a money account as To or From. */
export function categoryLabel(row: Pick<HistoryRow, "otherAccountIds" | "amount">, byId: ReadonlyMap<string, Account>): string {
  const category = rowCategory(row, byId);
  if (!category) return SEVERAL_CATEGORIES;
  const account = category.account;
  if (!account) return UNKNOWN_CATEGORY;
  const friendly = friendlyName(account.name);
  if (isMoneyAccount(account)) return `${row.amount < 0 ? "To" : "From"} ${friendly}`;
  return friendly;
}

export type Standing = "opening" | "invoice" | "locked" | "transfer" | "split";

/** Why a row's category cannot change here, or null when it can. */
export function changeStanding(row: Pick<HistoryRow, "source" | "reversible" | "otherAccountIds">, byId: ReadonlyMap<string, Account>): Standing | null {
  if (row.source === "opening") return "opening";
  if (row.source === "invoice" || row.source === "payment") return "invoice";
  if (!row.reversible) return "locked";
  if (row.source === "transfer") return "transfer";
  // The same one category the row's label names: an expense with its VAT lines is one
  // category, and the engine moves the VAT with it.
  const category = rowCategory(row, byId);
  if (!category) return "split";
  return category.account && isMoneyAccount(category.account) ? "transfer" : null;
}

export const STANDING_TEXT: Record<Standing, string> = {
  invoice: "This belongs to an invoice. Change it from the invoice instead.",
  locked: "This date is in a closed period, so the entry can't be changed.",
  transfer: "Transfers between your own accounts have no category. Cancel it and record it again if it's wrong.",
  split: "This entry has several categories. An accountant can change it under Accountant tools.",
  opening: "This is an opening balance. Change opening balances in Settings.",
};

const RECORDED: Record<string, string> = {
  quick: "By you",
  import: "From a statement",
  invoice: "Invoice",
  payment: "Invoice payment",
  transfer: "Transfer between your accounts",
  manual: "Accountant entry",
  opening: "Opening balance",
  bill: "Bill",
  reversal: "Correction",
};

export function recordedBy(source: string): string {
  return RECORDED[source] ?? source;
}

export interface ReconciliationSummary {
  moneyAccountId: string;
  status: string;
  asAt: string;
}

/** The day an account was last matched with its bank: its latest summary that is not a draft. */
export function matchedTo(summaries: readonly ReconciliationSummary[], accountId: string): string | null {
  let latest: string | null = null;
  for (const summary of summaries) {
    if (summary.moneyAccountId !== accountId || summary.status === "draft") continue;
    if (latest === null || summary.asAt > latest) latest = summary.asAt;
  }
  return latest;
}

/** The description under the title: the book's own currency word. */
export function screenDescription(currency: string | null | undefined): string {
  const word = currency?.toUpperCase() === "ZAR" ? "rand" : "shilling";
  return `Every ${word} that came in or went out, newest first.`;
}

/** The filters line of an export: account, direction, search and dimension, as set. */
export function filtersLine({ accountName, dir, search, dimension }: { accountName?: string | null; dir?: Direction; search?: string; dimension?: string }): string {
  const parts: string[] = [];
  if (accountName) parts.push(accountName);
  if (dir) parts.push(dir === "in" ? "Money in" : "Money out");
  if (search) parts.push(`\u201c${search}\u201d`);
  if (dimension) parts.push(dimension);
  return parts.join(" \u00b7 ");
}

/** The money history of a period as the transactions list every export format writes. */
export function transactionsDocument(
  rows: readonly HistoryRow[],
  { from, to, filters, byId }: { from: string; to: string; filters: string; byId: ReadonlyMap<string, Account> },
): ExportDocument {
  const accountName = (id: string) => {
    const account = byId.get(id);
    return account ? friendlyName(account.name) : "";
  };
  return {
    kind: "list.transactions",
    title: "Money in & out",
    from,
    to,
    ...(filters ? { filters } : {}),
    tables: [
      {
        title: "Money in & out",
        columns: [
          { label: "Date", kind: "date" },
          { label: "What", kind: "text", weight: 3 },
          { label: "Category", kind: "text" },
          { label: "Account", kind: "text" },
          { label: "Amount", kind: "money" },
        ],
        rows: rows.map((row) => ({ cells: [row.date, row.memo, categoryLabel(row, byId), accountName(row.moneyAccountId), row.amount] })),
      },
    ],
  };
}

/** Reads pages of 500 until one comes back empty or the offset reaches the total. */
export async function readAllPages(read: (offset: number) => Promise<HistoryPage>): Promise<HistoryRow[]> {
  const rows: HistoryRow[] = [];
  for (let offset = 0; ; offset += EXPORT_PAGE_SIZE) {
    const page = await read(offset);
    rows.push(...page.rows);
    if (page.rows.length === 0 || offset + EXPORT_PAGE_SIZE >= page.total) return rows;
  }
}

/** How a cancelled entry is recorded again, decided before it is undone. */
export type RestoreKind = { kind: "statement"; lineId: string; accountId: string } | { kind: "quick"; accountId: string } | null;

export function restoreKind(row: Pick<HistoryRow, "source" | "statementLineId" | "otherAccountIds">, byId: ReadonlyMap<string, Account>): RestoreKind {
  const category = rowCategory(row, byId);
  if (!category) return null;
  if (row.source === "import" && row.statementLineId) return { kind: "statement", lineId: row.statementLineId, accountId: category.id };
  if (row.source === "quick") return { kind: "quick", accountId: category.id };
  return null;
}

/** A journal entry as `listEntries` answers it; other members are ignored. */
export interface JournalEntry {
  id: string;
  date: string;
  memo?: string | null;
  lines: { accountId: string; amount: number; memo?: string | null; contactId?: string | null }[];
}

/** The `recordMoney` argument that books a cancelled quick entry again as it was. */
export function quickRecordAgain(row: Pick<HistoryRow, "amount" | "moneyAccountId" | "date">, entry: JournalEntry, categoryId: string) {
  const line = entry.lines.find((candidate) => candidate.accountId === categoryId);
  const memo = entry.memo?.trim();
  return {
    direction: (row.amount < 0 ? "out" : "in") as Direction,
    amount: Math.abs(row.amount),
    moneyAccountId: row.moneyAccountId,
    categoryAccountId: categoryId,
    date: row.date,
    contactId: line?.contactId ?? null,
    vat: null,
    ...(memo ? { memo } : {}),
  };
}

