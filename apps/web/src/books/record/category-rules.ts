// The three plain groups the categories page shows the chart in, and the checks a new
// category passes before it is written: its name, and the code it takes from its
// group's range so that a user who knows no chart never chooses one.
import type { AccountType } from "@/wasm/core";
import { firstFreeCode } from "../account-codes";
import { friendlyName, isMoneyAccount, type Account } from "./categories";

export type CategoryGroupId = "in" | "out" | "money";
export type MoneyKind = "mobileMoney" | "bank" | "cash";

export interface CategoryGroup {
  id: CategoryGroupId;
  label: string;
  description: string;
  type: AccountType;
  first: number;
  last: number;
}

export const CATEGORY_GROUPS: readonly CategoryGroup[] = [
  { id: "in", label: "Money in", description: "What people pay you for: sales, services, rent received.", type: "income", first: 4500, last: 4899 },
  { id: "out", label: "Money out", description: "What you spend on: stock, rent, transport, airtime.", type: "expense", first: 7000, last: 7999 },
  { id: "money", label: "Where money lives", description: "Cash box, M-PESA, bank accounts, a second till.", type: "asset", first: 1040, last: 1099 },
];

export const MONEY_KINDS: readonly { value: MoneyKind; label: string }[] = [
  { value: "mobileMoney", label: "Mobile money (M-PESA, till)" },
  { value: "bank", label: "Bank account" },
  { value: "cash", label: "Cash box" },
];

export const CATEGORY_NAME_MIN = 2;
export const CATEGORY_NAME_MAX = 60;

export const NAME_HINT = "Give it a name, e.g. Hair products or Matatu fare";
export const NAME_TOO_LONG = "Keep the name under 60 characters";
export const NAME_TAKEN = "You already have a category with that name";
export const RANGE_FULL = "You have reached the limit of categories in this group";

function belongs(group: CategoryGroup, account: Account): boolean {
  if (account.archived) return false;
  if (group.id === "money") return isMoneyAccount(account);
  return account.type === group.type && !isMoneyAccount(account);
}

/** The group's accounts as its card lists them: by the name the record form gives each, in its order. */
export function groupAccounts(group: CategoryGroup, accounts: readonly Account[]): Account[] {
  return accounts
    .filter((account) => belongs(group, account))
    .map((account) => ({ ...account, name: friendlyName(account.name) }))
    .sort((a, b) => a.name.localeCompare(b.name));
}

const fold = (name: string) => name.trim().toLowerCase();

/** What is wrong with a new category's name, or null; names are compared across all groups. */
export function nameProblem(name: string, accounts: readonly Account[]): string | null {
  const trimmed = name.trim();
  if (trimmed.length < CATEGORY_NAME_MIN) return NAME_HINT;
  if (trimmed.length > CATEGORY_NAME_MAX) return NAME_TOO_LONG;
  const folded = fold(trimmed);
  // A name the books show for an account holds it, as stored or as the record form says it.
  if (accounts.some((account) => !account.archived && (fold(account.name) === folded || fold(friendlyName(account.name)) === folded))) return NAME_TAKEN;
  return null;
}

export interface NewAccountArgs {
  code: string;
  name: string;
  type: AccountType;
  role?: MoneyKind;
}

/** `createAccount`'s argument, or the range-full message when the group has no code left. */
export function newCategoryArgs(group: CategoryGroup, name: string, kind: MoneyKind, accounts: readonly Account[]): NewAccountArgs | { full: string } {
  const code = firstFreeCode(group, accounts);
  if (code === null) return { full: RANGE_FULL };
  return { code, name: name.trim(), type: group.type, ...(group.id === "money" ? { role: kind } : {}) };
}
