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

/** The candidates and the account proposed for what this reader read. */
export function proposeAccount<T extends MoneyAccount>(reader: Reader, accounts: readonly T[]): AccountProposal<T> {
  const money = activeMoneyAccounts(accounts);
  const words = (reader.account?.words ?? []).map((word) => word.toLowerCase());
  if (words.length > 0) {
    const named = money.filter((account) => words.some((word) => account.name.toLowerCase().includes(word)));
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
export function accountStep<T extends MoneyAccount>(reader: Reader, accounts: readonly T[]): AccountStep {
  const { candidates, chosen } = proposeAccount(reader, accounts);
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
