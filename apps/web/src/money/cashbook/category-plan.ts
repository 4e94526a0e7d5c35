// The sheet's own categories: grouped by the readers' category key, and the automatic
// plan of which way each group's money goes and which of the business's categories it
// lands in.
import { categoryOptions, friendlyName, type Account, type Direction } from "@/books";
import type { CashBookGroup } from "@/wasm/importers";
import type { SheetCategories } from "./sheet-memory";

/** A sheet category's rows, as the readers group a held book's. */
export type SheetCategoryGroup = CashBookGroup;

export const NEW = "new";
export const NONE = "none";

/** An account id, `new` or `none`. */
export interface CategoryPlan {
  choice: string;
  direction: Direction;
}
export type Plans = Record<string, CategoryPlan>;

export type KeyOf = (text: string) => string;

/** Groups with the empty key last, then the most rows first, then by name. */
export function categoryGroups(rows: readonly { category: string | null; amount: number }[], keyOf: KeyOf): SheetCategoryGroup[] {
  const groups = new Map<string, SheetCategoryGroup>();
  for (const row of rows) {
    const name = (row.category ?? "").trim();
    const key = name ? keyOf(name) : "";
    const group = groups.get(key) ?? { key, name: key ? name : "", count: 0, moneyIn: 0, moneyOut: 0, total: 0 };
    group.count += 1;
    if (row.amount > 0) group.moneyIn += row.amount;
    else group.moneyOut -= row.amount;
    group.total += Math.abs(row.amount);
    groups.set(key, group);
  }
  return inShownOrder([...groups.values()]);
}

/** The groups as the steps show them: the empty key last, then the most rows first, then by name. */
export function inShownOrder(groups: SheetCategoryGroup[]): SheetCategoryGroup[] {
  return groups.sort((a, b) => Number(a.key === "") - Number(b.key === "") || b.count - a.count || a.name.localeCompare(b.name));
}

const IN_WORDS = new Set(["sales", "sale", "sold", "income", "takings", "received", "revenue", "receipt", "receipts", "deposit", "deposits", "capital"]);
const IN_PHRASES = ["loan received", "rent received", "commission received"];

/** Which way a category's money goes by its name alone. */
export function directionOfName(name: string, keyOf: KeyOf): Direction {
  const key = keyOf(name);
  const words = key.split(" ");
  if (words.some((word) => IN_WORDS.has(word))) return "in";
  return IN_PHRASES.some((phrase) => ` ${key} `.includes(` ${phrase} `)) ? "in" : "out";
}

/** The direction an account books: money in for income and the owner's capital, out for costs and drawings. */
export function accountDirection(account: Account): Direction | null {
  if (account.type === "income" || account.role === "ownerCapital") return "in";
  if (account.type === "expense" || account.role === "ownerDrawings") return "out";
  return null;
}

const MATCH_WORD_MIN = 3;

function words(text: string, keyOf: KeyOf): Set<string> {
  return new Set(
    keyOf(text)
      .split(" ")
      .filter((word) => word.length >= MATCH_WORD_MIN),
  );
}

/** The offered category of the direction that best fits the group's name, or null. */
function offeredFor(group: SheetCategoryGroup, direction: Direction, accounts: readonly Account[], keyOf: KeyOf): string | null {
  const options = categoryOptions(accounts, direction);
  const byId = new Map(accounts.map((account) => [account.id, account]));
  const same = options.find((option) => {
    const account = byId.get(option.accountId);
    return account && (keyOf(account.name) === group.key || keyOf(friendlyName(account.name)) === group.key);
  });
  if (same) return same.accountId;
  const wanted = words(group.name, keyOf);
  let best: string | null = null;
  let bestShared = 0;
  for (const option of options) {
    if (option.catchAll || option.group === "transfer") continue;
    const offered = new Set([option.label, ...option.keywords].flatMap((text) => [...words(text, keyOf)]));
    const shared = [...wanted].filter((word) => offered.has(word)).length;
    if (shared > bestShared) {
      best = option.accountId;
      bestShared = shared;
    }
  }
  return best;
}

export interface PlanContext {
  signFromCategory: boolean;
  accounts: readonly Account[];
  remembered: SheetCategories;
  keyOf: KeyOf;
}

export function automaticPlan(group: SheetCategoryGroup, context: PlanContext): CategoryPlan {
  const { accounts, keyOf } = context;
  let direction: Direction = context.signFromCategory ? directionOfName(group.name, keyOf) : group.moneyIn > group.moneyOut ? "in" : "out";
  if (group.key === "") return { choice: NONE, direction };
  const rememberedId = Object.hasOwn(context.remembered, group.key) ? context.remembered[group.key] : undefined;
  const remembered = accounts.find((account) => account.id === rememberedId && !account.archived);
  const choice = remembered?.id ?? offeredFor(group, direction, accounts, keyOf) ?? NEW;
  if (context.signFromCategory && choice !== NEW) {
    const account = accounts.find((each) => each.id === choice);
    direction = (account && accountDirection(account)) ?? direction;
  }
  return { choice, direction };
}

export function automaticPlans(groups: readonly SheetCategoryGroup[], context: PlanContext): Plans {
  return Object.fromEntries(groups.map((group) => [group.key, automaticPlan(group, context)]));
}

/** A row's amount as it enters: signed by its group's plan when the category decides. */
export function signedAmount(row: { category: string | null; amount: number }, plans: Plans, signFromCategory: boolean, keyOf: KeyOf): number {
  if (!signFromCategory) return row.amount;
  const name = (row.category ?? "").trim();
  const plan = plans[name ? keyOf(name) : ""];
  return plan?.direction === "in" ? Math.abs(row.amount) : -Math.abs(row.amount);
}

/**
 * The money in and money out of the groups' rows as they will enter, from each group's
 * sums: the same as the rows' own `signedAmount`s summed, without the rows.
 */
export function groupTotals(groups: readonly SheetCategoryGroup[], plans: Plans, signFromCategory: boolean): { moneyIn: number; moneyOut: number } {
  let moneyIn = 0;
  let moneyOut = 0;
  for (const group of groups) {
    if (!signFromCategory) {
      moneyIn += group.moneyIn;
      moneyOut += group.moneyOut;
    } else if (plans[group.key]?.direction === "in") moneyIn += group.total;
    else moneyOut += group.total;
  }
  return { moneyIn, moneyOut };
}

/** The money in and money out of the rows as they will enter. */
export function totalsOf(amounts: readonly number[]): { moneyIn: number; moneyOut: number } {
  let moneyIn = 0;
  let moneyOut = 0;
  for (const amount of amounts) {
    if (amount > 0) moneyIn += amount;
    else moneyOut -= amount;
  }
  return { moneyIn, moneyOut };
}
