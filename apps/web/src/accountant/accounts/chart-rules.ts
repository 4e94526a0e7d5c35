// The chart of accounts as the accountant's screen lists it, and the rules of its
// add-account dialog: the code suggested for each type, the checks of code and name,
// and the argument `createAccount` is sent.
import { firstFreeCode } from "@/books/account-codes";
import type { AccountTemplate } from "@/packs/packs";
import { core, type AccountType } from "@/wasm/core";
import { ACCOUNT_TYPES, taxTagLabel } from "../account-labels";
import type { SignedBalance } from "@/books/reports/trial-balance";

/** A chart row as `listAccounts` answers it; other members are ignored. */
export interface ChartAccount {
  id: string;
  code: string;
  name: string;
  type: AccountType;
  taxTag?: string | null;
  role?: string | null;
  archived?: boolean | null;
}

export interface AccountRow extends ChartAccount {
  /** The balance in the account's normal sign. */
  balance: number;
}

/** Every account with its natural-sign balance (none counts as 0), in code order. */
export function accountRows(accounts: readonly ChartAccount[], balances: readonly SignedBalance[]): AccountRow[] {
  const signed = new Map(balances.map((balance) => [balance.accountId, balance.signed]));
  return accounts
    .map((account) => ({ ...account, balance: core.naturalBalance(account.type, signed.get(account.id) ?? 0) }))
    .sort((a, b) => a.code.localeCompare(b.code));
}

const TYPE_STARTS: Record<AccountType, number> = { asset: 1000, liability: 2000, equity: 3000, income: 4000, expense: 6000 };

/** The first free round code of the type's thousand (every tenth number), then any free number of it. */
export function suggestedCode(type: AccountType, accounts: readonly { code: string }[]): string | null {
  const first = TYPE_STARTS[type];
  return firstFreeCode({ first, last: first + 990 }, accounts, 10) ?? firstFreeCode({ first, last: first + 999 }, accounts);
}

/** The code field once the type changes: a suggestion follows the type, a code typed by hand stays. */
export function codeAfterTypeChange(code: string, type: AccountType, accounts: readonly { code: string }[]): string {
  const trimmed = code.trim();
  const suggested = trimmed === "" || ACCOUNT_TYPES.some((each) => suggestedCode(each, accounts) === trimmed);
  return suggested ? (suggestedCode(type, accounts) ?? "") : code;
}

export const ENTER_CODE = "Enter a code";
export const CODE_USED = "That code is already used";
export const ENTER_NAME = "Enter a name";
export const CODE_MAX = 8;

export function codeProblem(code: string, accounts: readonly { code: string }[]): string | null {
  const trimmed = code.trim();
  if (trimmed === "") return ENTER_CODE;
  // Archived accounts keep their codes: the engine refuses a second account with one.
  if (accounts.some((account) => account.code === trimmed)) return CODE_USED;
  return null;
}

export function nameProblem(name: string): string | null {
  return name.trim() === "" ? ENTER_NAME : null;
}

export type MoneyAccountChoice = "no" | "bank" | "mobileMoney" | "cash";

export const MONEY_ACCOUNT_CHOICES: readonly { value: MoneyAccountChoice; label: string }[] = [
  { value: "no", label: "No" },
  { value: "bank", label: "Bank" },
  { value: "mobileMoney", label: "Mobile money" },
  { value: "cash", label: "Cash" },
];

export interface NewAccountValues {
  type: AccountType;
  code: string;
  name: string;
  taxTag: string;
  moneyAccount: MoneyAccountChoice;
}

export interface CreateAccountArgs {
  code: string;
  name: string;
  type: AccountType;
  taxTag?: string;
  role?: Exclude<MoneyAccountChoice, "no">;
}

export function createAccountArgs(values: NewAccountValues): CreateAccountArgs {
  return {
    code: values.code.trim(),
    name: values.name.trim(),
    type: values.type,
    ...(values.taxTag ? { taxTag: values.taxTag } : {}),
    ...(values.type === "asset" && values.moneyAccount !== "no" ? { role: values.moneyAccount } : {}),
  };
}

/** The distinct tax tags of a pack's chart template, as the dialog offers them. */
export function taxTagChoices(template: readonly AccountTemplate[]): { value: string; label: string }[] {
  const tags = [...new Set(template.flatMap((row) => (row.taxTag ? [row.taxTag] : [])))];
  return tags.map((tag) => ({ value: tag, label: taxTagLabel(tag) }));
}
