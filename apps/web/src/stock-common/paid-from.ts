// Where the money for stock came from or went to: the money accounts a stock
// movement may name, the two choices that mean "the supplier instead", and the
// account remembered on this device for the next purchase.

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

/** The choice that leaves the money with the supplier: owed to them, or taken off what is owed. */
export const SUPPLIER_OWED = "supplier";

export const PAID_FROM_WORDS = {
  openingBalances: "Stock I already had",
  notPaidYet: "Not paid yet (supplier)",
  takeOffOwed: "Take off what I owe them",
} as const;

const MONEY_ROLES: ReadonlySet<string> = new Set(["cash", "bank", "mobileMoney", "openingBalances"]);

export const LAST_PAID_FROM_KEY = "tavoro.stock.lastPaidFrom";

/**
 * The "Paid from" (purchase, import) or "Refund to" (return to a supplier) choices:
 * the unarchived money accounts, then the supplier choice of that kind of movement.
 */
export function paidFromChoices(accounts: readonly PaidFromAccount[], kind: "purchase" | "return_out"): PaidFromChoice[] {
  const choices = accounts
    .filter((account) => !account.archived && account.role != null && MONEY_ROLES.has(account.role))
    .map((account) => ({
      value: account.id,
      label: account.role === "openingBalances" ? PAID_FROM_WORDS.openingBalances : `${account.code} ${account.name}`,
    }));
  choices.push({ value: SUPPLIER_OWED, label: kind === "purchase" ? PAID_FROM_WORDS.notPaidYet : PAID_FROM_WORDS.takeOffOwed });
  return choices;
}

/** The remembered account, when it is still one of the choices; else none. */
export function rememberedPaidFrom(choices: readonly PaidFromChoice[], storage: Pick<Storage, "getItem"> | null = safeStorage()): string {
  let stored: string | null = null;
  try {
    stored = storage?.getItem(LAST_PAID_FROM_KEY) ?? null;
  } catch {
    stored = null;
  }
  return stored && stored !== SUPPLIER_OWED && choices.some((choice) => choice.value === stored) ? stored : "";
}

/** Keeps a real account for next time; the supplier choice is never remembered. */
export function rememberPaidFrom(accountId: string, storage: Pick<Storage, "setItem"> | null = safeStorage()): void {
  if (!accountId || accountId === SUPPLIER_OWED) return;
  try {
    storage?.setItem(LAST_PAID_FROM_KEY, accountId);
  } catch {
    // A device without storage simply does not remember.
  }
}

function safeStorage(): Storage | null {
  try {
    return typeof localStorage === "undefined" ? null : localStorage;
  } catch {
    return null;
  }
}
