// Asset classes: the class form's checks and its `saveAssetClass` input, and the
// accounts a first class needs, picked from the chart or offered as new accounts.
import type { AssetClass, DepreciationMethod } from "../asset-types";
import { WORDS } from "../asset-words";
import { percentText } from "../register/register-rules";

export type AccountRole = "costAccount" | "accumulatedAccount" | "expenseAccount" | "gainLossAccount";
export const ACCOUNT_ROLES: readonly AccountRole[] = ["costAccount", "accumulatedAccount", "expenseAccount", "gainLossAccount"];
export type RoleAccounts = Record<AccountRole, string>;

export interface ClassForm {
  name: string;
  method: DepreciationMethod;
  life: string;
  rate: string;
  residual: string;
  accounts: RoleAccounts;
}

export type ClassErrors = Partial<Record<"name" | "life" | "rate" | "residual" | AccountRole, string>>;

export function classForm(existing: AssetClass | null, accounts: Partial<RoleAccounts> = {}): ClassForm {
  if (!existing) {
    return {
      name: "",
      method: "straight_line",
      life: "60",
      rate: "25",
      residual: "0",
      accounts: { costAccount: "", accumulatedAccount: "", expenseAccount: "", gainLossAccount: "", ...accounts },
    };
  }
  return {
    name: existing.name,
    method: existing.method,
    life: String(existing.lifeMonths || 60),
    rate: percentText(existing.annualRateBps || 2500),
    residual: percentText(existing.residualBps),
    accounts: {
      costAccount: existing.costAccount,
      accumulatedAccount: existing.accumulatedAccount,
      expenseAccount: existing.expenseAccount,
      gainLossAccount: existing.gainLossAccount,
    },
  };
}

/** A percentage of 0 to 100, with an optional "%" and spaces, as basis points; null when it does not read. */
export function readPercentBps(text: string): number | null {
  const cleaned = text.replace(/\s+/g, "").replace(/%$/, "");
  if (!/^\d+(\.\d+)?$|^\.\d+$/.test(cleaned)) return null;
  const value = Number(cleaned);
  if (!Number.isFinite(value) || value < 0 || value > 100) return null;
  return Math.round(value * 100);
}

function readLife(text: string): number | null {
  const trimmed = text.trim();
  if (!/^\d+$/.test(trimmed)) return null;
  const months = Number(trimmed);
  return months >= 1 && months <= 1200 ? months : null;
}

export function checkClassForm(form: ClassForm): ClassErrors {
  const errors: ClassErrors = {};
  if (!form.name.trim()) errors.name = WORDS.classChecks.name;
  if (form.method === "straight_line" && readLife(form.life) === null) errors.life = WORDS.classChecks.life;
  if (form.method === "reducing_balance" && readPercentBps(form.rate) === null) errors.rate = WORDS.classChecks.percent;
  if (readPercentBps(form.residual) === null) errors.residual = WORDS.classChecks.percent;
  for (const role of ACCOUNT_ROLES) if (!form.accounts[role]) errors[role] = WORDS.classChecks.account;
  return errors;
}

/** The class to save; the form has passed its checks. */
export function classInput(form: ClassForm, existing: AssetClass | null): AssetClass {
  const straight = form.method === "straight_line";
  return {
    id: existing?.id ?? null,
    name: form.name.trim(),
    method: form.method,
    lifeMonths: readLife(form.life) ?? 0,
    annualRateBps: straight ? (existing?.annualRateBps ?? 0) : (readPercentBps(form.rate) ?? 0),
    residualBps: readPercentBps(form.residual) ?? 0,
    ...form.accounts,
  };
}

export interface ChartAccount {
  id: string;
  code: string;
  name: string;
  type: string;
  archived?: boolean | null;
}

const ACCUMULATED = /accumulated|depreciation/i;
const COST = /fixed asset|equipment|furniture|computer|vehicle|machinery|plant|property|asset cost/i;
const EXPENSE = /depreciation/i;
const DISPOSAL = /disposal|gain|loss on/i;

/** The four accounts a first class uses, found in the chart by their names; "" where none fits. */
export function guessAccounts(accounts: readonly ChartAccount[]): RoleAccounts {
  const live = accounts.filter((account) => !account.archived);
  const assets = live.filter((account) => account.type === "asset");
  const accumulated = assets.find((account) => ACCUMULATED.test(account.name));
  const cost = assets.find((account) => account !== accumulated && !ACCUMULATED.test(account.name) && COST.test(account.name));
  const expense = live.find((account) => account.type === "expense" && EXPENSE.test(account.name));
  const disposal = live.find((account) => (account.type === "income" || account.type === "expense") && DISPOSAL.test(account.name));
  return {
    costAccount: cost?.id ?? "",
    accumulatedAccount: accumulated?.id ?? "",
    expenseAccount: expense?.id ?? "",
    gainLossAccount: disposal?.id ?? expense?.id ?? "",
  };
}

export interface NewAccount {
  role: AccountRole;
  code: string;
  name: string;
  type: "asset" | "expense";
}

const NEW_ACCOUNTS: Record<AccountRole, { name: string; type: "asset" | "expense"; base: number }> = {
  costAccount: { name: "Fixed assets at cost", type: "asset", base: 1600 },
  accumulatedAccount: { name: "Accumulated depreciation", type: "asset", base: 1650 },
  expenseAccount: { name: "Depreciation", type: "expense", base: 6900 },
  gainLossAccount: { name: "Gain or loss on disposal", type: "expense", base: 6910 },
};

/** The first free code near `base`: base, base+10, …, base+90, then base+1 to base+999, then base+1000. */
export function freeCode(base: number, taken: ReadonlySet<string>): string {
  for (let step = 0; step <= 90; step += 10) if (!taken.has(String(base + step))) return String(base + step);
  for (let step = 1; step <= 999; step += 1) if (!taken.has(String(base + step))) return String(base + step);
  return String(base + 1000);
}

/** The accounts still to be made for the roles left empty, each with its own free code. */
export function missingAccounts(chosen: RoleAccounts, accounts: readonly ChartAccount[]): NewAccount[] {
  const taken = new Set(accounts.map((account) => account.code));
  const missing: NewAccount[] = [];
  for (const role of ACCOUNT_ROLES) {
    if (chosen[role]) continue;
    const { name, type, base } = NEW_ACCOUNTS[role];
    const code = freeCode(base, taken);
    taken.add(code);
    missing.push({ role, code, name, type });
  }
  return missing;
}

/** The class the Kenyan defaults are made from: its accounts, the rest the engine's own. */
export function templateClass(accounts: RoleAccounts): AssetClass {
  return { id: null, name: "Template", method: "straight_line", lifeMonths: 60, annualRateBps: 0, residualBps: 0, ...accounts };
}
