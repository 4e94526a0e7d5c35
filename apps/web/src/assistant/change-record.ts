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

/** A file the change makes, as its preview counted it. */
export interface FilePreview {
  step: number;
  title: string;
  rowCount: number;
  total: { value_minor: number; display: string };
  hasWarnings: boolean;
}

/** Where a proposed value came from, and whether that source is the person's own books. */
export interface ValueSource {
  path: string;
  source: string;
  trusted: boolean;
}

/** How far a change reaches, lowest first. */
export type ActionClass = "Look" | "Draft" | "Post" | "Setup" | "MoneyOut" | "Send" | "Critical" | "Irreversible";

export const CLASS_WORDS: Readonly<Record<ActionClass, string>> = {
  Look: "Only looks",
  Draft: "Drafts",
  Post: "Records in the books",
  Setup: "Changes set-up",
  MoneyOut: "Pays money out",
  Send: "Goes outside the books",
  Critical: "Critical",
  Irreversible: "Can't be undone",
};

export interface ChangePreview {
  title?: string;
  summary?: string;
  class?: ActionClass;
  amount?: number | null;
  interpretation?: string[];
  lines?: PreviewLine[];
  effects?: PreviewEffect[];
  filePreviews?: FilePreview[];
  warnings?: string[];
  intentMismatches?: string[];
  duplicates?: string[];
  irreversible?: string[];
  tainted?: boolean;
  taintSources?: string[];
  valueSources?: ValueSource[];
  unreviewed?: string[];
  approvalRequired?: boolean;
  reversible?: boolean;
}

export interface DocumentReceipt {
  id: string;
  kind: string;
  handle: string;
  status: string;
  total: number;
  balanceAfter: number | null;
}

export interface CreatedRecord {
  table: string;
  id: string;
  step: number;
}

/** What an applied change did, as its receipt tells it. */
export interface ChangeReceipt {
  created: CreatedRecord[];
  documents: DocumentReceipt[];
  entryIds: string[];
  balancesAfter: { accountId: string; amount: number; asAt: string }[];
}

/** A state the change started that goes on after it, such as a document's signing with KRA. */
export interface AfterEffect {
  documentId: string;
  kind: string;
  state: string;
}

export interface ChangeRecord {
  id: string;
  status: ChangeStatus;
  previewHash: string;
  preview: ChangePreview;
  request: { title?: string; threadId?: string; turnId?: string; callId?: string; operations?: Record<string, unknown>[]; typedMessages?: string[] };
  undoOf: string[];
  autoAllowed: boolean;
  auto: boolean;
  reviewed: boolean;
  receipt?: ChangeReceipt | null;
  afterEffects?: AfterEffect[];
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

// The proposals a person may take over as a draft of their own, by operation.
const EDITABLE_OPERATIONS: ReadonlySet<unknown> = new Set(["invoice.create", "quote.create"]);

/** A proposed change of one new invoice or quote, which the person may edit as a draft instead. */
export function editableOperation(change: ChangeRecord): Record<string, unknown> | null {
  const operations = change.request.operations ?? [];
  if (!canDecide(change) || operations.length !== 1) return null;
  const [operation] = operations;
  return operation && EDITABLE_OPERATIONS.has(operation.op) ? operation : null;
}

/** The values the preview marks as coming from outside the books. */
export function untrustedValues(change: ChangeRecord): ValueSource[] {
  return (change.preview.valueSources ?? []).filter((source) => !source.trusted);
}
