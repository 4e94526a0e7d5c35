// What a reader's result says before anything is saved: counts, dates and totals.
import type { ReaderResult } from "@/wasm/importers";

export interface ReadSummary {
  found: number;
  skipped: number;
  balanceWarnings: number;
  unreadable: number;
  from: string | null;
  to: string | null;
  moneyIn: number;
  moneyOut: number;
}

/** A count as the screens print one: with its thousands marks ("100,000"). */
export const countText = (count: number) => count.toLocaleString("en");

const SKIPPED = /^skipped\b/i;
const BALANCE_OFF = /balance doesn't add up/i;

export function summarise(result: Pick<ReaderResult, "lines" | "issues">): ReadSummary {
  const skipped = result.issues.filter((issue) => SKIPPED.test(issue.message)).length;
  const balanceWarnings = result.issues.filter((issue) => BALANCE_OFF.test(issue.message)).length;
  let from: string | null = null;
  let to: string | null = null;
  let moneyIn = 0;
  let moneyOut = 0;
  for (const line of result.lines) {
    if (from === null || line.date < from) from = line.date;
    if (to === null || line.date > to) to = line.date;
    if (line.amount > 0) moneyIn += line.amount;
    else moneyOut -= line.amount;
  }
  return {
    found: result.lines.length,
    skipped,
    balanceWarnings,
    unreadable: Math.max(0, result.issues.length - skipped - balanceWarnings),
    from,
    to,
    moneyIn,
    moneyOut,
  };
}

/** The dates a statement covers: the period the file states, else its first and last line. */
export function statementDates(result: Pick<ReaderResult, "periodStart" | "periodEnd">, summary: Pick<ReadSummary, "from" | "to">): { from: string; to: string } | null {
  if (result.periodStart && result.periodEnd) return { from: result.periodStart, to: result.periodEnd };
  return summary.from && summary.to ? { from: summary.from, to: summary.to } : null;
}

const ACCOUNT_KINDS: Readonly<Record<string, string>> = {
  bank: "Bank account",
  card: "Card",
  investment: "Investment account (cash)",
  till: "Till",
};

/** One statement of a file of several accounts: its kind, the end of its number, its lines and closing balance. */
export function statementLabel(result: Pick<ReaderResult, "account" | "lines" | "closingBalance">, money: (minor: number) => string): string {
  const kind = ACCOUNT_KINDS[result.account?.kind ?? ""] ?? "Account";
  const number = result.account?.number ?? "";
  const named = number ? `${kind} ••${number.slice(-4)}` : kind;
  const count = `${countText(result.lines.length)} ${result.lines.length === 1 ? "transaction" : "transactions"}`;
  const closing = typeof result.closingBalance === "number" ? ` · closing balance ${money(result.closingBalance)}` : "";
  return `${named} · ${count}${closing}`;
}

/** The reasons of the lines the reader left out ("Skipped failed transaction …"), as it gave them. */
export function skippedReasons(result: Pick<ReaderResult, "issues">): string[] {
  return result.issues.filter((issue) => SKIPPED.test(issue.message)).map((issue) => issue.message);
}
