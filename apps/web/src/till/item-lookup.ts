// The one lookup of a code from the scanner, the camera or the till's search field.
import { TILL_WORDS as W } from "@/stock-common/stock-words";

export interface LookupItem {
  id: string;
  sku?: string | null;
  plu?: string | null;
  archived?: boolean | null;
}

export type LookupAnswer<T> = { ok: true; item: T } | { ok: false; message: string };

/** The first unarchived item whose code is the trimmed code exactly, else whose till code is it in capitals. */
export function findByCode<T extends LookupItem>(items: readonly T[], code: string): T | null {
  const trimmed = code.trim();
  if (trimmed === "") return null;
  const live = items.filter((item) => !item.archived);
  const plu = trimmed.toUpperCase();
  return live.find((item) => item.sku === trimmed) ?? live.find((item) => item.plu === plu) ?? null;
}

/** A scanned or typed code; not found is the till's error to show. */
export function lookUpCode<T extends LookupItem>(items: readonly T[], code: string): LookupAnswer<T> {
  const item = findByCode(items, code);
  return item ? { ok: true, item } : { ok: false, message: W.nothingMatches(code.trim()) };
}

/** Enter in the search field: a code, else the one item the search leaves, else the same error. */
export function lookUpSearch<T extends LookupItem>(items: readonly T[], filtered: readonly T[], text: string): LookupAnswer<T> {
  const found = findByCode(items, text);
  if (found) return { ok: true, item: found };
  const [only] = filtered;
  if (only && filtered.length === 1) return { ok: true, item: only };
  return { ok: false, message: W.nothingMatches(text.trim()) };
}
