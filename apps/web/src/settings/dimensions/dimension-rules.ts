// The rules behind the branches-and-projects page and the locations page: the code a
// new value is offered from its name, the checks before a save, what an import answer
// and an import failure read as, and what each location holds.
import { compareDimensions, type Dimension, type DimensionKind } from "@/kit";

export const NAME_MAX = 256;
export const CODE_MAX = 64;
export const LOCATION_NAME_MAX = 120;
export const LOCATION_CODE_MAX = 16;
const LOCATION_WORD_MAX = 12;
const SUFFIX_MAX = 999;

export const KIND_HINTS: Record<DimensionKind, string> = {
  branch: "Shops, offices or sites",
  department: "Teams such as Sales or Kitchen",
  project: "Jobs, contracts or donor grants",
};

export const KIND_EMPTY_TEXTS: Record<DimensionKind, string> = {
  branch: "Add your first branch to see each shop or site on its own.",
  department: "Add a department to see what each team earns and spends.",
  project: "Add a project to track a job or grant from start to finish.",
};

export const NAME_PLACEHOLDERS: Record<DimensionKind, string> = {
  branch: "e.g. Nairobi CBD",
  department: "e.g. Sales",
  project: "e.g. Riverside fit-out",
};

const sameCode = (a: string, b: string) => a.trim().toUpperCase() === b.trim().toUpperCase();

/** The other values of a kind (the one being edited left out), archived ones too: the engine keeps every code. */
export function othersOfKind(all: readonly Dimension[], kind: DimensionKind, selfId: string | null): Dimension[] {
  return all.filter((dimension) => dimension.kind === kind && dimension.id !== selfId);
}

function isTaken(code: string, others: readonly Dimension[]): boolean {
  return others.some((dimension) => sameCode(dimension.code, code));
}

/** A code offered from a name: the first three letters of one word, else the initials of up to four. */
export function suggestDimensionCode(name: string, others: readonly Dimension[]): string {
  const words = name
    .toUpperCase()
    .replace(/[^A-Z0-9 ]/g, " ")
    .split(" ")
    .filter(Boolean);
  if (words.length === 0) return "";
  const plain =
    words.length === 1
      ? words[0]!.slice(0, 3)
      : words
          .slice(0, 4)
          .map((word) => word[0])
          .join("");
  if (!isTaken(plain, others)) return plain;
  for (let n = 2; n <= SUFFIX_MAX; n += 1) {
    if (!isTaken(`${plain}${n}`, others)) return `${plain}${n}`;
  }
  return plain;
}

/** A location's code offered from its name: its first word (accents dropped), or LOC, then -2, -3, …. */
export function suggestLocationCode(name: string, others: readonly Dimension[]): string {
  const first = name
    .normalize("NFKD")
    // The marks NFKD splits off would otherwise cut a word at every accent.
    .replace(/\p{M}/gu, "")
    .toUpperCase()
    .replace(/[^\p{L}\p{N}]/gu, " ")
    .split(" ")
    .find(Boolean);
  const plain = (first ?? "LOC").slice(0, LOCATION_WORD_MAX);
  if (!isTaken(plain, others)) return plain;
  for (let n = 2; ; n += 1) {
    if (!isTaken(`${plain}-${n}`, others)) return `${plain}-${n}`;
  }
}

export interface DimensionDraft {
  name: string;
  code: string;
}

/** The first problem of a draft, or null; the code conflict names the value that holds the code. */
export function draftProblem(draft: DimensionDraft, others: readonly Dimension[]): string | null {
  const name = draft.name.trim();
  const code = draft.code.trim();
  if (!name) return "Enter a name";
  if (name.length > NAME_MAX) return "Keep the name under 256 characters";
  return codeProblem(code, others);
}

/** Only the code's checks: a conflict shows at once, before any attempt to save. */
export function codeProblem(code: string, others: readonly Dimension[]): string | null {
  const trimmed = code.trim();
  if (!trimmed) return "Enter a code";
  if (trimmed.length > CODE_MAX) return "Keep the code under 64 characters";
  return codeConflict(trimmed, others);
}

/** "<name> already uses <code>" when another value of the kind holds the code (case aside). */
export function codeConflict(code: string, others: readonly Dimension[]): string | null {
  const trimmed = code.trim();
  const holder = trimmed ? others.find((dimension) => sameCode(dimension.code, trimmed)) : undefined;
  return holder ? `${holder.name} already uses ${trimmed}` : null;
}

export interface LocationProblems {
  name?: string;
  code?: string;
}

export function locationProblems(draft: DimensionDraft, others: readonly Dimension[]): LocationProblems {
  const problems: LocationProblems = {};
  if (!draft.name.trim()) problems.name = "Give the location a name";
  if (!draft.code.trim()) problems.code = "Enter a short code";
  else if (isTaken(draft.code, others)) problems.code = "Another location uses this code";
  return problems;
}

export function statusLabel(dimension: Dimension): "Archived" | "Default" | "Active" {
  if (dimension.archived) return "Archived";
  return dimension.isDefault ? "Default" : "Active";
}

/** The values of one kind in code order, then id; active ones before archived ones. */
export function kindRows(all: readonly Dimension[], kind: DimensionKind): { active: Dimension[]; archived: Dimension[] } {
  const rows = all.filter((dimension) => dimension.kind === kind).sort(compareDimensions);
  return { active: rows.filter((row) => !row.archived), archived: rows.filter((row) => row.archived) };
}

/** "2 added, 1 updated": ids the list lacked before count as added, the other distinct ones as updated. */
export function importSummary(before: readonly Dimension[], answered: readonly { id: string }[]): string {
  const known = new Set(before.map((dimension) => dimension.id));
  const ids = new Set(answered.map((row) => row.id));
  let added = 0;
  for (const id of ids) if (!known.has(id)) added += 1;
  const updated = ids.size - added;
  const parts = [added > 0 ? `${added} added` : "", updated > 0 ? `${updated} updated` : ""].filter(Boolean);
  return parts.length > 0 ? parts.join(", ") : "Nothing changed";
}

const IMPORT_FAILURES: readonly [string, string][] = [
  ["template headers", "Use the exported file's columns: id, kind, code, name, archived, isDefault"],
  ["six columns", "A row has missing or extra columns. Nothing was imported."],
  ["branch, department or project", "Each row's type must be branch, department or project. Nothing was imported."],
  ["true or false", "Use true or false for archived and isDefault. Nothing was imported."],
  ["already used", "Two rows use the same code for the same type. Nothing was imported."],
];

/** What a refused import tells the user, from the engine's message. */
export function importFailureText(message: string): string {
  const lower = message.toLowerCase();
  const known = IMPORT_FAILURES.find(([needle]) => lower.includes(needle));
  if (known) return known[1];
  return `${message.replace(/\.+$/, "")}. Nothing was imported.`;
}

/** One row of the stock report by location, as far as the locations page reads it. */
export interface LocationStockRow {
  locationId: string;
  onHand: number;
  value: number;
  lowStock: boolean;
}

export interface LocationHolding {
  items: number;
  value: number;
  low: number;
}

/** Per location: the items it holds (on hand other than zero: a shortage is something to sort out too), their value and how many run low. */
export function locationHoldings(rows: readonly LocationStockRow[]): Map<string, LocationHolding> {
  const holdings = new Map<string, LocationHolding>();
  for (const row of rows) {
    const holding = holdings.get(row.locationId) ?? { items: 0, value: 0, low: 0 };
    if (row.onHand !== 0) {
      holding.items += 1;
      holding.value += row.value;
    }
    if (row.lowStock) holding.low += 1;
    holdings.set(row.locationId, holding);
  }
  return holdings;
}

export const itemCount = (items: number) => (items === 1 ? "1 item" : `${items} items`);

export const lowText = (items: number) => `${itemCount(items)} low here`;
