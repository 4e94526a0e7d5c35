// The plain-language categories that stand for the chart's accounts wherever money is
// recorded (the record form, the money screen, the cash book import): which accounts
// are money accounts, what each account reads as, which direction offers it, in which
// group and how it is found by search.
import type { AccountType } from "@/wasm/core";
import type { PickerGroup, PickerOption } from "@/kit";

export type Direction = "in" | "out";

/** A chart row as `listAccounts` answers it; other members are ignored. */
export interface Account {
  id: string;
  code: string;
  name: string;
  type: AccountType;
  role?: string | null;
  taxTag?: string | null;
  archived?: boolean | null;
  parentId?: string | null;
}

export type CategoryGroup = "income" | "costs" | "payroll" | "personal" | "owner" | "transfer" | "loans" | "tax";

export interface CategoryOption {
  accountId: string;
  label: string;
  description?: string;
  keywords: string[];
  group: CategoryGroup;
  catchAll: boolean;
}

export const MONEY_ROLES = ["cash", "bank", "mobileMoney"] as const;

const NEVER_OFFERED_ROLES = new Set([
  "receivables",
  "payables",
  "openingBalances",
  "retainedEarnings",
  "vatInput",
  "vatOutput",
  "inventory",
]);

const PAYROLL_ROLES = new Set([
  "netSalariesPayable",
  "payePayable",
  "nssfPayable",
  "shifPayable",
  "housingLevyPayable",
  "nitaPayable",
  "voluntaryDeductionsPayable",
]);

const TAX_ROLES = new Set(["vatOutput", "vatInput", "vatWithheldByCustomers", "whtPayable", "vatWithholdingPayable"]);

const FRIENDLY_NAMES: Record<string, string> = {
  "customers owe us (receivables)": "Customers owe us",
  "debtors (receivables)": "Customers owe us",
  "we owe suppliers (payables)": "We owe suppliers",
  "creditors (payables)": "We owe suppliers",
  "stock (inventory)": "Stock",
  "vat on purchases (input vat)": "VAT on purchases",
  "vat input": "VAT on purchases",
  "vat on sales (output vat)": "VAT on sales",
  "vat output": "VAT on sales",
  "cost of goods sold": "Stock bought to sell",
  "cost of sales": "Stock bought to sell",
  "owner's drawings": "Personal, not business",
  "owner's capital": "Owner put money in",
  "m-pesa": "M-PESA",
  "other expenses (to review)": "Other costs (sort out later)",
  "other income (to review)": "Other money in (sort out later)",
};

const fold = (text: string) => text.trim().toLowerCase();

export function friendlyName(name: string): string {
  return FRIENDLY_NAMES[fold(name)] ?? name;
}

export function isMoneyAccount(account: Account): boolean {
  return (MONEY_ROLES as readonly string[]).includes(account.role ?? "");
}

/** The money accounts a form offers: the non-archived ones, in chart order. */
export function moneyAccounts(accounts: readonly Account[]): Account[] {
  return accounts.filter((account) => isMoneyAccount(account) && !account.archived);
}

const TRANSFER_DESCRIPTION = "Moving money between your own accounts";
const TRANSFER_KEYWORDS = ["transfer", "move", "withdraw", "deposit"];

// Each row: does the name match, and the words it adds.
type NameTest = (name: string) => boolean;
const has =
  (...parts: string[]): NameTest =>
  (name) =>
    parts.some((part) => name.includes(part));
const exactly =
  (...names: string[]): NameTest =>
  (name) =>
    names.includes(name);

const DESCRIPTIONS: [NameTest, string][] = [
  [has("cost of goods", "cost of sales"), "Things you buy to sell again"],
  [exactly("sales"), "Goods you sold"],
  [has("service income"), "Work you were paid for"],
  [has("to review"), "Not sure? Pick this and sort it out later"],
  // "Professional fees" and "Accounting & legal fees" are no bank's charges.
  [has("charges", "bank fee", "transaction cost"), "M-PESA and bank transaction costs"],
];

const KEYWORDS: [NameTest, string[]][] = [
  [(name) => name === "rent" || name.includes("rent &") || name.includes("shop rent"), ["landlord", "house", "premises"]],
  [has("salar", "wage"), ["staff", "worker", "casual", "employee"]],
  [has("electric", "kplc"), ["power", "tokens", "kplc", "eskom"]],
  [has("water"), ["water bill"]],
  [has("airtime", "data", "cellphone"), ["bundles", "safaricom", "airtel", "telkom", "vodacom", "mtn", "phone"]],
  [has("transport", "fuel", "travel"), ["matatu", "boda", "minibus", "motorbike", "fare", "taxi", "uber", "bolt", "petrol", "diesel"]],
  [has("licen", "permit"), ["county", "business permit", "council"]],
  [has("repair", "mainten"), ["mechanic", "plumber", "fix", "service"]],
  [has("marketing", "advert"), ["ads", "facebook", "posters", "printing", "promotion"]],
  [has("professional", "accounting", "legal"), ["lawyer", "accountant", "consultant"]],
  [has("insurance"), ["sha", "nhif", "cover", "policy"]],
  [has("charges", "bank fee", "transaction cost"), ["mpesa charges", "bank fees", "transaction cost"]],
  [has("interest"), ["loan interest"]],
  [has("cost of", "stock bought"), ["stock", "goods", "supplies", "supplier", "wholesale", "restock"]],
  [exactly("sales"), ["sold", "customer", "cash sale", "sale"]],
  [has("service income"), ["job", "work", "client", "service"]],
  [has("rent received"), ["tenant", "landlord income"]],
  [has("drawings", "personal"), ["family", "home", "school fees", "personal", "myself"]],
  [has("capital", "owner put"), ["my money", "own money", "savings"]],
  [has("loan"), ["borrow", "lender", "sacco", "bank loan"]],
  [has("fuliza", "overdraft"), ["fuliza", "overdraft"]],
  [has("m-shwari", "savings"), ["savings", "mshwari", "lock savings"]],
];

function descriptionFor(name: string): string | undefined {
  const folded = fold(name);
  return DESCRIPTIONS.find(([test]) => test(folded))?.[1];
}

// Exact patterns hold for either name; the others look at both together.
function keywordsFor(name: string, friendly: string): string[] {
  const names = [fold(name), fold(friendly)];
  const joined = names.join(" ");
  const words: string[] = [];
  for (const [test, added] of KEYWORDS) {
    if (names.some(test) || test(joined)) words.push(...added);
  }
  return [...new Set(words)];
}

const TAX_WORDS = /(?:^|[^\p{L}\p{N}])(?:kra|sars|firs|tax|taxes|vat|paye)(?![\p{L}\p{N}])/iu;
const PAYABLE_WORD = /\s*(?<![\p{L}\p{N}])payable(?![\p{L}\p{N}])\s*/giu;

function liabilityOption(account: Account, direction: Direction, friendly: string) {
  if (PAYROLL_ROLES.has(account.role ?? "")) {
    return direction === "out" ? { label: friendly, group: "payroll" as const, catchAll: true } : null;
  }
  if (TAX_WORDS.test(account.name)) {
    if (direction !== "out") return null;
    const label = `Paid ${account.name.replace(PAYABLE_WORD, " ").trim()}`;
    return { label, group: "tax" as const, description: "Tax paid to the tax office" };
  }
  if (["loan", "loans"].includes(fold(account.name))) {
    return { label: direction === "in" ? "Loan received" : "Loan repayment", group: "loans" as const };
  }
  return { label: `${friendly} (${direction === "in" ? "borrowed" : "repaid"})`, group: "loans" as const };
}

function optionFor(account: Account, direction: Direction): Omit<CategoryOption, "accountId" | "keywords"> | null {
  const friendly = friendlyName(account.name);
  const role = account.role ?? "";
  // A transfer moves money between the places that hold it; any other asset (equipment,
  // its accumulated depreciation) holds none to move, and is bought through the register.
  if (isMoneyAccount(account)) {
    const word = direction === "out" ? "To" : "From";
    return { label: `${word} ${friendly}`, group: "transfer", description: TRANSFER_DESCRIPTION, catchAll: false };
  }

  const described = { label: friendly, description: descriptionFor(account.name) };
  switch (account.type) {
    case "income":
      return direction === "in" ? { ...described, group: "income", catchAll: role === "uncategorizedIncome" } : null;
    case "expense":
      return direction === "out" ? { ...described, group: "costs", catchAll: role === "uncategorizedExpense" } : null;
    case "equity":
      if (role === "ownerDrawings" && direction === "out") {
        return { label: friendly, group: "personal", description: "Money you took for yourself or family (owner's drawings)", catchAll: false };
      }
      if (role === "ownerCapital" && direction === "in") {
        return { label: friendly, group: "owner", description: "Your own money put into the business", catchAll: false };
      }
      return null;
    case "liability": {
      const option = liabilityOption(account, direction, friendly);
      return option ? { catchAll: false, ...option } : null;
    }
    default:
      return null;
  }
}

export interface CategoryContext {
  /** The money account being recorded, never its own category. */
  moneyAccountId?: string | null;
  /** A business that tracks stock books its cost of sales from the stock moves. */
  stockTracked?: boolean;
}

/** Every category a direction offers, in chart order. */
export function categoryOptions(accounts: readonly Account[], direction: Direction, context: CategoryContext = {}): CategoryOption[] {
  const options: CategoryOption[] = [];
  for (const account of accounts) {
    if (account.archived || account.id === context.moneyAccountId) continue;
    const role = account.role ?? "";
    if (NEVER_OFFERED_ROLES.has(role) || (context.stockTracked && role === "costOfSales")) continue;
    const option = optionFor(account, direction);
    if (!option) continue;
    const friendly = friendlyName(account.name);
    const keywords = keywordsFor(account.name, friendly);
    if (option.group === "transfer") keywords.push(...TRANSFER_KEYWORDS, friendly);
    // The chart's own name still finds an account whose friendly name reads otherwise.
    if (friendly !== account.name) keywords.push(account.name);
    options.push({ accountId: account.id, ...option, keywords });
  }
  return options;
}

const GROUP_ORDER: Record<Direction, CategoryGroup[]> = {
  out: ["costs", "payroll", "personal", "transfer", "loans", "tax"],
  in: ["income", "owner", "transfer", "loans"],
};

export const GROUP_LABELS: Record<CategoryGroup, string> = {
  income: "Money from sales & work",
  costs: "Business costs",
  payroll: "Payroll",
  personal: "Personal",
  owner: "Owner's money",
  transfer: "Moving between my accounts",
  loans: "Loans & overdraft",
  tax: "Taxes",
};

export const RECENT_GROUP_LABEL = "Used recently";
const RECENT_SHOWN = 5;

export function pickerOption(option: CategoryOption): PickerOption {
  return { value: option.accountId, label: option.label, description: option.description, keywords: option.keywords };
}

const catchAllLast = (options: CategoryOption[]) => [
  ...options.filter((option) => !option.catchAll),
  ...options.filter((option) => option.catchAll),
];

/** The picker's groups: the recent ones first, then each group of the direction, catch-alls last. */
export function groupedOptions(options: readonly CategoryOption[], direction: Direction, recentIds: readonly string[] = []): PickerGroup[] {
  const byId = new Map(options.map((option) => [option.accountId, option]));
  const recent = recentIds
    .map((id) => byId.get(id))
    .filter((option): option is CategoryOption => option !== undefined)
    .slice(0, RECENT_SHOWN);
  const shown = new Set(recent.map((option) => option.accountId));
  const groups: PickerGroup[] = [];
  if (recent.length > 0) groups.push({ label: RECENT_GROUP_LABEL, options: recent.map(pickerOption) });
  for (const group of GROUP_ORDER[direction]) {
    const members = options.filter((option) => option.group === group && !shown.has(option.accountId));
    if (members.length > 0) groups.push({ label: GROUP_LABELS[group], options: catchAllLast(members).map(pickerOption) });
  }
  return groups;
}

const QUICK_PATTERNS: Record<Direction, NameTest[]> = {
  out: [
    has("cost of goods", "cost of sales", "stock bought"),
    has("transport", "fuel", "travel"),
    has("airtime", "cellphone", "data"),
    exactly("rent"),
    has("electric"),
    has("salar", "wage"),
    has("charges"),
  ],
  in: [exactly("sales"), has("service income"), has("rent received")],
};

export const QUICK_PICKS_DEFAULT = 6;

/** The category chips of a direction: a suggestion, the recent ones, the usual ones, then the rest of its main group. */
export function quickPicks(
  options: readonly CategoryOption[],
  direction: Direction,
  { suggested, recent = [], count = QUICK_PICKS_DEFAULT }: { suggested?: string | null; recent?: readonly string[]; count?: number } = {},
): CategoryOption[] {
  const offered = options.filter((option) => option.group !== "personal" && option.group !== "owner");
  const byId = new Map(offered.map((option) => [option.accountId, option]));
  const picked = new Map<string, CategoryOption>();
  const take = (option: CategoryOption | undefined) => {
    if (option && picked.size < count) picked.set(option.accountId, option);
  };
  if (suggested) take(byId.get(suggested));
  for (const id of recent) take(byId.get(id));
  for (const test of QUICK_PATTERNS[direction]) take(offered.find((option) => test(fold(option.label))));
  const main = direction === "out" ? "costs" : "income";
  for (const option of offered) if (option.group === main && !option.catchAll) take(option);
  return [...picked.values()];
}

/** The account a direction books the owner's own money to. */
export function ownerAccount(accounts: readonly Account[], direction: Direction): Account | undefined {
  const role = direction === "out" ? "ownerDrawings" : "ownerCapital";
  return accounts.find((account) => account.role === role && !account.archived);
}

/** The one category among an entry's other accounts, setting the tax accounts aside. */
export function singleCategory(others: readonly Account[]): Account | undefined {
  if (others.length === 1) return others[0];
  const rest = others.filter((account) => !TAX_ROLES.has(account.role ?? ""));
  return rest.length === 1 ? rest[0] : undefined;
}

const SUMMARY_CODE_MAX = 10;
const SUMMARY_NAME_MAX = 60;

/** A short chart for screens that send one: the accounts people pick, trimmed. */
export function chartSummary(accounts: readonly Account[]): { code: string; name: string; type: AccountType }[] {
  return accounts
    .filter((account) => !account.archived && !NEVER_OFFERED_ROLES.has(account.role ?? "") && account.code.length <= SUMMARY_CODE_MAX)
    .map((account) => ({ code: account.code, name: account.name.slice(0, SUMMARY_NAME_MAX), type: account.type }));
}

// The recently used lists live in the book, so they follow the business to each device.
export const RECENT_LIMIT = 8;
export const recentKey = (direction: Direction) => `money.recent.${direction}`;
export const LAST_ACCOUNT_KEY = "money.lastAccount";

/** A stored recent list; anything malformed reads as empty and non-text members are dropped. */
export function readRecent(stored: unknown): string[] {
  if (typeof stored !== "string") return [];
  try {
    const parsed: unknown = JSON.parse(stored);
    return Array.isArray(parsed) ? parsed.filter((id): id is string => typeof id === "string").slice(0, RECENT_LIMIT) : [];
  } catch {
    return [];
  }
}

export function withRecent(recent: readonly string[], id: string): string[] {
  return [id, ...recent.filter((entry) => entry !== id)].slice(0, RECENT_LIMIT);
}
