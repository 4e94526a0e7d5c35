// The statement readers module: the file readers (CSV, XLSX/XLS, OFX, bank
// layouts, mobile-money statements, column mapping) compiled from the engine's
// importers. Loaded before the first file is read; every call is synchronous
// after that and throws an Error (a DbError) whose message is the module's sentence.
import { DbError } from "@/base/db-error";
import { importersModuleUrl } from "./asset-urls";
import { type CompiledModule, ENGINE_NOT_STARTED, loadOnce, startModule } from "./module-loader";
import { taskClient } from "./task-worker";

export interface Pattern {
  source: string;
  flags: string;
}
/** A table the readers module holds, named in a call in place of its rows (`withHeldRows`). */
export interface HeldRows {
  held: number;
}
/** A table's rows written as the module reads them (`rowsTextOf`). */
export interface RowsText {
  text: string[];
}
/** A table's rows, as given or as written for the module, or the table the module holds for them. */
export type TableRows = string[][] | RowsText | HeldRows;
export type ReaderInput = { kind: "text"; text: string } | { kind: "rows"; rows: TableRows };
export interface Currency {
  code: string;
  exponent: number;
  symbol: string;
}
export interface ReaderLine {
  date: string;
  description: string;
  amount: number;
  balance: number | null;
  reference: string | null;
  counterparty: string | null;
  source: string;
  occurrence?: number;
}
export interface ReaderIssue {
  row: number;
  message: string;
  raw: string;
}
/** "dmy" day first, "mdy" month first, "ymd" year first. */
export type DateOrder = "dmy" | "mdy" | "ymd";
/** A plus amount is money in (a bank account) or money out (a card: spending plus, payments minus). */
export type AmountSign = "plusIn" | "plusOut";
/** The account a statement is of, as the file names it. */
export interface StatementAccount {
  kind: "bank" | "card" | "investment" | "till";
  number: string;
  currency: string;
}
export interface ReaderResult {
  lines: ReaderLine[];
  issues: ReaderIssue[];
  detected?: string;
  periodStart?: string;
  periodEnd?: string;
  openingBalance?: number;
  closingBalance?: number;
  account?: StatementAccount;
  /** How the file's day-month dates were read; not settled when no date of it decided. */
  dateOrder?: DateOrder;
  dateOrderSettled?: boolean;
  /** False when nothing in the file said which way its amounts go: one amount column's plus may mean money out (a card's statement), or Dr and Cr columns may be a bank's or a cash book's. */
  amountSignSettled?: boolean;
  /** Where the sign is not settled: the way the amounts were read, offered first. */
  amountSign?: AmountSign;
  /** True when the running balance is an amount owed (a card's, a loan's): the lines are read by their columns and the balances given as money held. */
  balanceOwed?: boolean;
  /** False when two date columns stand that nothing in the file tells apart. */
  lineDateSettled?: boolean;
  /** Rows (numbered from 1) naming the opening or closing balance whose figure nothing else in the file holds to: read as the balances, for the user to confirm. */
  balanceRowsAsked?: number[];
}
export interface ColumnMapping {
  headerRow: number;
  date: number;
  description: number;
  amount?: number;
  moneyIn?: number;
  moneyOut?: number;
  balance?: number;
  reference?: number;
  /** A column of Dr / Cr (debit or credit) words that signs the amount column. */
  direction?: number;
  /** The order the user confirmed for the dates. */
  dateOrder?: DateOrder;
  /** What the user said a plus amount is (of Money in and Money out columns: plusIn, as mapped). */
  amountSign?: AmountSign;
  /** Of a guess: the date columns nothing in the file tells apart, for the user to say which dates the lines. */
  dateChoices?: number[];
  /** What the user said of the rows a read asked about (`balanceRowsAsked`): money that moved, or the statement's balances. */
  balanceRows?: BalanceRows;
}
export type BalanceRows = "lines" | "balances";
export interface BankProfile {
  id: string;
  label: string;
  words: string[];
  pdf?: { name: Pattern; header: Pattern };
  tables: unknown[];
  custom?: string[];
}

/** The largest file the readers take (20 MiB). */
export const MAX_FILE_BYTES = 20_971_520;
const FILE_TOO_LARGE = "This file is larger than 20 MB. Export a shorter period and try again.";

let started: CompiledModule | undefined;

const load = loadOnce(async () => {
  started = await startModule(importersModuleUrl, "importers_request");
});

/** Starts the statement readers module; once per page, and a failed start may be retried. */
export function loadImporters(): Promise<void> {
  return load();
}

/** The most memory the readers module has held on this side, in bytes (0 before it starts). */
export function importersMemoryBytes(): number {
  return started?.memoryBytes ?? 0;
}

/** The module's refusal of a file past its budget, which names a phone. */
export const TOO_LARGE_TO_READ = "This file is too large to read on this phone. Export a shorter period and try again.";

/** What the browser says this device is: a phone, a tablet or a computer. */
export function deviceKind(userAgent: string): "phone" | "tablet" | "computer" {
  if (/\b(iPhone|iPod)\b|\bMobile\b/.test(userAgent)) return "phone";
  if (/\b(iPad|Android|Tablet)\b/.test(userAgent)) return "tablet";
  return "computer";
}

/** A refusal in the words of the device it is read on. */
export function refusalForDevice(message: string, userAgent: string): string {
  return message === TOO_LARGE_TO_READ ? message.replace("this phone", `this ${deviceKind(userAgent)}`) : message;
}

// The module's failures are thrown as DbError (an Error) with the module's sentence,
// told in the words of this device.
function call<T>(name: string, args: unknown[]): T {
  if (!started) throw new DbError(ENGINE_NOT_STARTED, "ENGINE_NOT_STARTED");
  try {
    return started.request(name, args) as T;
  } catch (error: unknown) {
    if (!(error instanceof DbError) || error.message !== TOO_LARGE_TO_READ) throw error;
    throw new DbError(refusalForDevice(error.message, globalThis.navigator?.userAgent ?? ""), error.code);
  }
}

/** One call of the module on this side: the readers' worker answers the page with it. */
export const importersCall = (name: string, args: unknown[]): unknown => call(name, args);

/** The module's calls as the readers' worker serves them: one task, a call by its name. */
export const moduleTasks = { importersCall };

// The worker of the reads of whole files, started by the first of them; where the
// browser has no workers or this one cannot start, those reads run on the page, as
// every other call does.
const away = taskClient(() => new Worker(new URL("./importers-worker.ts", import.meta.url), { type: "module", name: "statement-readers" }), moduleTasks, loadImporters);

/** A call of the module in the readers' worker, so a long read leaves the page free. */
const callAway = <T>(name: string, args: unknown[]): Promise<T> => away("importersCall", name, args) as Promise<T>;

// A request's texts are at most 1 MiB each and its lists at most 100,000 items, so
// files, texts and tables cross in pieces the module joins again.
const PIECE_CHARS = 1_000_000;

function pieces(text: string): string[] {
  const out: string[] = [];
  let at = 0;
  while (at < text.length) {
    let end = Math.min(at + PIECE_CHARS, text.length);
    // Never split a surrogate pair.
    const last = text.charCodeAt(end - 1);
    if (end < text.length && last >= 0xd800 && last <= 0xdbff) end -= 1;
    out.push(text.slice(at, end));
    at = end;
  }
  return out;
}

function base64Pieces(bytes: Uint8Array): string[] {
  // 3-byte groups keep each piece's base64 whole.
  const groupBytes = (PIECE_CHARS / 4) * 3;
  const out: string[] = [];
  for (let at = 0; at < bytes.length; at += groupBytes) {
    const part = bytes.subarray(at, Math.min(at + groupBytes, bytes.length));
    let binary = "";
    for (let i = 0; i < part.length; i += 0x8000) {
      binary += String.fromCharCode(...part.subarray(i, i + 0x8000));
    }
    out.push(btoa(binary));
  }
  return out;
}

const CELL_ESCAPES: Record<string, string> = { "\\": "\\\\", "\t": "\\t", "\n": "\\n", "\r": "\\r" };
const escapeCell = (cell: string) => cell.replace(/[\\\t\n\r]/g, (c) => CELL_ESCAPES[c]!);

// Rows cross as text, each row ended by a line feed and its cells parted by tabs
// (the cells' own backslashes, tabs and line ends escaped): a cell costs a character
// where JSON inside a text costs six, so any file the readers take fits a request.
// The text is written a run of rows at a time: one text of a million rows made by
// adding each row to it holds every row's piece until it is flattened.
function rowsText(rows: string[][]): RowsText {
  const out: string[] = [];
  let run: string[] = [];
  let runChars = 0;
  const flush = () => {
    for (const piece of pieces(run.join(""))) out.push(piece);
    run = [];
    runChars = 0;
  };
  for (const row of rows) {
    const line = `${row.map(escapeCell).join("\t")}\n`;
    run.push(line);
    runChars += line.length;
    if (runChars >= PIECE_CHARS) flush();
  }
  if (run.length > 0) flush();
  return { text: out };
}

// A table is written once however many calls send it (the cash book's steps send a
// tab's rows to several; the statement import holds its table instead).
const rowsTexts = new WeakMap<string[][], RowsText>();
function rowsArg(rows: TableRows): RowsText | HeldRows {
  if (!Array.isArray(rows)) return rows;
  const known = rowsTexts.get(rows);
  if (known) return known;
  const arg = rowsText(rows);
  rowsTexts.set(rows, arg);
  return arg;
}

/** The rows written as the module reads them: a caller may keep the text and let the rows go. */
export const rowsTextOf = (rows: string[][]): RowsText => rowsArg(rows) as RowsText;

/**
 * Runs `read` with the rows handed to the readers module once and held there, so each
 * reader it calls names them rather than sending a million rows again; the module lets
 * them go when `read` returns or throws. A statement's table is held to the lines one
 * import takes: a reader's result of more is refused in the module, in the import's
 * words, before it is written out for the page.
 */
export function withHeldRows<T>(rows: string[][] | RowsText, options: { statement?: boolean }, read: (held: HeldRows) => T): T {
  const held = call<number>("importersHoldRows", [Array.isArray(rows) ? rowsText(rows) : rows, options]);
  try {
    return read({ held });
  } finally {
    // A module that stopped holds nothing any more.
    if (!started?.stopped) call("importersDropRows", [held]);
  }
}

function inputArg(input: ReaderInput): unknown {
  return input.kind === "text" ? { kind: "text", text: pieces(input.text) } : { kind: "rows", rows: rowsArg(input.rows) };
}

export interface SpreadsheetTab {
  name: string;
  rows: string[][];
  /** With `rowNumbers`: the sheet's number of each row, where the file leaves empty rows out. */
  rowNumbers?: number[];
}

/**
 * A workbook's tabs, every row at its place; with `rowNumbers`, only the rows the
 * file holds and, where it leaves empty rows out, the sheet's number of each.
 */
export function importersReadSpreadsheet(bytes: Uint8Array, options: { rowNumbers?: boolean } = {}): SpreadsheetTab[] {
  if (bytes.length > MAX_FILE_BYTES) throw new DbError(FILE_TOO_LARGE, "INVALID_INPUT");
  return call("importersReadSpreadsheet", [base64Pieces(bytes), options]);
}

/** importersReadSpreadsheet in the readers' worker. */
export async function importersReadSpreadsheetAway(bytes: Uint8Array, options: { rowNumbers?: boolean } = {}): Promise<SpreadsheetTab[]> {
  if (bytes.length > MAX_FILE_BYTES) throw new DbError(FILE_TOO_LARGE, "INVALID_INPUT");
  return callAway("importersReadSpreadsheet", [base64Pieces(bytes), options]);
}

export function importersParseCsv(text: string): string[][] {
  return call("importersParseCsv", [pieces(text)]);
}

/** importersParseCsv in the readers' worker. */
export function importersParseCsvAway(text: string): Promise<string[][]> {
  return callAway("importersParseCsv", [pieces(text)]);
}

export function importersGuessMapping(rows: TableRows): ColumnMapping | null {
  return call("importersGuessMapping", [rowsArg(rows)]);
}

export function importersRowsToStatement(
  rows: TableRows,
  mapping: ColumnMapping,
  currency: Currency,
  options: { source: string; dateOrder?: DateOrder },
): ReaderResult {
  return call("importersRowsToStatement", [rowsArg(rows), mapping, currency, options]);
}

export function importersDetectBank(input: ReaderInput, profile: BankProfile, custom: string[]): boolean {
  return call("importersDetectBank", [inputArg(input), profile, custom]);
}

export function importersParseBank(
  input: ReaderInput,
  profile: BankProfile,
  currency: Currency,
  custom: string[],
): ReaderResult {
  return call("importersParseBank", [inputArg(input), profile, currency, custom]);
}

export function importersFindLayout(
  input: ReaderInput,
  profile: BankProfile,
): { name: string; kind?: "custom" } | null {
  return call("importersFindLayout", [inputArg(input), profile]);
}

export function importersCustomParse(
  input: ReaderInput,
  profileId: string,
  currency: Currency,
  options: object,
): ReaderResult {
  return call("importersCustomParse", [inputArg(input), profileId, currency, options]);
}

export function importersGenericParse(input: ReaderInput, currency: Currency, ofx: boolean): ReaderResult {
  return call("importersGenericParse", [inputArg(input), currency, ofx]);
}

/** An OFX file's statements, one per account it holds. */
export function importersOfxStatements(input: ReaderInput, currency: Currency): ReaderResult[] {
  return call("importersOfxStatements", [inputArg(input), currency]);
}

export function keImporterDetect(readerId: string, input: ReaderInput): boolean {
  return call("keImporterDetect", [readerId, inputArg(input)]);
}

export function keImporterParse(readerId: string, input: ReaderInput, currency: Currency): ReaderResult {
  return call("keImporterParse", [readerId, inputArg(input), currency]);
}

// ---- other products' export files, read for bringing books across ----------------

/** The product a switch comes from. */
export type SwitchSystem = "quickbooks" | "quickbooksDesktop" | "sage" | "tally" | "zoho" | "sheet";
/** One chosen file: its whole text (decoded by the caller), or a workbook's sheets. */
export type SwitchFileInput =
  | { name: string; text: string }
  | { name: string; sheets: { name: string; rows: string[][] }[] };
export type SwitchKind =
  | "accounts"
  | "trialBalance"
  | "openingBalances"
  | "customers"
  | "suppliers"
  | "openInvoices"
  | "openBills"
  | "transactions";
export type SwitchAccountKind = "asset" | "liability" | "equity" | "income" | "expense";
export type SwitchAccountRole =
  | "bank"
  | "cash"
  | "receivables"
  | "payables"
  | "tax"
  | "inventory"
  | "fixedAsset"
  | "creditCard"
  | "retainedEarnings"
  | "costOfSales";
export interface SwitchAccount {
  /** The old account's identity within this product's files. */
  key: string;
  code?: string;
  /** A sub-account's full name keeps its parents, separated by colons. */
  name: string;
  kind?: SwitchAccountKind;
  role?: SwitchAccountRole;
  /** The old product's own type text. */
  typeLabel?: string;
  parent?: string;
}
/** A balance in minor units: debit positive, credit negative. */
export interface SwitchBalance {
  key: string;
  code?: string;
  name: string;
  amount: number;
}
export interface SwitchContact {
  side: "customer" | "supplier";
  name: string;
  taxId?: string;
  email?: string;
  phone?: string;
}
export interface SwitchDocument {
  side: "invoice" | "bill" | "customerCredit" | "supplierCredit";
  number: string;
  contact: string;
  date: string;
  dueDate?: string;
  total: number;
  outstanding: number;
}
/** A bill-wise amount of a ledger (signed, minor units). */
export interface SwitchAllocation {
  party: string;
  reference: string;
  amount: number;
  date?: string;
  billDate?: string;
  dueDays?: number;
}
export interface SwitchTransactionLine {
  account: string;
  amount: number;
}
export interface SwitchTransaction {
  date: string;
  number?: string;
  memo?: string;
  lines: SwitchTransactionLine[];
}
export interface SwitchFile {
  system: SwitchSystem;
  /** Empty when the file is not one the readers know. */
  kinds: SwitchKind[];
  title?: string;
  company?: string;
  asAt?: string;
  opening: boolean;
  accounts: SwitchAccount[];
  balances: SwitchBalance[];
  /** The debit and credit totals printed on the trial balance. */
  printedTotals?: [number, number];
  contacts: SwitchContact[];
  documents: SwitchDocument[];
  allocations: SwitchAllocation[];
  transactions: SwitchTransaction[];
  issues: ReaderIssue[];
}
export interface MonthlySummaryRow {
  /** YYYY-MM */
  month: string;
  category: string;
  amount: number;
  direction?: "in" | "out";
}
/**
 * "monthCategoryRows": one row per month and category; "monthRows": one row per
 * month, a column per category; "categoryRows": one row per category, a column per month.
 */
export type MonthlySummaryLayout = "monthCategoryRows" | "monthRows" | "categoryRows";
export interface MonthlySummary {
  layout: MonthlySummaryLayout;
  rows: MonthlySummaryRow[];
  /** `row` is the index of the row given plus one. */
  issues: ReaderIssue[];
}

function switchInputArg(input: SwitchFileInput): unknown {
  if ("text" in input) return { name: input.name, text: pieces(input.text) };
  return { name: input.name, sheets: input.sheets.map((sheet) => ({ name: sheet.name, rows: rowsArg(sheet.rows) })) };
}

/** Reads one export file of `system`; a file the readers do not know gives `kinds` empty. */
export function importersReadSwitchFile(input: SwitchFileInput, system: SwitchSystem, currency: Currency): SwitchFile {
  return call("importersReadSwitchFile", [switchInputArg(input), system, currency]);
}

/** importersReadSwitchFile in the readers' worker. */
export function importersReadSwitchFileAway(input: SwitchFileInput, system: SwitchSystem, currency: Currency): Promise<SwitchFile> {
  return callAway("importersReadSwitchFile", [switchInputArg(input), system, currency]);
}

/** A monthly summary (months by categories, in any of its three layouts), or null when the rows are not one. */
export function importersReadMonthlySummary(rows: TableRows, currency: Currency): MonthlySummary | null {
  return call("importersReadMonthlySummary", [rowsArg(rows), currency]);
}

// ---- a cash book kept in a spreadsheet ------------------------------------------

/** What a single amount column's sign means; "category": the amounts are read without their sign. */
export type CashBookDirection = "signed" | "out" | "in" | "category";
/** Column indexes of the main tab; the description falls back to the category, then the counterparty. */
export interface CashBookMapping {
  /** The header row's index in the main tab's rows. */
  headerRow: number;
  date: number;
  description?: number;
  amount?: number;
  /** Only with `amount`; "signed" when absent. */
  direction?: CashBookDirection;
  moneyIn?: number;
  moneyOut?: number;
  balance?: number;
  reference?: number;
  category?: number;
  counterparty?: number;
  /** Only with `amount`: a column of Dr and Cr, a cash book's Dr being money in. */
  marker?: number;
  /** The markers (in their column or after the amount) read as a bank's: Dr is money out. */
  markerDrOut?: boolean;
  /** Of a guess: Dr and Cr columns no balance shows the way of, read as a cash book's (Dr is money in), or Dr/Cr markers a balance shows are a bank's. */
  sidesUntold?: boolean;
}
export interface CashBookTab {
  name: string;
  rows: string[][];
  /** The sheet's row number of `rows[0]`. */
  firstRow: number;
  /** The sheet's number of each row, rising, where the rows between are left out. */
  rowNumbers?: number[];
}
/** A tab whose rows may be written for the module already. */
export interface CashBookTabRows extends Omit<CashBookTab, "rows"> {
  rows: TableRows;
}
export interface CashBookRow {
  /** YYYY-MM-DD */
  date: string;
  description: string;
  /** Signed minor units; with direction "category" the amount without its sign. */
  amount: number;
  balance: number | null;
  reference: string | null;
  counterparty: string | null;
  category: string | null;
  tab: string;
}
/**
 * totals "Totals", opening "Balance brought forward", date "Date not readable",
 * amount "Amount not readable", noAmount "No amount", heading "Headings and notes",
 * blank "Empty rows".
 */
export type CashBookSkipReason = "totals" | "opening" | "date" | "amount" | "noAmount" | "heading" | "blank";
export interface CashBookSkipped {
  /** The row number as the spreadsheet shows it. */
  row: number;
  tab: string;
  reason: CashBookSkipReason;
  /** A run of empty rows: its last row. */
  last?: number;
}
export interface CashBook {
  rows: CashBookRow[];
  skipped: CashBookSkipped[];
  signFromCategory: boolean;
  /** The opening balance read from the first tab (minor units), or null. */
  opening: number | null;
  /** Tabs whose header row was not found in their first 30 rows. */
  otherLayout: string[];
  /** The balance moves against the mapped sides (money columns or Dr/Cr) on every row: read as mapped, for the user to confirm or turn. */
  sidesAgainstBalance?: boolean;
}

/**
 * Reads the chosen tabs with a mapping made on the main tab (`mainTab`, else the
 * first): every other tab finds its header row by the main header's signature.
 */
export function importersReadCashBook(
  tabs: CashBookTabRows[],
  mapping: CashBookMapping,
  currency: Currency,
  options: { mainTab?: string; dateOrder?: DateOrder } = {},
): CashBook {
  return call("importersReadCashBook", cashBookArgs(tabs, mapping, currency, options));
}

function cashBookArgs(tabs: CashBookTabRows[], mapping: CashBookMapping, currency: Currency, options: { mainTab?: string; dateOrder?: DateOrder }): unknown[] {
  const tabArgs = tabs.map((tab) => ({ name: tab.name, rows: rowsArg(tab.rows), firstRow: tab.firstRow, ...(tab.rowNumbers ? { rowNumbers: tab.rowNumbers } : {}) }));
  return [tabArgs, mapping, currency, options];
}

/** A sheet category's rows: their key ("" for none), the name first met, their count and sums (minor units). */
export interface CashBookGroup {
  key: string;
  name: string;
  count: number;
  moneyIn: number;
  moneyOut: number;
  /** The rows' amounts without their signs. */
  total: number;
}

/** A cash book the module holds (`importersHoldCashBook`): what its steps show, never its rows. */
export interface HeldCashBook extends Omit<CashBook, "rows"> {
  held: number;
  count: number;
  /** The first and last day of the rows; null without rows. */
  range: { from: string; to: string } | null;
  hasCategory: boolean;
  /** In the order their first rows stand. */
  groups: CashBookGroup[];
}

/** How a group's rows enter: their account (null: to review) and, where the category decides, whether they are money in. */
export interface CashBookGroupPlan {
  key: string;
  account: string | null;
  moneyIn: boolean;
}

/** Reads the tabs as `importersReadCashBook` does and holds the book in the module until `importersDropCashBook`. */
export function importersHoldCashBook(
  tabs: CashBookTabRows[],
  mapping: CashBookMapping,
  currency: Currency,
  options: { mainTab?: string; dateOrder?: DateOrder } = {},
): HeldCashBook {
  return call("importersHoldCashBook", cashBookArgs(tabs, mapping, currency, options));
}

/** How many of the held book's rows fall before the day. */
export function importersCashBookRowsBefore(held: number, day: string): number {
  return call("importersCashBookRowsBefore", [held, day]);
}

/**
 * The held book's rows as one import's statement lines, booked and signed by their
 * groups' plans: the JSON text of their list, as the module wrote it.
 */
export function importersCashBookLines(held: number, plans: CashBookGroupPlan[]): Uint8Array<ArrayBuffer> {
  if (!started) throw new DbError(ENGINE_NOT_STARTED, "ENGINE_NOT_STARTED");
  return started.requestWritten("importersCashBookLines", [held, plans]);
}

export function importersDropCashBook(held: number): void {
  // A module that stopped holds nothing any more.
  if (!started?.stopped) call("importersDropCashBook", [held]);
}

/** A cash book mapping guessed from a tab's rows, or null. */
export function importersGuessSheetMapping(rows: TableRows): CashBookMapping | null {
  return call("importersGuessSheetMapping", [rowsArg(rows)]);
}

/** A header row's signature: cells trimmed, lower-cased, inner white space collapsed, joined by "|". */
export function importersSheetSignature(row: string[]): string {
  return call("importersSheetSignature", [row]);
}

/** The key a sheet's category is matched and remembered by ("" for none). */
export function importersCategoryKey(text: string): string {
  return call("importersCategoryKey", [text]);
}
