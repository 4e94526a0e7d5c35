// The readers of the book's country pack and the choice among them: which reader reads a
// statement's text or table, and when a table needs the user's column mapping.
import {
  importersDetectBank,
  importersGenericParse,
  importersGuessMapping,
  importersOfxStatements,
  importersParseBank,
  importersRowsToStatement,
  keImporterDetect,
  keImporterParse,
  withHeldRows,
  type BankProfile,
  type ColumnMapping,
  type Currency,
  type DateOrder,
  type HeldRows,
  type ReaderInput,
  type ReaderResult,
} from "@/wasm/importers";
import { profileAsReader } from "@/packs/statement-readers";
import { savedMappingFor, type SavedMapping } from "./mappings";
import { MPESA_BUSINESS, MPESA_PERSONAL, NO_TRANSACTIONS, notThisReader, PDF_UNREAD, TOO_MANY_LINES } from "./texts";

export type MoneyRole = "bank" | "mobileMoney" | "cash";
export type ReaderAccepts = "pdf" | "txt" | "csv" | "xlsx" | "ofx";

export interface ReaderAccount {
  name?: string;
  words?: string[];
  own?: boolean;
}

/** A reader as the pack's data lists it (the mobile-money readers). */
export interface ReaderEntry {
  id: string;
  label: string;
  accepts: ReaderAccepts[];
  moneyRole: MoneyRole;
  account?: ReaderAccount;
}

/** The readers data: each pack's reader ids in order, the readers and the bank profiles. */
export interface StatementReadersData {
  packs: Record<string, string[]>;
  readers: ReaderEntry[];
  profiles: BankProfile[];
}

export interface StatementReader extends ReaderEntry {
  generic: boolean;
  detect(input: ReaderInput): boolean;
  parse(input: ReaderInput, currency: Currency): ReaderResult;
}

export const GENERIC_TABLE = "generic.table";
export const GENERIC_OFX = "generic.ofx";

const genericTable: StatementReader = {
  id: GENERIC_TABLE,
  label: "Other bank (CSV or Excel)",
  accepts: ["csv", "xlsx"],
  moneyRole: "bank",
  generic: true,
  detect: () => false,
  parse: (input, currency) => importersGenericParse(input, currency, false),
};

const genericOfx: StatementReader = {
  id: GENERIC_OFX,
  label: "Bank statement (OFX)",
  accepts: ["ofx"],
  moneyRole: "bank",
  generic: true,
  detect: () => false,
  parse: (input, currency) => importersGenericParse(input, currency, true),
};

function profileReader(profile: BankProfile): StatementReader {
  const custom = profile.custom ?? [];
  return {
    ...profileAsReader(profile),
    generic: false,
    detect: (input) => importersDetectBank(input, profile, custom),
    parse: (input, currency) => importersParseBank(input, profile, currency, custom),
  };
}

function mobileReader(entry: ReaderEntry): StatementReader {
  return {
    ...entry,
    generic: false,
    detect: (input) => keImporterDetect(entry.id, input),
    parse: (input, currency) => keImporterParse(entry.id, input, currency),
  };
}

/** The pack's readers in order; a pack the data does not list has the generic two. */
export function packReaders(packId: string | null, data: StatementReadersData | null): StatementReader[] {
  const ids = (packId && data && Object.hasOwn(data.packs, packId) ? data.packs[packId] : undefined) ?? [GENERIC_TABLE, GENERIC_OFX];
  const readers: StatementReader[] = [];
  for (const id of ids) {
    if (id === GENERIC_TABLE) readers.push(genericTable);
    else if (id === GENERIC_OFX) readers.push(genericOfx);
    else {
      const profile = data?.profiles.find((item) => item.id === id);
      const entry = data?.readers.find((item) => item.id === id);
      if (profile) readers.push(profileReader(profile));
      else if (entry) readers.push(mobileReader(entry));
    }
  }
  if (!readers.includes(genericTable)) readers.push(genericTable);
  if (!readers.includes(genericOfx)) readers.push(genericOfx);
  return readers;
}

export function genericOfxReader(readers: readonly StatementReader[]): StatementReader {
  return readers.find((reader) => reader.id === GENERIC_OFX) ?? genericOfx;
}

export function genericTableReader(readers: readonly StatementReader[]): StatementReader {
  return readers.find((reader) => reader.id === GENERIC_TABLE) ?? genericTable;
}

/** The picked reader (none when generic), else every specific reader that detects the input. */
export function candidateReaders(
  input: ReaderInput,
  picked: StatementReader | null,
  readers: readonly StatementReader[],
): StatementReader[] {
  if (picked) return picked.generic ? [] : [picked];
  return readers.filter((reader) => !reader.generic && reader.detect(input));
}

export interface ReadDone {
  reader: StatementReader;
  result: ReaderResult;
  /** "Read as: …" */
  shownAs: string;
  /** The column mapping the table was read with and the rows it read, to be remembered. */
  mapping?: ColumnMapping;
  rows?: string[][];
  /** Which account's statement of a file of several: its identity is the file's and this. */
  part?: string;
}

/** The most lines one import takes: the engine refuses a longer statement whole. */
export const MAX_IMPORT_LINES = 100_000;

// A statement longer than one import takes is refused as it is read, in the words the
// import would refuse it with: the lines never reach the page, which would hold a
// million of them for seconds only to be refused at the save.
export function importable<T extends { result: ReaderResult }>(done: T): T {
  if (done.result.lines.length > MAX_IMPORT_LINES) throw new Error(TOO_MANY_LINES);
  return done;
}

/** The first candidate that reads the text, or none. */
export function readText(
  text: string,
  picked: StatementReader | null,
  readers: readonly StatementReader[],
  currency: Currency,
): ReadDone | null {
  const input: ReaderInput = { kind: "text", text };
  for (const reader of candidateReaders(input, picked, readers)) {
    if (!reader.accepts.includes("pdf") && !reader.accepts.includes("txt")) continue;
    const result = reader.parse(input, currency);
    if (result.lines.length > 0) return { reader, result, shownAs: result.detected ?? reader.label };
  }
  return null;
}

// A line of a personal M-PESA statement: receipt, completion day and perhaps time.
const MPESA_ROW = /^[A-Z0-9]{8,14}\s+\d{4}-\d{2}-\d{2}(?:\s+\d{2}:\d{2}:\d{2})?\s/m;
const MPESA_NAME = /m-?pesa/i;
const BUSINESS_WORDS = /till|paybill|pochi|organisation name|short code/i;

/** Why a PDF gave no lines, as the user is told. */
export function noLinesMessage(text: string, picked: Pick<StatementReader, "label"> | null, packId: string | null): string {
  if (picked) return notThisReader(picked.label);
  const mpesa = MPESA_NAME.test(text);
  if (mpesa && MPESA_ROW.test(text)) return BUSINESS_WORDS.test(text) ? MPESA_BUSINESS : MPESA_PERSONAL;
  if (mpesa && packId === "ke") return MPESA_PERSONAL;
  return PDF_UNREAD;
}

/** Why a reader gave no lines, as it said (a row it could not read, a trade it left out), or the plain "no transactions". */
export function noLinesReason(result: Pick<ReaderResult, "issues">): string {
  const first = result.issues[0];
  if (!first) return NO_TRANSACTIONS;
  const more = result.issues.length - 1;
  return more === 0 ? first.message : `${first.message} (and ${more} more like it)`;
}

/** An OFX file through the generic OFX reader: one statement per account it holds that has lines. */
export function readOfx(text: string, readers: readonly StatementReader[], currency: Currency): ReadDone[] {
  const reader = genericOfxReader(readers);
  const statements = importersOfxStatements({ kind: "text", text }, currency);
  const read = statements.filter((result) => result.lines.length > 0);
  if (read.length === 0) throw new Error(noLinesReason({ issues: statements.flatMap((result) => result.issues) }));
  const several = read.length > 1;
  return read.map((result, at) => ({
    reader,
    result,
    shownAs: "Bank statement",
    ...(several ? { part: `${result.account?.kind ?? "account"}:${result.account?.number ?? at}` } : {}),
  }));
}

export type TableOutcome =
  | { done: ReadDone }
  | { askMapping: ColumnMapping | null; message?: string; dateQuestion?: DateOrder; signQuestion?: true; dateColumnQuestion?: number[]; balanceRowsQuestion?: string[] };

export interface TableRequest {
  rows: string[][];
  picked: StatementReader | null;
  readers: readonly StatementReader[];
  currency: Currency;
  /** The mapping the user has just given. */
  given?: ColumnMapping;
  saved: readonly SavedMapping[];
  /** How the pack writes day-month dates, for a file whose dates say nothing (day first when not given). */
  dateOrder?: DateOrder;
}

/** How a locale writes a numeric date: day first unless it writes the month first. */
export function localeDateOrder(locale: string): DateOrder {
  const parts = new Intl.DateTimeFormat(locale, { day: "numeric", month: "numeric", year: "numeric" }).formatToParts(new Date(2026, 0, 31));
  const day = parts.findIndex((part) => part.type === "day");
  const month = parts.findIndex((part) => part.type === "month");
  return month >= 0 && month < day && parts[0]?.type !== "year" ? "mdy" : "dmy";
}

/** Rows with a text cell, or the "no transactions" failure. */
export function nonBlankRows(rows: readonly string[][]): string[][] {
  const kept = rows.filter((row) => row.some((cell) => cell.trim() !== ""));
  if (kept.length === 0) throw new Error(NO_TRANSACTIONS);
  return kept;
}

/** A table by a pack reader, else by a column mapping (given, saved or guessed). */
// A row of the table as the mapper shows it: its number and its cells.
const rowText = (rows: readonly string[][], row: number) => `Row ${row}: ${(rows[row - 1] ?? []).filter((cell) => cell.trim() !== "").join(" · ")}`;

export function readTable(request: TableRequest): TableOutcome {
  // Every reader tried, the guess and the read name the rows the module holds, which
  // refuses a statement longer than one import takes as it reads it.
  return withHeldRows(request.rows, { statement: true }, (held) => readHeldRows(request, held));
}

function readHeldRows(request: TableRequest, held: HeldRows): TableOutcome {
  const { rows, picked, readers, currency, given, saved, dateOrder } = request;
  const input: ReaderInput = { kind: "rows", rows: held };
  // A reader that cannot tell which of two date columns dates the lines, or which
  // side its debits are on, leaves the question to the column mapper.
  let untold: StatementReader | null = null;
  if (!given) {
    for (const reader of candidateReaders(input, picked, readers)) {
      if (!reader.accepts.includes("csv") && !reader.accepts.includes("xlsx")) continue;
      const result = reader.parse(input, currency);
      if (result.lines.length === 0) continue;
      if (result.lineDateSettled !== false && result.amountSignSettled !== false && !result.balanceRowsAsked?.length) return { done: { reader, result, shownAs: result.detected ?? reader.label } };
      untold ??= reader;
    }
  }
  const remembered = given ? null : savedMappingFor(rows, saved);
  const mapping = given ?? (remembered ? datedByTheGuess(remembered, importersGuessMapping(held)) : importersGuessMapping(held));
  if (!mapping) return { askMapping: null };
  let result: ReaderResult;
  try {
    result = importersRowsToStatement(held, mapping, currency, { source: GENERIC_TABLE, ...(dateOrder ? { dateOrder } : {}) });
  } catch (error) {
    // No mapping reads a statement shorter.
    if (error instanceof Error && error.message === TOO_MANY_LINES) throw error;
    return { askMapping: importersGuessMapping(held), ...(error instanceof Error ? { message: error.message } : {}) };
  }
  if (result.lines.length === 0) {
    if (given) throw new Error(noLinesReason(result));
    return { askMapping: mapping };
  }
  // No date of the file says whether the day or the month comes first: the user says, once.
  const dateQuestion = result.dateOrder && result.dateOrderSettled === false && !mapping.dateOrder ? result.dateOrder : undefined;
  // Nor whether a plus amount is money in or, as on a card's statement, money out.
  const signQuestion = result.amountSignSettled === false && !mapping.amountSign;
  // Nor, with one line, which of two date columns is the transaction's.
  const dateColumnQuestion = !given && mapping.dateChoices && mapping.dateChoices.length > 1 ? mapping.dateChoices : undefined;
  // Nor whether a row naming a balance, its figure where an amount stands, is the balance or money that moved.
  const balanceRowsQuestion = result.balanceRowsAsked?.length && !mapping.balanceRows ? result.balanceRowsAsked.map((row) => rowText(rows, row)) : undefined;
  if (dateQuestion || signQuestion || dateColumnQuestion || balanceRowsQuestion) {
    return {
      // The way the file was read is the way offered first.
      askMapping: signQuestion && result.amountSign ? { ...mapping, amountSign: result.amountSign } : mapping,
      ...(dateQuestion ? { dateQuestion } : {}),
      ...(signQuestion ? { signQuestion: true as const } : {}),
      ...(balanceRowsQuestion ? { balanceRowsQuestion } : {}),
      ...(dateColumnQuestion ? { dateColumnQuestion } : {}),
    };
  }
  const specific = picked && !picked.generic ? picked : untold;
  return {
    done: {
      reader: specific ?? genericTableReader(readers),
      result,
      shownAs: specific ? `${specific.label} statement` : "Bank statement",
      mapping,
      rows,
    },
  };
}

/**
 * A remembered mapping with the lines' date the guess settles on, where it settles one
 * without asking: a column that names the transaction dates the lines, so a mapping
 * kept from a read that took a value date never carries it to the next file.
 */
function datedByTheGuess(remembered: ColumnMapping, guess: ColumnMapping | null): ColumnMapping {
  if (!guess || guess.headerRow !== remembered.headerRow || guess.date === remembered.date) return remembered;
  if ((guess.dateChoices?.length ?? 0) > 1) return remembered;
  const others = [remembered.description, remembered.amount, remembered.moneyIn, remembered.moneyOut, remembered.balance, remembered.reference, remembered.direction];
  if (others.includes(guess.date)) return remembered;
  return { ...remembered, date: guess.date };
}

/** The readers data as loaded, or none when it is not of the declared shape. */
export function asReadersData(value: unknown): StatementReadersData | null {
  if (typeof value !== "object" || value === null) return null;
  const { packs, readers, profiles } = value as Record<string, unknown>;
  const packsOk = typeof packs === "object" && packs !== null && Object.values(packs).every((ids) => Array.isArray(ids));
  return packsOk && Array.isArray(readers) && Array.isArray(profiles) ? (value as StatementReadersData) : null;
}
