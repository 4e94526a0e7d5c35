// The set-up wizard's values and their checks, kept apart from the screens so
// the rules can be tried without rendering: sizes, branches and their codes,
// the start of the books, money places and the tax numbers.
import { KRA_PIN } from "@/packs/kra-pin";
import type { CountryPack } from "@/packs/packs";
import type { Blocks, Kind, Size } from "./modules";

export type MoneyPlace = "cash" | "mobileMoney" | "bank";
export const MONEY_PLACES: readonly MoneyPlace[] = ["cash", "mobileMoney", "bank"];

export type StartChoice = "today" | "month" | "year" | "custom";
export type BranchChoice = "1" | "2" | "3" | "4+";

export interface Branch {
  id: string;
  code: string;
  name: string;
}

export interface WizardValues {
  name: string;
  kind: Kind | "";
  size: Size | "";
  staffCount: string;
  branchCount: BranchChoice;
  branches: Branch[];
  branchSeq: number;
  packId: string;
  where: "device" | "cloud";
  blocks: Blocks | null;
  touched: string[];
  switching: boolean;
  moneyPlaces: MoneyPlace[];
  moneyTouched: boolean;
  balances: Partial<Record<MoneyPlace, number>>;
  /** The opening balances as typed, kept while they do not read so nothing typed is lost. */
  balanceTexts: Partial<Record<MoneyPlace, string>>;
  startChoice: StartChoice;
  customStart: string;
  importMpesa: boolean;
  phone: string;
  mpesaKind: "till" | "paybill";
  till: string;
  paybill: string;
  paybillAccount: string;
  taxId: string;
  vatRegistered: boolean;
  kraObligations: string[] | null;
  termsAccepted: boolean;
}

export function initialValues(packId: string, where: "device" | "cloud" = "device"): WizardValues {
  return {
    name: "",
    kind: "",
    size: "",
    staffCount: "",
    branchCount: "1",
    branches: [],
    branchSeq: 0,
    packId,
    where,
    blocks: null,
    touched: [],
    switching: false,
    moneyPlaces: ["cash", "mobileMoney"],
    moneyTouched: false,
    balances: {},
    balanceTexts: {},
    startChoice: "month",
    customStart: "",
    importMpesa: false,
    phone: "",
    mpesaKind: "till",
    till: "",
    paybill: "",
    paybillAccount: "",
    taxId: "",
    vatRegistered: false,
    kraObligations: null,
    termsAccepted: false,
  };
}

export const SIZES: readonly { value: Size; label: string; min: number; max: number }[] = [
  { value: "solo", label: "Just me", min: 1, max: 1 },
  { value: "small", label: "2–19", min: 2, max: 19 },
  { value: "mid", label: "20–100", min: 20, max: 100 },
  { value: "large", label: "More than 100", min: 101, max: Number.MAX_SAFE_INTEGER },
];

export const NAME_MAX = 80;
export const BRANCH_NAME_MAX = 60;
export const MAX_BRANCHES = 10;
const MIN_MANY_BRANCHES = 4;

export function nameError(name: string): string | null {
  return name.trim().length < 2 ? "Enter your business name" : null;
}

export function staffError(size: Size | "", staffCount: string): string | null {
  if (size !== "small" && size !== "mid") return null;
  const text = staffCount.trim();
  if (text === "") return null;
  const range = SIZES.find((s) => s.value === size) as (typeof SIZES)[number];
  const n = Number(text);
  return /^\d+$/.test(text) && n >= range.min && n <= range.max ? null : `Enter a number from ${range.min} to ${range.max}`;
}

/** The exact count when it is valid for the size, else null. */
export function staffNumber(size: Size | "", staffCount: string): number | null {
  if ((size !== "small" && size !== "mid") || staffCount.trim() === "" || staffError(size, staffCount)) return null;
  return Number(staffCount.trim());
}

/** The number of branches the business uses. */
export function branchCountOf(values: Pick<WizardValues, "size" | "branchCount" | "branches">): number {
  if (values.size === "solo") return 1;
  if (values.branchCount === "4+") return Math.min(MAX_BRANCHES, Math.max(MIN_MANY_BRANCHES, values.branches.length));
  return Number(values.branchCount);
}

function branchName(index: number): string {
  return index === 0 ? "Head office" : `Branch ${index + 1}`;
}

function newBranchId(): string {
  const bytes = new Uint8Array(8);
  crypto.getRandomValues(bytes);
  return Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("");
}

type BranchState = Pick<WizardValues, "branches" | "branchSeq">;

/** Adds one branch whose code is one higher than any code handed out before, removed ones included. */
export function addBranch(state: BranchState, makeId: () => string = newBranchId): BranchState {
  if (state.branches.length >= MAX_BRANCHES) return state;
  const seq = state.branchSeq + 1;
  const branch = { id: makeId(), code: `BR${String(seq).padStart(2, "0")}`, name: branchName(state.branches.length) };
  return { branches: [...state.branches, branch], branchSeq: seq };
}

export function removeBranch(state: BranchState, id: string): BranchState {
  return { ...state, branches: state.branches.filter((b) => b.id !== id) };
}

/** Grows or trims the list to `count` branches, keeping the names already typed. */
export function fitBranches(state: BranchState, count: number, makeId: () => string = newBranchId): BranchState {
  let next: BranchState = { branches: state.branches.slice(0, count), branchSeq: state.branchSeq };
  while (next.branches.length < count) next = addBranch(next, makeId);
  return next;
}

export function branchErrors(branches: readonly Branch[]): Record<string, string> {
  const errors: Record<string, string> = {};
  const seen = new Map<string, number>();
  for (const b of branches) {
    const key = b.name.trim().toLowerCase();
    seen.set(key, (seen.get(key) ?? 0) + 1);
  }
  for (const b of branches) {
    const name = b.name.trim();
    if (name === "") errors[b.id] = "Name this branch";
    else if (name.length > BRANCH_NAME_MAX) errors[b.id] = `Use at most ${BRANCH_NAME_MAX} characters`;
    else if ((seen.get(name.toLowerCase()) ?? 0) > 1) errors[b.id] = "Two branches have this name";
  }
  return errors;
}

/** Whether branches are named and saved: two or more, with dimensions or stock locations on. */
export function usesBranches(count: number, blocks: Blocks): boolean {
  return count >= 2 && (blocks.dimensions === true || blocks.locations === true);
}

// ---- Money and the start of the books

/** The pack's money places that have an account role. */
export function packPlaces(pack: CountryPack): MoneyPlace[] {
  return MONEY_PLACES.filter((place) => pack.chartOfAccounts.some((a) => a.role === place));
}

export function recommendedPlaces(pack: CountryPack, size: Size | "", kind: Kind | ""): MoneyPlace[] {
  const places = packPlaces(pack);
  const wantsBank =
    (size !== "" && size !== "solo") ||
    ["wholesale", "manufacturing", "property", "nonprofit"].includes(kind) ||
    !places.includes("mobileMoney");
  return places.filter((p) => p !== "bank" || wantsBank);
}

export function accountNameFor(pack: CountryPack, place: MoneyPlace): string {
  return pack.chartOfAccounts.find((a) => a.role === place)?.name ?? place;
}

export interface DateTools {
  today: string;
  addDays(date: string, days: number): string;
  isIsoDate(text: string): boolean;
  /** The start of the financial year that holds the date. */
  yearStart(date: string, fiscalYearStart: string): string;
}

export const START_YEARS_BACK = 10;

export function startDateOf(values: Pick<WizardValues, "startChoice" | "customStart">, pack: CountryPack, dates: DateTools): string {
  switch (values.startChoice) {
    case "today":
      return dates.today;
    case "month":
      return `${dates.today.slice(0, 8)}01`;
    case "year":
      return dates.yearStart(dates.today, pack.fiscalYearStart);
    case "custom":
      return values.customStart.trim();
  }
}

export function startDateError(start: string, dates: DateTools): string | null {
  if (start === "") return "Choose the day your books start";
  if (!dates.isIsoDate(start)) return "That date doesn't look right";
  if (start > dates.today) return "Your books can't start in the future. Pick today or an earlier day";
  const earliest = `${String(Number(dates.today.slice(0, 4)) - START_YEARS_BACK).padStart(4, "0")}${dates.today.slice(4)}`;
  if (start < earliest) return `Pick a day in the last ${START_YEARS_BACK} years`;
  return null;
}

/** How the money step reads a typed balance, and what it says of text that is no amount. */
export interface BalanceReader {
  read(text: string): number | null;
  unreadable(text: string): string;
}

/** The key of a money place's opening balance among a step's errors. */
export function balanceKey(place: MoneyPlace): string {
  return `balance.${place}`;
}

/** The money places whose opening balance the step asks for. */
export function askedBalances(values: WizardValues, pack: CountryPack): MoneyPlace[] {
  const skipMobile = pack.id === "ke" && values.importMpesa;
  return packPlaces(pack).filter((place) => values.moneyPlaces.includes(place) && !(place === "mobileMoney" && skipMobile));
}

/**
 * The opening balances that cannot be kept as typed. A mobile money wallet cannot be
 * overdrawn, so it never opens below zero; a bank account can (an overdraft).
 */
export function balanceErrors(values: WizardValues, pack: CountryPack, reader: BalanceReader): Record<string, string> {
  const out: Record<string, string> = {};
  for (const place of askedBalances(values, pack)) {
    const text = values.balanceTexts[place]?.trim() ?? "";
    if (text === "") continue;
    const amount = reader.read(text);
    if (amount === null) out[balanceKey(place)] = reader.unreadable(text);
    else if (place === "mobileMoney" && amount < 0) {
      out[balanceKey(place)] = `${accountNameFor(pack, place)} can't be overdrawn: enter what it held, 0 or more`;
    }
  }
  return out;
}

// ---- Invoice and tax details

const ZA_VAT = /^4\d{9}$/;

export function cleanTaxId(text: string): string {
  return text.replace(/\s+/g, "").toUpperCase();
}

export function taxIdError(packId: string, text: string): string | null {
  const id = cleanTaxId(text);
  if (id === "") return null;
  if (id.length > 20) return "Use at most 20 characters";
  if (packId === "ke") return KRA_PIN.test(id) ? null : "A KRA PIN looks like P051234567X (letter, 9 digits, letter)";
  if (packId === "za") return ZA_VAT.test(id) ? null : "A South African VAT number has 10 digits and starts with 4";
  return null;
}

// The engine keeps a phone number only in this shape (digits with an optional
// leading plus, 7 to 15 of them, spaces, hyphens, full stops and brackets
// between): the form says so before the books are made.
const PHONE_SEPARATORS = /[ .()-]/g;

export function phoneError(text: string): string | null {
  const t = text.trim();
  if (t === "") return null;
  const digits = t.replace(/^\+/, "").replace(PHONE_SEPARATORS, "");
  return /^\d{7,15}$/.test(digits) ? null : "Enter a phone number, like 0712 345 678";
}

export function digitsError(text: string, max: number, label: string): string | null {
  const t = text.trim();
  if (t === "") return null;
  return /^\d+$/.test(t) && t.length <= max ? null : `${label} has at most ${max} digits`;
}

export function detailsErrors(values: WizardValues): Record<string, string> {
  const out: Record<string, string> = {};
  const put = (key: string, error: string | null) => {
    if (error) out[key] = error;
  };
  put("taxId", taxIdError(values.packId, values.taxId));
  put("phone", phoneError(values.phone));
  if (values.packId === "ke") {
    if (values.mpesaKind === "till") put("till", digitsError(values.till, 10, "A till number"));
    else {
      put("paybill", digitsError(values.paybill, 10, "A paybill number"));
      if (values.paybillAccount.trim().length > 30) out.paybillAccount = "Use at most 30 characters";
    }
  }
  return out;
}

// ---- What set-up stores beside the company

export function businessTypeOf(kind: Kind | ""): string {
  switch (kind) {
    case "shop":
    case "hospitality":
      return "shop";
    case "salon":
      return "salon";
    case "property":
      return "landlord";
    case "services":
    case "construction":
    case "nonprofit":
      return "services";
    default:
      return "other";
  }
}

export interface SetupProfile {
  kind: Kind;
  size: Size;
  staff: number | null;
  branches: number;
  switching: boolean;
}

export function setupProfileOf(values: WizardValues): SetupProfile | null {
  if (values.kind === "" || values.size === "") return null;
  return {
    kind: values.kind,
    size: values.size,
    staff: staffNumber(values.size, values.staffCount),
    branches: branchCountOf(values),
    switching: values.switching,
  };
}

export interface ProfileInput {
  phone: string | null;
  tillNumber: string | null;
  paybill: string | null;
  paybillAccount: string | null;
  taxId: string | null;
  vatRegistered: boolean;
}

/** The business profile to send, or null when nothing of it was filled in. */
export function profileInputOf(values: WizardValues): ProfileInput | null {
  const text = (t: string) => (t.trim() === "" ? null : t.trim());
  const ke = values.packId === "ke";
  const input: ProfileInput = {
    phone: text(values.phone),
    tillNumber: ke && values.mpesaKind === "till" ? text(values.till) : null,
    paybill: ke && values.mpesaKind === "paybill" ? text(values.paybill) : null,
    paybillAccount: ke && values.mpesaKind === "paybill" ? text(values.paybillAccount) : null,
    taxId: text(cleanTaxId(values.taxId)),
    vatRegistered: values.vatRegistered,
  };
  const anySet = Object.entries(input).some(([key, v]) => (key === "vatRegistered" ? v === true : v !== null));
  return anySet ? input : null;
}
