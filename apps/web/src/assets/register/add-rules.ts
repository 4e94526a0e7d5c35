// The add-asset form: its checks before anything is sent, and the `createAsset` input.
import type { AssetInput } from "../asset-types";
import { WORDS } from "../asset-words";
import { dayBefore } from "../months";

export interface AddForm {
  name: string;
  classId: string;
  /** Minor units; null while blank or unreadable. */
  cost: number | null;
  owned: boolean;
  boughtOn: string;
  depreciatedTo: string;
  openingDepreciation: number | null;
  fundingAccount: string;
  branch: string;
  /** The employee who holds it; blank for nobody. */
  custodian: string;
  residual: number | null;
  tag: string;
  serial: string;
  notes: string;
}

export type AddField = "name" | "classId" | "cost" | "boughtOn" | "depreciatedTo" | "openingDepreciation" | "fundingAccount" | "residual";
export type AddErrors = Partial<Record<AddField, string>>;

export const LIMITS = { name: 256, tag: 64, serial: 120, notes: 1000 } as const;

export function emptyAddForm(today: string, classId = ""): AddForm {
  return { name: "", classId, cost: null, owned: false, boughtOn: today, depreciatedTo: "", openingDepreciation: null, fundingAccount: "", branch: "", custodian: "", residual: null, tag: "", serial: "", notes: "" };
}

/** `startDate` is the books' start date, when they have one. */
export function checkAddForm(form: AddForm, startDate: string | null): AddErrors {
  const errors: AddErrors = {};
  if (!form.name.trim()) errors.name = WORDS.checks.name;
  if (!form.classId) errors.classId = WORDS.checks.class;
  const cost = form.cost ?? 0;
  if (cost <= 0) errors.cost = WORDS.checks.cost;
  if (form.residual !== null && cost > 0 && form.residual > cost) errors.residual = WORDS.checks.residual;
  if (!form.boughtOn) errors.boughtOn = WORDS.checks.boughtOn;
  if (form.owned) {
    if (startDate && form.boughtOn && form.boughtOn >= startDate) errors.boughtOn = WORDS.checks.ownedDate;
    const opening = form.openingDepreciation ?? 0;
    if (cost > 0 && opening > cost - (form.residual ?? 0)) errors.openingDepreciation = WORDS.checks.openingTooBig;
    if (opening > 0 && !form.depreciatedTo) errors.depreciatedTo = WORDS.checks.openingNeedsDate;
    else if (form.depreciatedTo && ((form.boughtOn && form.depreciatedTo < form.boughtOn) || (startDate && form.depreciatedTo >= startDate))) {
      errors.depreciatedTo = WORDS.checks.openingDate;
    }
  } else if (!form.fundingAccount) {
    errors.fundingAccount = WORDS.checks.paidFrom;
  }
  return errors;
}

/** The latest purchase date an owned asset may have: the day before the books start. */
export function ownedMax(startDate: string | null, today: string): string {
  return startDate ? dayBefore(startDate) : today;
}

const blank = (text: string) => (text.trim() ? text.trim() : null);

export function addAssetInput(form: AddForm): AssetInput {
  return {
    tag: blank(form.tag),
    name: form.name.trim(),
    classId: form.classId,
    branch: form.branch || null,
    custodianEmployee: form.custodian || null,
    acquisitionDate: form.boughtOn,
    cost: form.cost ?? 0,
    residual: form.residual,
    openingDepreciation: form.owned ? (form.openingDepreciation ?? 0) : 0,
    depreciatedTo: form.owned && form.depreciatedTo ? form.depreciatedTo : null,
    serial: blank(form.serial),
    notes: blank(form.notes),
    opening: form.owned,
    fundingAccount: form.owned ? null : form.fundingAccount,
    billLineReference: null,
  };
}

export interface FundingAccount {
  id: string;
  code: string;
  name: string;
  type: string;
  role?: string | null;
  archived?: boolean | null;
}

const MONEY_ROLES: ReadonlySet<string> = new Set(["cash", "bank", "mobileMoney"]);

/** "Paid from": the money accounts, then liability and payables accounts "On credit or a loan". */
export function fundingChoices(accounts: readonly FundingAccount[]): { value: string; label: string; group: string }[] {
  const live = accounts.filter((account) => !account.archived);
  const label = (account: FundingAccount) => `${account.code} ${account.name}`;
  const money = live.filter((account) => account.role && MONEY_ROLES.has(account.role));
  const credit = live.filter((account) => account.type === "liability" && !(account.role && MONEY_ROLES.has(account.role)));
  return [
    ...money.map((account) => ({ value: account.id, label: label(account), group: WORDS.moneyAccounts })),
    ...credit.map((account) => ({ value: account.id, label: label(account), group: WORDS.onCredit })),
  ];
}

export function moneyAccountChoices(accounts: readonly FundingAccount[]): { value: string; label: string }[] {
  return accounts.filter((account) => !account.archived && account.role && MONEY_ROLES.has(account.role)).map((account) => ({ value: account.id, label: `${account.code} ${account.name}` }));
}
