// Exchange rates as the rates card takes them: decimal text to millionths and
// back, the companies that need rates, what each field starts with, and the
// entries sent for one period end.
import type { EntityRates, GroupLock, GroupRateSet, GroupSetup } from "../group-types";

const ONE = 1_000_000;

export const RATE_FIELDS = ["closing", "average", "opening", "historical"] as const;
export type RateField = (typeof RATE_FIELDS)[number];
export type RateTexts = Record<RateField, string>;

/** Millionths from "1,234.5"; null for anything but 1 to 9 digits with up to 6 decimals, above zero. */
export function parseRate(text: string): number | null {
  const value = text.replace(/,/g, "").trim();
  const match = /^(\d{1,9})(?:\.(\d{1,6}))?$/.exec(value);
  if (!match) return null;
  const millionths = Number(match[1]) * ONE + Number((match[2] ?? "").padEnd(6, "0"));
  return millionths > 0 ? millionths : null;
}

export function formatRate(millionths: number): string {
  const whole = Math.floor(millionths / ONE);
  const fraction = String(millionths % ONE).padStart(6, "0").replace(/0+$/, "");
  return fraction ? `${whole}.${fraction}` : String(whole);
}

/** The companies whose currency is not the group's, in set-up order. */
export function foreignCompanies(setup: GroupSetup) {
  return setup.entities.filter((entity) => entity.currency !== setup.currency);
}

function ratesIn(set: GroupRateSet | undefined, entityId: string): EntityRates | undefined {
  return set?.rates.find((rates) => rates.entityId === entityId);
}

/**
 * The fields of one company for a period end: closing and average from the set
 * of that period end; opening and historical from it, else from the latest
 * earlier set that has the company (its closing rate as the opening).
 */
export function prefillRates(history: readonly GroupRateSet[], periodEnd: string, entityId: string): RateTexts {
  const own = ratesIn(
    history.find((set) => set.to === periodEnd),
    entityId,
  );
  const earlier = [...history]
    .filter((set) => set.to < periodEnd)
    .sort((a, b) => (a.to < b.to ? 1 : a.to > b.to ? -1 : 0))
    .map((set) => ratesIn(set, entityId))
    .find((rates) => rates !== undefined);
  const text = (value: number | undefined) => (value === undefined ? "" : formatRate(value));
  return {
    closing: text(own?.closing),
    average: text(own?.average),
    opening: text(own?.opening ?? earlier?.closing),
    historical: text(own?.historical ?? earlier?.historical),
  };
}

/** The entries to save, or null when any field does not read as a rate. */
export function rateEntries(texts: Readonly<Record<string, RateTexts>>, entityIds: readonly string[]): EntityRates[] | null {
  const entries: EntityRates[] = [];
  for (const entityId of entityIds) {
    const fields = texts[entityId];
    if (!fields) return null;
    const read = RATE_FIELDS.map((field) => parseRate(fields[field]));
    if (read.some((value) => value === null)) return null;
    const [closing, average, opening, historical] = read as number[];
    entries.push({ entityId, closing: closing!, average: average!, opening: opening!, historical: historical! });
  }
  return entries;
}

/** A period end is locked while an open lock ends on it, whatever its first day. */
export function periodEndLocked(locks: readonly GroupLock[], periodEnd: string): boolean {
  return locks.some((lock) => lock.to === periodEnd);
}
