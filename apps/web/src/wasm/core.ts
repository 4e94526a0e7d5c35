// The core module: the engine core's money, date, report and CSV rules, compiled
// for the page and offered to the screens as plain functions. Loaded once per
// page at boot (loadCoreModule); until then every function throws "The engine
// could not start. Reload the app and try again.".
import { DbError } from "@/base/db-error";
import { ENGINE_REPLY, type SizeLimits } from "@/base/value-encoding";
import { coreModuleUrl } from "./asset-urls";
import { type CompiledModule, ENGINE_NOT_STARTED, loadOnce, startModule } from "./module-loader";
import type { BackupMeta } from "./sealing";

/** A typed amount that could not be read (parseAmount). */
export class MoneyError extends DbError {
  constructor(message: string, code?: string) {
    super(message, code);
    this.name = "MoneyError";
  }
}

export type AccountType = "asset" | "liability" | "equity" | "income" | "expense";
export type PeriodKind = "month" | "bimonth" | "year";

export interface DateRange {
  from: string;
  to: string;
}

export interface ReportPeriod {
  from?: string | null;
  to?: string | null;
}

/** A chart row as the screens hold it; other members are ignored. */
export interface ReportAccountInput {
  id: string;
  code: string;
  name: string;
  type: AccountType;
}

export type BalanceMap = Record<string, number>;

/** A VAT class that carries a rate, with the rate it stands for in the pack. */
export interface VatRateChoice {
  class: "standard" | "reduced";
  rateBps: number;
}

/** The pricing fields of a sale line as the engine reads them, with the class that fixes its rates; other members are ignored. */
export interface SaleLinePricing {
  quantity: number;
  unitPrice: number;
  discount?: number;
  taxRateBps: number;
  taxClass?: "standard" | "reduced" | "zero_rated" | "exempt" | "non_vat";
  priceIncludesVat?: boolean;
}

/** A refusal in the engine's words. */
export interface EngineRefusal {
  message: string;
  code: string;
}

/** One line priced: its net and VAT, or the engine's refusal of it. */
export type PricedSaleLine = { net: number; vat: number; error?: undefined } | { error: EngineRefusal };

/** A sales document's lines priced and summed; the sums are null when a line or a sum is refused (`error`). */
export interface SaleTotals {
  lines: PricedSaleLine[];
  subtotal: number | null;
  tax: number | null;
  total: number | null;
  error: EngineRefusal | null;
}

export interface ReportRow {
  accountId: string;
  code: string;
  name: string;
  type: AccountType;
  amount: number;
}

export interface TrialBalanceRow {
  accountId: string;
  code: string;
  name: string;
  type: AccountType;
  debit: number;
  credit: number;
}

export interface TrialBalance {
  rows: TrialBalanceRow[];
  totalDebit: number;
  totalCredit: number;
  balanced: boolean;
}

export interface ProfitAndLoss {
  income: ReportRow[];
  expenses: ReportRow[];
  totalIncome: number;
  totalExpenses: number;
  netProfit: number;
}

export interface BalanceSheet {
  assets: ReportRow[];
  liabilities: ReportRow[];
  equity: ReportRow[];
  totalAssets: number;
  totalLiabilities: number;
  totalEquity: number;
  balanced: boolean;
}

export interface LedgerEntryInput {
  date: string;
  lines: { accountId: string; amount: number }[];
}

export interface RuleLineInput {
  description: string;
  counterparty?: string | null;
  source?: string;
  amount: number;
}

/** A categorisation rule's condition as the engine stores it (match_json). */
export interface RuleMatch {
  descriptionIncludes?: string[] | null;
  descriptionRegex?: string | null;
  direction?: "in" | "out" | null;
  minAbsAmount?: number | null;
  maxAbsAmount?: number | null;
  sources?: string[] | null;
}

export interface Projection {
  amount: number;
  annualised: boolean;
  fromAltStart: boolean;
}

let started: CompiledModule | undefined;

const load = loadOnce(async () => {
  started = await startModule(coreModuleUrl, "core_request");
});

/** Starts the core module; once per page, and a failed start may be retried. */
export function loadCoreModule(): Promise<void> {
  return load();
}

/**
 * Any function of the core module by name; a failure throws a DbError with the engine's
 * message. Arguments are checked as outside input unless `limits` says otherwise.
 */
export function coreRequest<T = unknown>(name: string, args: unknown[], limits?: SizeLimits): T {
  if (!started) throw new DbError(ENGINE_NOT_STARTED, "ENGINE_NOT_STARTED");
  return started.request(name, args, limits) as T;
}

export const core = {
  /** Minor units as text with the locale's marks and the currency's two decimals (symbol: the code). */
  formatAmount(minor: number, currency: string, options?: { locale?: string; withSymbol?: boolean }): string {
    return coreRequest("formatAmount", [minor, currency, options ?? {}]);
  },
  /** Typed money text as minor units; throws a MoneyError when it is not one amount. */
  parseAmount(text: string, currency: string, options?: { decimalSeparator?: "auto" | "." | "," }): number {
    try {
      return coreRequest("parseAmount", [text, currency, options ?? {}]);
    } catch (error) {
      if (error instanceof DbError) throw new MoneyError(error.message, error.code);
      throw error;
    }
  },
  /** The value itself when it is a safe whole number of minor units; throws otherwise. */
  assertMinor(value: number): number {
    return coreRequest("assertMinor", [value]);
  },
  applyRate(minor: number, rateBps: number): number {
    return coreRequest("applyRate", [minor, rateBps]);
  },
  inclusiveTax(gross: number, rateBps: number): number {
    return coreRequest("inclusiveTax", [gross, rateBps]);
  },
  /** The device's local calendar date (of now, or of the given moment). */
  todayIso(date: Date = new Date()): string {
    return coreRequest("todayIso", [date.getFullYear(), date.getMonth() + 1, date.getDate()]);
  },
  /**
   * A book's today: the date at the moment in the book's time zone, else its pack's
   * zone. Every default date and period of an open book starts from it.
   */
  booksToday(zone: string | null | undefined, packId: string | null | undefined, now: Date = new Date()): string {
    return coreRequest("booksToday", [now.toISOString(), zone ?? null, packId ?? null]);
  },
  addDays(date: string, days: number): string {
    return coreRequest("addDays", [date, days]);
  },
  daysBetween(from: string, to: string): number {
    return coreRequest("daysBetween", [from, to]);
  },
  /** Days of a period, both ends counted. */
  periodDays(from: string, to: string): number {
    return coreRequest("periodDays", [from, to]);
  },
  /** The period of the kind holding the date, from its first day up to the date. */
  periodFor(kind: PeriodKind, date: string, options?: { fiscalYearStart?: string; locale?: string }): DateRange {
    return coreRequest("periodFor", [kind, date, options ?? {}]);
  },
  fiscalYearOf(date: string, fiscalYearStart = "01-01"): DateRange {
    return coreRequest("fiscalYearOf", [date, fiscalYearStart]);
  },
  isIsoDate(text: unknown): boolean {
    return typeof text === "string" && coreRequest<boolean>("isIsoDate", [text]);
  },
  /** The row of a dated table in effect on the date: the latest `startDate` not after it. */
  valueAt<Row extends { startDate: string }>(rows: Row[], date: string): Row {
    return coreRequest("valueAt", [rows, date]);
  },
  /** An amount earned over part of a year projected to a full year. */
  projectToYear(minor: number, period: ReportPeriod & { to: string }, altStart?: string | null): Projection {
    return coreRequest("projectToYear", [minor, period, altStart ?? null]);
  },
  /** The KRA tax band of a sale line from its VAT class (or none) and rate, as the books send it to eTIMS; null when no band fits. */
  etimsTaxBand(taxClass: string | null, rateBps: number): "A" | "B" | "C" | "D" | "E" | null {
    return coreRequest("etimsTaxBand", [taxClass, rateBps]);
  },
  /** The rated VAT classes the pack offers on the date: its standard rate, then its reduced rate where it has one. */
  vatRateChoices(packId: string, date: string): VatRateChoice[] {
    return coreRequest("vatRateChoices", [packId, date]);
  },
  /**
   * The lines of a sales document checked, priced and summed as the engine does when it
   * saves them: each line's net and VAT or its refusal in the engine's words, and the sums.
   */
  saleTotals(lines: SaleLinePricing[]): SaleTotals {
    return coreRequest("saleTotals", [lines]);
  },
  /** A ledger balance in its account's natural sign. */
  naturalBalance(type: AccountType, balance: number): number {
    return coreRequest("naturalBalance", [type, balance]);
  },
  balancesByAccount(entries: LedgerEntryInput[], period?: ReportPeriod): BalanceMap {
    return coreRequest("balancesByAccount", [entries, period ?? {}]);
  },
  // The statements' chart and balances are the engine's replies: a key per account of the book.
  trialBalanceFromBalances(accounts: ReportAccountInput[], balances: BalanceMap): TrialBalance {
    return coreRequest("trialBalanceFromBalances", [accounts, balances], ENGINE_REPLY);
  },
  profitAndLossFromBalances(accounts: ReportAccountInput[], balances: BalanceMap): ProfitAndLoss {
    return coreRequest("profitAndLossFromBalances", [accounts, balances], ENGINE_REPLY);
  },
  balanceSheetFromBalances(accounts: ReportAccountInput[], balances: BalanceMap): BalanceSheet {
    return coreRequest("balanceSheetFromBalances", [accounts, balances], ENGINE_REPLY);
  },
  /** For each line, the position in `rules` of the first rule (by priority) that matches it. */
  categorize(lines: RuleLineInput[], rules: { match: RuleMatch; priority?: number }[]): (number | null)[] {
    return coreRequest("categorize", [lines, rules]);
  },
  /** The distinctive words of a line's text, as the key of a learned rule; null when none. */
  ruleKeyFrom(text: string, maxWords?: number): string | null {
    return coreRequest("ruleKeyFrom", maxWords === undefined ? [text] : [text, maxWords]);
  },
  /** CSV text, cells guarded against formulas; numeric columns keep their numbers. Cells are texts, numbers, booleans or null. */
  toCsv(rows: unknown[][], numericColumns: number[]): string {
    return coreRequest("toCsv", [rows, numericColumns]);
  },
};

// A backup's header sits within its first bytes (fixed head, header of at most
// 64 KiB, two key slots, nonce, digest and tag); only those cross into the module.
const BACKUP_FIXED_HEAD = 16;
const BACKUP_MAX_HEADER = 65_536;
const BACKUP_AFTER_HEADER = 2 * 88 + 12 + 32 + 16;

/** A new recovery key: eight groups of four upper-case letters and digits joined by hyphens. */
export function generateRecoveryKey(): string {
  return coreRequest("generateRecoveryKey", []);
}

/** Whether the text has the recovery key's form (in any case). */
export function isRecoveryKeyForm(text: string): boolean {
  return coreRequest("isRecoveryKeyForm", [text]);
}

/** A backup file's readable header, without either secret; throws a DbError INVALID_BACKUP when it can't be read. */
export function readBackupMeta(file: Uint8Array): BackupMeta {
  const headerLength =
    file.length >= BACKUP_FIXED_HEAD
      ? new DataView(file.buffer, file.byteOffset, file.byteLength).getUint32(12, true)
      : 0;
  const end = BACKUP_FIXED_HEAD + Math.min(headerLength, BACKUP_MAX_HEADER) + BACKUP_AFTER_HEADER;
  return coreRequest("readBackupMeta", [file.subarray(0, Math.min(end, file.length))]);
}
