// Where the money for stock came from or went back to: the unarchived money accounts
// a stock movement may name, the choice that leaves it with the supplier instead, and
// the account this device used last.

/** A chart row as `listAccounts` answers it; other members are ignored. */
export interface PaidFromAccount {
  id: string;
  code: string;
  name: string;
  role?: string | null;
  archived?: boolean | null;
}

export interface PaidFromChoice {
  value: string;
  label: string;
}

/** The supplier is owed (a purchase) or takes it off what is owed (a return) instead of an account. */
export const SUPPLIER_OWED = "supplier";

export const PAID_FROM_WORDS = {
  openingBalances: "Stock I already had",
  notPaidYet: "Not paid yet (supplier)",
  takeOffOwed: "Take off what I owe them",
} as const;

const MONEY_ROLES: ReadonlySet<string> = new Set(["cash", "bank", "mobileMoney", "openingBalances"]);

export const LAST_PAID_FROM_KEY = "tavoro.stock.lastPaidFrom";

/** The "Paid from" (or, for a return to a supplier, "Refund to") choices, the supplier's last. */
export function paidFromChoices(accounts: readonly PaidFromAccount[], kind: "purchase" | "return_out"): PaidFromChoice[] {
  const choices = accounts
    .filter((account) => !account.archived && typeof account.role === "string" && MONEY_ROLES.has(account.role))
    .map((account) => ({ value: account.id, label: account.role === "openingBalances" ? PAID_FROM_WORDS.openingBalances : `${account.code} ${account.name}` }));
  choices.push({ value: SUPPLIER_OWED, label: kind === "purchase" ? PAID_FROM_WORDS.notPaidYet : PAID_FROM_WORDS.takeOffOwed });
  return choices;
}

function deviceStorage(): Storage | null {
  try {
    return typeof localStorage === "undefined" ? null : localStorage;
  } catch {
    return null;
  }
}

/** The account remembered on this device while it is still offered; else none (""). */
export function rememberedPaidFrom(choices: readonly PaidFromChoice[], storage: Pick<Storage, "getItem"> | null = deviceStorage()): string {
  let kept: string | null = null;
  try {
    kept = storage?.getItem(LAST_PAID_FROM_KEY) ?? null;
  } catch {
    kept = null;
  }
  return kept && kept !== SUPPLIER_OWED && choices.some((choice) => choice.value === kept) ? kept : "";
}

/** Keeps a real account for the next movement; the supplier choice is never kept. */
export function rememberPaidFrom(accountId: string, storage: Pick<Storage, "setItem"> | null = deviceStorage()): void {
  if (!accountId || accountId === SUPPLIER_OWED) return;
  try {
    storage?.setItem(LAST_PAID_FROM_KEY, accountId);
  } catch {
    // A device without storage simply does not remember.
  }
}
