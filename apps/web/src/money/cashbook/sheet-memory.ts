// What the book remembers of earlier cash books: the column mappings by header signature
// and the account each sheet category went to, so the next file of the same making is
// read and matched without asking again.
import type { CashBookMapping } from "@/wasm/importers";

export const SHEET_MAPPINGS_META = "import.sheetMappings";
export const SHEET_CATEGORIES_META = "import.sheetCategories";
export const MAPPINGS_KEPT = 10;
export const CATEGORIES_KEPT = 500;

export interface SavedSheetMapping {
  signature: string;
  mapping: CashBookMapping;
}

const isObject = (value: unknown): value is Record<string, unknown> => typeof value === "object" && value !== null && !Array.isArray(value);

function parsed(text: string | null | undefined): unknown {
  if (!text) return undefined;
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

/** The saved mappings; a value of another shape reads as none, entries of another shape are dropped. */
export function readSheetMappings(text: string | null | undefined): SavedSheetMapping[] {
  const value = parsed(text);
  if (!Array.isArray(value)) return [];
  return value
    .filter(
      (entry): entry is SavedSheetMapping =>
        isObject(entry) && typeof entry.signature === "string" && isObject(entry.mapping) && Number.isInteger(entry.mapping.headerRow) && Number.isInteger(entry.mapping.date),
    )
    .slice(0, MAPPINGS_KEPT);
}

/** The list with this mapping first under its signature, one per signature. */
export function rememberSheetMapping(saved: readonly SavedSheetMapping[], signature: string, mapping: CashBookMapping): SavedSheetMapping[] {
  return [{ signature, mapping }, ...saved.filter((entry) => entry.signature !== signature)].slice(0, MAPPINGS_KEPT);
}

/**
 * The saved mapping whose signature one of the rows has, its header moved to that row;
 * `signatureOf` is the readers' header signature.
 */
export function savedSheetMappingFor(
  rows: readonly string[][],
  saved: readonly SavedSheetMapping[],
  signatureOf: (row: string[]) => string,
): CashBookMapping | null {
  const signatures = rows.map((row) => (row.some((cell) => cell.trim() !== "") ? signatureOf(row) : ""));
  for (const entry of saved) {
    if (!entry.signature) continue;
    const at = signatures.indexOf(entry.signature);
    if (at >= 0) return { ...entry.mapping, headerRow: at };
  }
  return null;
}

export type SheetCategories = Record<string, string>;

/** The remembered choices, latest first; anything malformed reads as empty. */
export function readSheetCategories(text: string | null | undefined): SheetCategories {
  const value = parsed(text);
  if (!isObject(value)) return {};
  const out: SheetCategories = {};
  for (const [key, id] of Object.entries(value)) {
    if (key && typeof id === "string" && id) out[key] = id;
  }
  return out;
}

/** The choices made now first, then the older ones, at most 500; an empty key or no account is not kept. */
export function rememberSheetCategories(saved: SheetCategories, chosen: Readonly<Record<string, string | null>>): SheetCategories {
  const entries: [string, string][] = [];
  const seen = new Set<string>();
  for (const [key, id] of [...Object.entries(chosen), ...Object.entries(saved)]) {
    if (!key || seen.has(key)) continue;
    // A key sent to To review this time forgets its older account too.
    seen.add(key);
    if (id) entries.push([key, id]);
  }
  return Object.fromEntries(entries.slice(0, CATEGORIES_KEPT));
}
