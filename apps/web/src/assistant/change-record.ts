// A change set as the engine answers it, the part its card shows, and what the
// person's decisions on it answer.
export type ChangeStatus = "proposed" | "applied" | "rejected" | "stale" | "undone" | "failed";

export interface PreviewLine {
  label: string;
  before?: string | null;
  after?: string | null;
}

export interface PreviewEffect {
  label: string;
  currency: string;
  delta: number;
}

export interface ChangePreview {
  title?: string;
  summary?: string;
  amount?: number | null;
  lines?: PreviewLine[];
  effects?: PreviewEffect[];
  warnings?: string[];
  intentMismatches?: string[];
  duplicates?: string[];
  reversible?: boolean;
}

export interface ChangeRecord {
  id: string;
  status: ChangeStatus;
  previewHash: string;
  preview: ChangePreview;
  request: { title?: string; threadId?: string; turnId?: string; callId?: string };
  undoOf: string[];
  autoAllowed: boolean;
  auto: boolean;
  reviewed: boolean;
}

export function isChangeRecord(value: unknown): value is ChangeRecord {
  if (value === null || typeof value !== "object") return false;
  const record = value as Record<string, unknown>;
  return typeof record.id === "string" && typeof record.status === "string" && typeof record.previewHash === "string";
}

export const STATUS_WORDS: Readonly<Record<ChangeStatus, string>> = {
  proposed: "Waiting for your tap",
  applied: "Applied",
  rejected: "Turned down",
  stale: "Needs a new look",
  undone: "Undone",
  failed: "Failed",
};

export function canDecide(change: ChangeRecord): boolean {
  return change.status === "proposed" || change.status === "stale";
}

/** An applied change that is not itself an undo can be undone. */
export function canUndo(change: ChangeRecord): boolean {
  return change.status === "applied" && change.undoOf.length === 0;
}

export function changeTitle(change: ChangeRecord): string {
  return change.request.title?.trim() || change.preview.title?.trim() || "Change";
}

/** What the card warns about before the person decides. */
export function changeNotes(change: ChangeRecord): string[] {
  const { warnings = [], intentMismatches = [], duplicates = [] } = change.preview;
  return [...intentMismatches, ...duplicates, ...warnings];
}
