// The gateway's answers the book keeps in its meta: the last status, the taxes
// on the business's PIN and the returns filed from here. A value that does not
// read is no value: the status falls back, the lists are empty.
import { readKraStatus, type KraObligation, type KraStatus } from "./kra-gateway";

export const KRA_STATUS_META = "kra.status";
export const KRA_OBLIGATIONS_META = "kra.obligations";
export const KRA_FILINGS_META = "kra.filings";

function parse(text: string | null | undefined): unknown {
  if (typeof text !== "string" || text === "") return undefined;
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return undefined;
  }
}

export function readSavedStatus(text: string | null | undefined): KraStatus | null {
  return readKraStatus(parse(text));
}

export interface SavedObligations {
  pin: string;
  fetchedAt: string | null;
  obligations: KraObligation[];
}

export function readSavedObligations(text: string | null | undefined): SavedObligations | null {
  const value = parse(text) as { pin?: unknown; fetchedAt?: unknown; obligations?: unknown } | undefined;
  if (typeof value !== "object" || value === null || typeof value.pin !== "string" || !Array.isArray(value.obligations)) return null;
  const obligations = value.obligations.flatMap((item: unknown) => {
    const raw = (typeof item === "object" && item !== null ? item : {}) as { id?: unknown; name?: unknown };
    return typeof raw.name === "string" ? [{ id: typeof raw.id === "string" ? raw.id : raw.name, name: raw.name }] : [];
  });
  return { pin: value.pin, fetchedAt: typeof value.fetchedAt === "string" ? value.fetchedAt : null, obligations };
}

export function obligationsText(saved: SavedObligations): string {
  return JSON.stringify(saved);
}

export type FilingKind = "tot" | "nil";

export interface FilingRecord {
  workingId: string;
  kind: FilingKind;
  /** Nil returns only. */
  obligationCode: string | null;
  /** The year and month of the period's last day, YYYY-MM. */
  period: string;
  pin: string;
  ackNumber: string;
  prn: string | null;
  grossTurnover: number | null;
  estimate: number | null;
  computedTax: number | null;
  utilizedCredit: number | null;
  taxPayable: number | null;
  filedAt: string;
  sandbox: boolean;
}

const PERIOD = /^\d{4}-(0[1-9]|1[0-2])$/;
const amount = (value: unknown): number | null => (Number.isSafeInteger(value) ? (value as number) : null);
const textOrNull = (value: unknown): string | null => (typeof value === "string" && value !== "" ? value : null);

function readFiling(value: unknown): FilingRecord | null {
  if (typeof value !== "object" || value === null) return null;
  const raw = value as Record<string, unknown>;
  const { workingId, kind, period, pin, ackNumber, filedAt } = raw;
  if (typeof workingId !== "string" || (kind !== "tot" && kind !== "nil") || typeof period !== "string" || !PERIOD.test(period)) return null;
  if (typeof pin !== "string" || typeof ackNumber !== "string" || typeof filedAt !== "string") return null;
  return {
    workingId,
    kind,
    obligationCode: textOrNull(raw.obligationCode),
    period,
    pin,
    ackNumber,
    prn: textOrNull(raw.prn),
    grossTurnover: amount(raw.grossTurnover),
    estimate: amount(raw.estimate),
    computedTax: amount(raw.computedTax),
    utilizedCredit: amount(raw.utilizedCredit),
    taxPayable: amount(raw.taxPayable),
    filedAt,
    sandbox: raw.sandbox === true,
  };
}

/** The filings kept in the book; an unreadable value, or record, counts as none. */
export function readFilings(text: string | null | undefined): FilingRecord[] {
  const value = parse(text);
  if (!Array.isArray(value)) return [];
  return value.map(readFiling).filter((filing): filing is FilingRecord => filing !== null);
}

const sameReturn = (a: Pick<FilingRecord, "workingId" | "period" | "pin">, b: Pick<FilingRecord, "workingId" | "period" | "pin">) =>
  a.workingId === b.workingId && a.period === b.period && a.pin === b.pin;

/** The list with the record added in place of any earlier filing of the same working, period and PIN. */
export function withFiling(filings: readonly FilingRecord[], filing: FilingRecord): FilingRecord[] {
  return [...filings.filter((known) => !sameReturn(known, filing)), filing];
}

export function findFiling(filings: readonly FilingRecord[], key: Pick<FilingRecord, "workingId" | "period" | "pin">): FilingRecord | null {
  return filings.find((known) => sameReturn(known, key)) ?? null;
}
