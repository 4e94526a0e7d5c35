// Which account of these books each old account comes into: a choice made
// before, an account of the same name, the account holding the role the old
// one plays, the closest name, else a new account; and the new accounts' codes.
import { holdsWords, lastSegment, longWords, normalName } from "./names";
import type { SwitchAccountKind, SwitchAccountRole, SwitchSystem } from "./switch-file";

export type AccountType = "asset" | "liability" | "equity" | "income" | "expense";
export interface ChartAccount {
  id: string;
  code: string;
  name: string;
  type: AccountType;
  role?: string | null;
  archived?: boolean | null;
}
export interface OldAccountLine {
  key: string;
  code?: string;
  name: string;
  amount: number;
  kind?: SwitchAccountKind;
  role?: SwitchAccountRole;
}
export const NEW = "new";
export const MONEY_ROLES: readonly string[] = ["cash", "bank", "mobileMoney"];
export const ACCOUNT_MAP_KEY = "switch.accountMap";
export const MAX_MAP_ENTRIES = 2_000;
export const NO_FREE_CODES = "There are no free account codes left for this type. Choose an existing account instead.";

/** The type an old account takes here: its kind, else by the side its balance sits on. */
export function lineType(line: Pick<OldAccountLine, "kind" | "amount">): AccountType {
  return line.kind ?? (line.amount >= 0 ? "asset" : "liability");
}

const anyOf = (name: string, phrases: readonly string[]) => phrases.some((phrase) => holdsWords(name, phrase));

export function suggestRole(line: Pick<OldAccountLine, "name" | "kind" | "role">): string | undefined {
  const { name, kind, role } = line;
  switch (role) {
    case "receivables":
    case "payables":
    case "cash":
    case "inventory":
    case "costOfSales":
    case "retainedEarnings":
      return role;
    case "bank":
      return anyOf(name, ["mpesa", "m pesa", "till", "paybill"]) ? "mobileMoney" : "bank";
    case "tax":
      if (anyOf(name, ["paye"])) return "payePayable";
      if (anyOf(name, ["nssf"])) return "nssfPayable";
      if (anyOf(name, ["shif", "nhif"])) return "shifPayable";
      if (anyOf(name, ["housing levy"])) return "housingLevyPayable";
      if (anyOf(name, ["nita"])) return "nitaPayable";
      if (anyOf(name, ["withholding"])) return "whtPayable";
      return kind === "asset" || anyOf(name, ["input"]) ? "vatInput" : "vatOutput";
    default:
      break;
  }
  if (kind === "equity") {
    if (anyOf(name, ["drawings"])) return "ownerDrawings";
    if (anyOf(name, ["opening balance", "opening balances", "opening balance equity"])) return "openingBalances";
    if (anyOf(name, ["capital", "owner", "owners", "share capital"])) return "ownerCapital";
  }
  if (kind === "income" && anyOf(name, ["sales", "sale", "revenue", "turnover"])) return "sales";
  if (kind === "expense") {
    if (anyOf(name, ["salaries", "wages", "salary"])) return "salaries";
    if (anyOf(name, ["bank charges", "mpesa charges", "transaction fees"])) return "transactionFees";
  }
  return undefined;
}

export type AccountMap = Record<string, string>;

export function mapKey(system: SwitchSystem, oldKey: string): string {
  return `${system}:${oldKey}`;
}

/** The saved map: only entries whose value is text; anything but a JSON object is empty. */
export function readAccountMap(text: string | null | undefined): AccountMap {
  if (!text) return {};
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return {};
  }
  if (typeof value !== "object" || value === null || Array.isArray(value)) return {};
  const map: AccountMap = {};
  for (const [key, id] of Object.entries(value)) if (typeof id === "string") map[key] = id;
  return map;
}

/** This run's entries first, then the earlier ones it did not overwrite, at most 2,000. */
export function nextAccountMap(earlier: AccountMap, run: AccountMap): AccountMap {
  const next: AccountMap = {};
  let count = 0;
  for (const source of [run, earlier]) {
    for (const [key, id] of Object.entries(source)) {
      if (count >= MAX_MAP_ENTRIES) return next;
      if (Object.hasOwn(next, key)) continue;
      next[key] = id;
      count += 1;
    }
  }
  return next;
}

const SKIPPED_BY_NAME: readonly string[] = [...MONEY_ROLES, "uncategorizedExpense", "uncategorizedIncome", "openingBalances"];

function sharedWords(a: readonly string[], b: readonly string[]): number {
  const set = new Set(b);
  return new Set(a.filter((word) => set.has(word))).size;
}

/** An account id of these books for the old account, or `new`. */
export function suggestAccount(system: SwitchSystem, line: OldAccountLine, chart: readonly ChartAccount[], saved: AccountMap): string {
  const open = chart.filter((account) => !account.archived);
  const savedId = saved[mapKey(system, line.key)];
  if (savedId && open.some((account) => account.id === savedId)) return savedId;

  const type = lineType(line);
  const segment = lastSegment(line.name);
  const segmentName = normalName(segment);
  const sameName = open.find((account) => account.type === type && normalName(account.name) === segmentName);
  if (sameName) return sameName.id;

  const role = suggestRole(line);
  if (role) {
    const holders = open.filter((account) => account.role === role);
    if (holders.length === 1) return holders[0]!.id;
    if (holders.length > 1) {
      const words = longWords(line.name);
      return (holders.find((account) => sharedWords(longWords(account.name), words) > 0) ?? holders[0]!).id;
    }
  }

  const words = longWords(segment);
  let best: ChartAccount | undefined;
  let bestShared = 0;
  for (const account of open) {
    if (account.type !== type || (account.role && SKIPPED_BY_NAME.includes(account.role))) continue;
    const shared = sharedWords(longWords(account.name), words);
    if (shared > bestShared) {
      best = account;
      bestShared = shared;
    }
  }
  return best?.id ?? NEW;
}

export interface PlannedAccount {
  /** The old account's key. */
  key: string;
  code: string;
  name: string;
  type: AccountType;
  role?: string;
}

const CODE_RANGES: Record<AccountType, [number, number]> = {
  asset: [1500, 1999],
  liability: [2500, 2999],
  equity: [3300, 3999],
  income: [4500, 4899],
  expense: [7000, 7999],
};

/** The accounts to create for the lines chosen `new`; throws when a type's codes are used up. */
export function planNewAccounts(
  lines: readonly OldAccountLine[],
  choices: Readonly<Record<string, string>>,
  chart: readonly ChartAccount[],
): PlannedAccount[] {
  const used = new Set(chart.map((account) => account.code.trim()));
  const heldRoles = new Set(chart.map((account) => account.role).filter((role): role is string => !!role));
  const planned: PlannedAccount[] = [];
  for (const line of lines) {
    if (choices[line.key] !== NEW) continue;
    const type = lineType(line);
    const [low, high] = CODE_RANGES[type];
    let code = low;
    while (code <= high && used.has(String(code))) code += 1;
    if (code > high) throw new Error(NO_FREE_CODES);
    used.add(String(code));
    const account: PlannedAccount = { key: line.key, code: String(code), name: [...lastSegment(line.name)].slice(0, 120).join(""), type };
    const role = suggestRole(line);
    if (role && (MONEY_ROLES.includes(role) || !heldRoles.has(role))) {
      // A money account is an asset; the engine refuses the role on any other type.
      if (!MONEY_ROLES.includes(role) || type === "asset") account.role = role;
      if (!MONEY_ROLES.includes(role)) heldRoles.add(role);
    }
    planned.push(account);
  }
  return planned;
}

export type ChartGroup = "What you own" | "What you owe" | "Owner's equity" | "Money in" | "Money out";
export const CHART_GROUPS: Record<AccountType, ChartGroup> = {
  asset: "What you own",
  liability: "What you owe",
  equity: "Owner's equity",
  income: "Money in",
  expense: "Money out",
};
