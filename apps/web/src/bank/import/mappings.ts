// The column mappings the user gave for tables read without a profile, kept in the book's
// meta so the next file with the same header is read without asking.
import type { ColumnMapping } from "@/wasm/importers";

export const MAPPINGS_META = "import.mappings";
export const MAPPINGS_KEPT = 10;

export interface SavedMapping {
  signature: string;
  mapping: ColumnMapping;
}

/** A header row's identity: cells trimmed, lower-cased, white space runs made single. */
export function headerSignature(row: readonly string[] | undefined): string {
  return (row ?? []).map((cell) => cell.trim().toLowerCase().replace(/\s+/g, " ")).join("|");
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** The saved list; entries of another shape are dropped, unreadable text is no list. */
export function readMappings(text: string | null | undefined): SavedMapping[] {
  let value: unknown;
  try {
    value = text ? JSON.parse(text) : [];
  } catch {
    return [];
  }
  if (!Array.isArray(value)) return [];
  return value.filter(
    (entry): entry is SavedMapping => isObject(entry) && typeof entry.signature === "string" && isObject(entry.mapping),
  );
}

/** The saved mapping whose header signature matches the row at its own header index. */
export function savedMappingFor(rows: readonly (readonly string[])[], saved: readonly SavedMapping[]): ColumnMapping | null {
  for (const entry of saved) {
    const at = entry.mapping.headerRow;
    if (!Number.isInteger(at) || at < 0) continue;
    if (headerSignature(rows[at]) === entry.signature) return entry.mapping;
  }
  return null;
}

/** The list with this mapping first under its header's signature, one per signature. */
export function rememberMapping(
  saved: readonly SavedMapping[],
  rows: readonly (readonly string[])[],
  mapping: ColumnMapping,
): SavedMapping[] {
  const signature = headerSignature(rows[mapping.headerRow]);
  return [{ signature, mapping }, ...saved.filter((entry) => entry.signature !== signature)].slice(0, MAPPINGS_KEPT);
}
