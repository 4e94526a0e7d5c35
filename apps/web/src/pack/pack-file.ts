// The summary file a client's accountant pack carries, read from the pack's zip:
// every field is checked before anything of it is kept, and what is kept is
// rebuilt from the checked fields alone, so nothing unexpected reaches storage.
import { isIsoDay } from "@/kit";
import { readStoredEntry } from "@/kit/export/zip-read";

export const NOT_A_PACK = "This file isn't an accountant pack from Tavoro, or it was made before packs carried a summary.";
export const OLDER_PACK = "This pack is older than the one you already have.";

export const SUMMARY_ENTRY = "practice.json";
export const PRACTICE_KIND = "tavoro.practice";
const LINEAGE = /^[a-z0-9]{1,64}$/;

export interface BankSummary {
  statementLines: number;
  bookLines: number;
  reviewInbox: number;
  missingReceipts: number;
  oldest: string | null;
}

export interface PayeSummary {
  hasPayroll: boolean;
  owed: number;
  dueDate: string | null;
  period: string | null;
  periodRunPosted: boolean;
}

export interface EtimsSummary {
  total: number;
  waiting: number;
  failed: number;
}

export interface FiledReturn {
  workingId: string;
  period: string;
}

/** The month of one business as the engine's practice summary gives it. */
export interface PracticeSummary {
  periodEnd: string;
  today: string;
  packId: string | null;
  fiscalYearStart: string | null;
  vatRegistered: boolean;
  locked: boolean;
  lockDate: string | null;
  taxesReviewed: boolean;
  bank: BankSummary | null;
  filed: FiledReturn[] | null;
  paye: PayeSummary | null;
  etims: EtimsSummary | null;
}

/** The summary file as the accountant pack writes it, with the engine's summary as it came. */
export interface PackFile<Summary = PracticeSummary> {
  kind: typeof PRACTICE_KIND;
  v: 1;
  lineage: string;
  name: string;
  packId: string;
  madeAt: string;
  period: { from: string; to: string };
  summary: Summary;
}

type Json = Record<string, unknown>;

// Thrown inside the checks only; every caller outside sees "not a pack".
class Refused extends Error {}

function refuse(): never {
  throw new Refused();
}

function object(value: unknown): Json {
  return typeof value === "object" && value !== null && !Array.isArray(value) ? (value as Json) : refuse();
}

function orNull<T>(value: unknown, read: (value: unknown) => T): T | null {
  return value === null ? null : read(value);
}

function day(value: unknown): string {
  return typeof value === "string" && isIsoDay(value) ? value : refuse();
}

function flag(value: unknown): boolean {
  return typeof value === "boolean" ? value : refuse();
}

function count(value: unknown): number {
  return typeof value === "number" && Number.isSafeInteger(value) && value >= 0 ? value : refuse();
}

function text(value: unknown, min: number, max: number): string {
  if (typeof value !== "string") refuse();
  const length = [...value].length;
  return length >= min && length <= max ? value : refuse();
}

function instant(value: unknown): string {
  const made = text(value, 1, 40);
  return Number.isNaN(Date.parse(made)) ? refuse() : made;
}

function bank(value: unknown): BankSummary {
  const raw = object(value);
  return {
    statementLines: count(raw.statementLines),
    bookLines: count(raw.bookLines),
    reviewInbox: count(raw.reviewInbox),
    missingReceipts: count(raw.missingReceipts),
    oldest: orNull(raw.oldest ?? null, day),
  };
}

function paye(value: unknown): PayeSummary {
  const raw = object(value);
  return {
    hasPayroll: flag(raw.hasPayroll),
    owed: count(raw.owed),
    dueDate: orNull(raw.dueDate ?? null, day),
    // Not among the checked fields: kept only in the shape the rules read.
    period: typeof raw.period === "string" && raw.period.length <= 7 ? raw.period : null,
    periodRunPosted: raw.periodRunPosted === true,
  };
}

function etims(value: unknown): EtimsSummary {
  const raw = object(value);
  return { total: count(raw.total), waiting: count(raw.waiting), failed: count(raw.failed) };
}

function filed(value: unknown): FiledReturn[] {
  if (!Array.isArray(value)) refuse();
  return value.map((item) => {
    const raw = object(item);
    return { workingId: text(raw.workingId, 1, 64), period: text(raw.period, 1, 7) };
  });
}

function optionalText(value: unknown): string | null {
  return typeof value === "string" && value.length <= 64 ? value : null;
}

function summaryOf(value: unknown): PracticeSummary {
  const raw = object(value);
  return {
    periodEnd: day(raw.periodEnd),
    today: day(raw.today),
    packId: optionalText(raw.packId),
    fiscalYearStart: optionalText(raw.fiscalYearStart),
    vatRegistered: flag(raw.vatRegistered),
    locked: flag(raw.locked),
    lockDate: orNull(raw.lockDate, day),
    taxesReviewed: raw.taxesReviewed === true,
    bank: orNull(raw.bank, bank),
    filed: orNull(raw.filed, filed),
    paye: orNull(raw.paye, paye),
    etims: orNull(raw.etims, etims),
  };
}

/** A practice summary as the engine or a cloud book answered it, or null when it is not one. */
export function readSummary(value: unknown): PracticeSummary | null {
  try {
    return summaryOf(value);
  } catch (error) {
    if (error instanceof Refused) return null;
    throw error;
  }
}

/** The pack summary file, field by field, or null when anything in it is off. */
export function validatePackFile(value: unknown): PackFile | null {
  try {
    const raw = object(value);
    if (raw.kind !== PRACTICE_KIND || raw.v !== 1) refuse();
    if (typeof raw.lineage !== "string" || !LINEAGE.test(raw.lineage)) refuse();
    const period = object(raw.period);
    return {
      kind: PRACTICE_KIND,
      v: 1,
      lineage: raw.lineage,
      name: text(raw.name, 1, 200),
      packId: text(raw.packId, 0, 10),
      madeAt: instant(raw.madeAt),
      period: { from: day(period.from), to: day(period.to) },
      summary: summaryOf(raw.summary),
    };
  } catch (error) {
    if (error instanceof Refused) return null;
    throw error;
  }
}

/** The summary of an accountant pack's zip, or null when the file is not a pack this console reads. */
export function readPackFile(bytes: Uint8Array): PackFile | null {
  let json: unknown;
  try {
    json = JSON.parse(new TextDecoder("utf-8", { fatal: true }).decode(readStoredEntry(bytes, SUMMARY_ENTRY)));
  } catch {
    return null;
  }
  return validatePackFile(json);
}
