// The rules of one list's screen: its columns, how numeric columns sort, a record's
// name, and which actions a record offers now.
import { fromStates, type Field, type Manifest, type RecordType, type Transition } from "@/ext-common/manifest";
import type { XrRecord } from "@/ext-common/summary";
import { fieldLabel, humanizeKey } from "@/ext-common/words";

export const PAGE_STEP = 50;
export const PAGE_MAX = 100;

export type Column = { id: "number"; label: "Number" } | { id: "state"; label: "Stage" } | { id: string; label: string; field: Field };

const NUMERIC: ReadonlySet<string> = new Set(["number", "quantity", "money"]);

function identity(field: Field): boolean {
  return field.class === "identity";
}

/** Fields a list shows unasked: none a task writes, none on the way out, no secrets, no long ones. */
function shownInLists(field: Field): boolean {
  return !field.system && !field.deprecated && !identity(field) && field.type !== "lines" && field.type !== "longtext";
}

const fieldColumn = (field: Field): Column => ({ id: field.key, label: fieldLabel(field), field });
const NUMBER: Column = { id: "number", label: "Number" };
const STATE: Column = { id: "state", label: "Stage" };

export function listColumns(manifest: Manifest, type: RecordType): Column[] {
  const views = (manifest.views ?? []).filter((view) => view.record === type.type);
  const view = views.find((each) => each.kind === "list") ?? views[0];
  if (view) {
    return view.columns.flatMap((key): Column[] => {
      if (key === "number") return [NUMBER];
      if (key === "state") return [STATE];
      const field = type.fields.find((each) => each.key === key);
      return field && !identity(field) ? [fieldColumn(field)] : [];
    });
  }
  const columns: Column[] = type.numbering !== undefined ? [NUMBER] : [];
  const shown = type.fields.filter(shownInLists);
  const display = shown.find((field) => field.key === type.display);
  if (display) columns.push(fieldColumn(display));
  const room = display ? 3 : 4;
  columns.push(...shown.filter((field) => field !== display).slice(0, room).map(fieldColumn));
  if (type.states) columns.push(STATE);
  return columns;
}

export function isNumericField(field: Field | undefined): boolean {
  return field !== undefined && NUMERIC.has(field.type);
}

/**
 * A text that sorts numbers as numbers: the integer part padded to 20 digits and the
 * fraction to 3, a negative value's digits complemented so it sorts before positive ones.
 */
export function numericSortKey(value: unknown): string {
  const raw = typeof value === "number" ? String(value) : typeof value === "string" ? value.replace(/,/g, "") : "";
  const match = /^(-?)(\d*)(?:\.(\d*))?$/.exec(raw.trim());
  if (!match || (match[2] === "" && !match[3])) return "";
  const digits = match[2]!.padStart(20, "0").slice(-20) + (match[3] ?? "").padEnd(3, "0").slice(0, 3);
  if (match[1] !== "-" || /^0+$/.test(digits)) return `1${digits}`;
  return `0${[...digits].map((digit) => String(9 - Number(digit))).join("")}`;
}

/** A record's name: its number, its display field's text, its number, or the list's word for one. */
export function recordName(type: RecordType, record: XrRecord): string {
  if (type.display === "number" && record.number) return record.number;
  const shown = record.fields[type.display];
  if (typeof shown === "string" && shown.trim() !== "") return shown;
  return record.number ?? type.label.one;
}

export const stageName = (state: string): string => humanizeKey(state);

export type Holds = (permission: string) => boolean;

/** The steps a person may take from the record's state now, each with the permission it asks. */
export function transitionsNow(type: RecordType, record: XrRecord, holds: Holds): Transition[] {
  if (record.discarded || !type.states) return [];
  const state = record.state ?? "";
  return type.states.transitions.filter(
    (transition) => transition.by === undefined && fromStates(transition).includes(state) && holds(transition.perm || type.permissions.edit),
  );
}

export function editable(type: RecordType, record: XrRecord, holds: Holds): boolean {
  if (record.discarded || !holds(type.permissions.edit)) return false;
  return !type.states || (type.states.editableIn ?? []).includes(record.state ?? "");
}

export interface RecordActions {
  moves: Transition[];
  edit: boolean;
  /** The list's own discard step when it has one, else plain discarding. */
  discard: { step: Transition | null } | null;
}

export function recordActions(type: RecordType, record: XrRecord, holds: Holds): RecordActions {
  const now = transitionsNow(type, record, holds);
  const step = now.find((transition) => transition.action === "discard") ?? null;
  const hasDiscardStep = type.states?.transitions.some((transition) => transition.action === "discard") ?? false;
  const canEdit = editable(type, record, holds);
  const plain = !record.discarded && !hasDiscardStep && canEdit;
  return {
    moves: now.filter((transition) => transition !== step),
    edit: canEdit,
    discard: step ? { step } : plain ? { step: null } : null,
  };
}
