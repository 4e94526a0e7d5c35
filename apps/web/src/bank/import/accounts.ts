// The money account a statement goes to: the one the reader's words or role point at,
// the list the account step offers, and the new account it may create.
import { firstFreeCode } from "@/books/account-codes";
import type { MoneyRole, StatementReader } from "./readers";

export interface MoneyAccount {
  id: string;
  code: string;
  name: string;
  role?: string | null;
  archived?: boolean | null;
}

const MONEY_ROLES: readonly string[] = ["cash", "bank", "mobileMoney"];

export function activeMoneyAccounts<T extends MoneyAccount>(accounts: readonly T[]): T[] {
  return accounts.filter((account) => !account.archived && MONEY_ROLES.includes(account.role ?? ""));
}

export interface AccountProposal<T> {
  /** Candidates shown first. */
  candidates: T[];
  /** The account chosen or proposed, if any. */
  chosen: T | null;
}

type Reader = Pick<StatementReader, "moneyRole" | "account">;

/** What the file and the book say about whose statement it is. */
export interface StatementFacts {
  /** The account number or till the statement names. */
  number?: string | null;
  /** The business's own till and paybill numbers, those of its M-PESA account. */
  ownNumbers?: readonly (string | null | undefined)[];
  /** The money account that already holds this file's lines. */
  holderId?: string | null;
}

const digits = (text: string) => text.replace(/\D/g, "");
const MPESA_NAME = /m-?pesa/i;

const namedBy = (account: MoneyAccount, words: readonly string[]) => words.some((word) => account.name.toLowerCase().includes(word));

// The account the statement names: by its number in an account's name, or, for the
// business's own till or paybill, its M-PESA account: the one the reader's words name (a
// "Till" beside a general M-PESA account), else the one called M-PESA, else the first.
function numbered<T extends MoneyAccount>(money: readonly T[], facts: StatementFacts, words: readonly string[]): T | null {
  const number = digits(facts.number ?? "");
  if (number.length < 4) return null;
  const byName = money.find((account) => digits(account.name).includes(number));
  if (byName) return byName;
  if (!(facts.ownNumbers ?? []).some((own) => own && digits(own) === number)) return null;
  const mobile = money.filter((account) => account.role === "mobileMoney");
  return mobile.find((account) => namedBy(account, words)) ?? mobile.find((account) => MPESA_NAME.test(account.name)) ?? mobile[0] ?? null;
}

/** The candidates and the account proposed for what this reader read. */
export function proposeAccount<T extends MoneyAccount>(reader: Reader, accounts: readonly T[], facts: StatementFacts = {}): AccountProposal<T> {
  const money = activeMoneyAccounts(accounts);
  const words = (reader.account?.words ?? []).map((word) => word.toLowerCase());
  const known = numbered(money, facts, words) ?? money.find((account) => account.id === facts.holderId) ?? null;
  if (known) return { candidates: [known], chosen: known };
  if (words.length > 0) {
    const named = money.filter((account) => namedBy(account, words));
    if (named.length > 0) return { candidates: named, chosen: named[0] ?? null };
    if (reader.account?.own) return { candidates: [], chosen: null };
  }
  const byRole = money.filter((account) => account.role === reader.moneyRole);
  if (byRole.length > 0) return { candidates: byRole, chosen: byRole[0] ?? null };
  return { candidates: [], chosen: money.length === 1 ? (money[0] ?? null) : null };
}

export const NEW_ACCOUNT = "new";

export interface AccountOption {
  value: string;
  label: string;
}

export interface AccountStep {
  options: AccountOption[];
  /** The option selected at first ("" when nothing is listed). */
  selected: string;
  /** The name of the account "New account" creates, when offered. */
  newName: string | null;
}

/** The account step's list: candidates, the other money accounts, then a new account. */
export function accountStep<T extends MoneyAccount>(reader: Reader, accounts: readonly T[], facts: StatementFacts = {}): AccountStep {
  const { candidates, chosen } = proposeAccount(reader, accounts, facts);
  const others = activeMoneyAccounts(accounts).filter((account) => !candidates.includes(account));
  const listed = [...candidates, ...others];
  const options: AccountOption[] = listed.map((account) => ({ value: account.id, label: account.name }));
  const name = reader.account?.name ?? null;
  const taken = name !== null && listed.some((account) => account.name.trim().toLowerCase() === name.toLowerCase());
  const newName = name !== null && !taken ? name : null;
  if (newName !== null) options.push({ value: NEW_ACCOUNT, label: `New account: ${newName}` });
  const selected = chosen?.id ?? (newName !== null ? NEW_ACCOUNT : (options[0]?.value ?? ""));
  return { options, selected, newName };
}

const MONEY_CODES = { first: 1040, last: 1099 } as const;

export interface NewMoneyAccountArgs {
  code: string;
  name: string;
  type: "asset";
  role: MoneyRole;
}

/** `createAccount`'s argument for a new money account of this reader, or null when no money code is free. */
export function newAccountArgs(name: string, role: MoneyRole, accounts: readonly MoneyAccount[]): NewMoneyAccountArgs | null {
  const code = firstFreeCode(MONEY_CODES, accounts);
  if (code === null) return null;
  return { code, name: name.trim(), type: "asset", role: role === "cash" || role === "bank" ? role : "mobileMoney" };
}

/** A line as the book keeps it, for finding a file's lines in another account. */
export interface KeptLine {
  moneyAccountId: string;
  date: string;
  amount: number;
  balance: number | null;
  reference: string | null;
}

type FileLine = Pick<KeptLine, "date" | "amount" | "balance" | "reference">;

const referenceKey = (reference: string | null) => (reference ?? "").trim().toUpperCase();

// One transaction seen twice: same day and amount, and the same bank reference or
// running balance (the engine's test for one file exported in two formats).
function sameTransaction(line: FileLine, kept: KeptLine): boolean {
  if (line.date !== kept.date || line.amount !== kept.amount) return false;
  const reference = referenceKey(line.reference);
  if (reference !== "" && reference === referenceKey(kept.reference)) return true;
  return line.balance !== null && line.balance === kept.balance;
}

export interface LinesHeld {
  accountId: string;
  count: number;
}

/** The money account that already holds most of the file's lines, and how many of them. */
export function linesAlreadyHeld(lines: readonly FileLine[], kept: readonly KeptLine[]): LinesHeld | null {
  const byDay = new Map<string, KeptLine[]>();
  for (const line of kept) {
    const day = byDay.get(line.date);
    if (day) day.push(line);
    else byDay.set(line.date, [line]);
  }
  const counts = new Map<string, number>();
  for (const line of lines) {
    const holders = new Set((byDay.get(line.date) ?? []).filter((other) => sameTransaction(line, other)).map((other) => other.moneyAccountId));
    for (const holder of holders) counts.set(holder, (counts.get(holder) ?? 0) + 1);
  }
  let best: LinesHeld | null = null;
  for (const [accountId, count] of counts) if (!best || count > best.count) best = { accountId, count };
  return best;
}

/** The warning when the chosen account is not the one that already holds the file's lines. */
export function heldElsewhereText(held: LinesHeld | null, total: number, chosenId: string, accounts: readonly MoneyAccount[]): string | null {
  if (!held || held.accountId === chosenId) return null;
  const name = accounts.find((account) => account.id === held.accountId)?.name ?? "another account";
  const some = held.count === total ? (total === 1 ? "This transaction is" : `All ${total} of these transactions are`) : `${held.count} of these ${total} transactions are`;
  return `${some} already in ${name}. Importing them into another account counts them twice.`;
}
