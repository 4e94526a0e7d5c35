// The installed manifest of an extension as the screens read it (`extManifest`), and the
// questions they ask of it: which list a type name names, a transition's source states,
// which fields show in forms and in lists.
export type FieldType =
  | "text"
  | "longtext"
  | "number"
  | "quantity"
  | "money"
  | "date"
  | "boolean"
  | "choice"
  | "link"
  | "attachment"
  | "lines";

export type TextPattern = "phone_ke" | "kra_pin" | "email" | "plate_ke";

export interface ChoiceOption {
  value: string;
  label: string;
}

export interface Field {
  key: string;
  type: FieldType;
  label?: string;
  required?: boolean;
  unique?: boolean;
  index?: boolean;
  system?: boolean;
  deprecated?: boolean;
  class?: string;
  max?: number;
  pattern?: TextPattern;
  scale?: number;
  to?: string;
  options?: ChoiceOption[];
  fields?: Field[];
}

export interface Transition {
  /** One state name or several, as the manifest wrote it. */
  from: string | string[];
  action: string;
  to: string;
  perm?: string;
  by?: "approvals" | "workflow";
  note?: boolean;
}

export interface States {
  initial: string;
  list: string[];
  terminal?: string[];
  transitions: Transition[];
  editableIn?: string[];
}

export interface RecordType {
  type: string;
  label: { one: string; many: string };
  numbering?: unknown;
  permissions: { view: string; edit: string };
  fields: Field[];
  states?: States;
  display: string;
}

export interface FormDef {
  record: string;
  groups: { label?: string; fields: string[] }[];
}

export interface ViewDef {
  id: string;
  record: string;
  kind: "list" | "board";
  columns: string[];
}

export interface SlotDef {
  id: string;
  kind: string;
  label?: string;
  required?: boolean;
}

export type ParamType = "money" | "quantity" | "percent" | "count" | "duration" | "choice" | "boolean" | "taxClass" | "priceBasis";

export interface ParamDef {
  id: string;
  type: ParamType;
  label?: string;
  default?: unknown;
  options?: ChoiceOption[];
}

export interface ReportDef {
  id: string;
  label: string;
  record: string;
}

export interface Manifest {
  id: string;
  version: string;
  name: string;
  summary: string;
  place: string;
  permissions?: { id: string; label: string }[];
  roleDefaults?: Record<string, string[]>;
  records: RecordType[];
  forms?: FormDef[];
  views?: ViewDef[];
  slots?: SlotDef[];
  params?: ParamDef[];
  reports?: ReportDef[];
  workflows?: { id: string; label?: string }[];
  /** The record types people may export, each by its date field (none: when it was made). */
  exports?: ExportDef[];
}

export interface ExportDef {
  record: string;
  dateField?: string | null;
}

/** The extension a record type belongs to: its name up to the last dot. */
export function extOfType(type: string): string {
  const dot = type.lastIndexOf(".");
  return dot > 0 ? type.slice(0, dot) : "";
}

export function findType(manifest: Manifest, type: string): RecordType | undefined {
  return manifest.records.find((record) => record.type === type);
}

export function fromStates(transition: Transition): string[] {
  return Array.isArray(transition.from) ? transition.from : [transition.from];
}

/** Fields a person fills in: neither written only by tasks nor on their way out. */
export function shownInForms(field: Field): boolean {
  return !field.system && !field.deprecated;
}

export interface FieldGroup {
  label?: string;
  fields: Field[];
}

/**
 * The form's groups with their fields shown in forms, then one group of the fields no
 * group named; without a form of the type, one group of them all.
 */
export function formGroups(manifest: Manifest, type: RecordType): FieldGroup[] {
  const shown = type.fields.filter(shownInForms);
  const form = manifest.forms?.find((each) => each.record === type.type);
  if (!form) return shown.length ? [{ fields: shown }] : [];
  const placed = new Set<string>();
  const groups: FieldGroup[] = [];
  for (const group of form.groups) {
    const fields = group.fields.flatMap((key) => {
      const field = shown.find((each) => each.key === key);
      if (!field || placed.has(key)) return [];
      placed.add(key);
      return [field];
    });
    groups.push({ label: group.label, fields });
  }
  const rest = shown.filter((field) => !placed.has(field.key));
  if (rest.length) groups.push({ fields: rest });
  return groups;
}
