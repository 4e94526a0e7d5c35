// Stand-in: the statement reader module's wrapper, with its interface only. Every
// function throws until the compiled module is wired in.
export interface Pattern {
  source: string;
  flags: string;
}
export type ReaderInput = { kind: "text"; text: string } | { kind: "rows"; rows: string[][] };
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
export interface ReaderResult {
  lines: ReaderLine[];
  issues: ReaderIssue[];
  detected?: string;
  periodStart?: string;
  periodEnd?: string;
  closingBalance?: number;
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
}
export interface BankProfile {
  id: string;
  label: string;
  words: string[];
  pdf?: { name: Pattern; header: Pattern };
  tables: unknown[];
  custom?: string[];
}

function notBuilt(): never {
  throw new Error("not built yet");
}

export function loadImporters(): Promise<void> {
  return Promise.reject(new Error("not built yet"));
}
export function importersReadSpreadsheet(_bytes: Uint8Array): { name: string; rows: string[][] }[] {
  return notBuilt();
}
export function importersParseCsv(_text: string): string[][] {
  return notBuilt();
}
export function importersGuessMapping(_rows: string[][]): ColumnMapping | null {
  return notBuilt();
}
export function importersRowsToStatement(
  _rows: string[][],
  _mapping: ColumnMapping,
  _currency: Currency,
  _options: { source: string },
): ReaderResult {
  return notBuilt();
}
export function importersDetectBank(_input: ReaderInput, _profile: BankProfile, _custom: string[]): boolean {
  return notBuilt();
}
export function importersParseBank(_input: ReaderInput, _profile: BankProfile, _currency: Currency, _custom: string[]): ReaderResult {
  return notBuilt();
}
export function importersFindLayout(_input: ReaderInput, _profile: BankProfile): { name: string; kind?: "custom" } | null {
  return notBuilt();
}
export function importersCustomParse(_input: ReaderInput, _profileId: string, _currency: Currency, _options: object): ReaderResult {
  return notBuilt();
}
export function importersGenericParse(_input: ReaderInput, _currency: Currency, _ofx: boolean): ReaderResult {
  return notBuilt();
}
export function keImporterDetect(_readerId: string, _input: ReaderInput): boolean {
  return notBuilt();
}
export function keImporterParse(_readerId: string, _input: ReaderInput, _currency: Currency): ReaderResult {
  return notBuilt();
}
