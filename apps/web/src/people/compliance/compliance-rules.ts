// The record form and what the screens work out from the engine's replies: the form's
// values and the record sent back, the field an engine refusal belongs to, and how
// pressing a reminder is.
import type { ComplianceKind, ComplianceRecord, HrReminder } from "./compliance-types";
import { COMPLIANCE_WORDS } from "./compliance-words";

export const MOST_TEXT_BYTES = 256;

export interface RecordForm {
  kind: ComplianceKind;
  provider: string;
  number: string;
  startsOn: string;
  expiresOn: string;
  archived: boolean;
}

export function recordForm(record: ComplianceRecord | null): RecordForm {
  return {
    kind: record?.kind ?? "wiba",
    provider: record?.provider ?? "",
    number: record?.number ?? "",
    startsOn: record?.startsOn ?? "",
    expiresOn: record?.expiresOn ?? "",
    archived: record?.archived ?? false,
  };
}

const orNull = (text: string) => (text.trim() === "" ? null : text.trim());

/** The record to save: blanks are absent, and the attachment the record had stays. */
export function recordOf(form: RecordForm, record: ComplianceRecord | null): ComplianceRecord {
  return {
    id: record?.id ?? null,
    kind: form.kind,
    provider: orNull(form.provider),
    number: orNull(form.number),
    startsOn: orNull(form.startsOn),
    expiresOn: orNull(form.expiresOn),
    attachmentId: record?.attachmentId ?? null,
    archived: form.archived,
  };
}

const bytes = (text: string) => new TextEncoder().encode(text.trim()).length;

/** What the form can tell before asking the engine: the texts' byte limit. */
export function checkRecordForm(form: RecordForm): Partial<Record<keyof RecordForm, string>> {
  const errors: Partial<Record<keyof RecordForm, string>> = {};
  if (bytes(form.provider) > MOST_TEXT_BYTES) errors.provider = COMPLIANCE_WORDS.tooLong;
  if (bytes(form.number) > MOST_TEXT_BYTES) errors.number = COMPLIANCE_WORDS.tooLong;
  return errors;
}

/** The field an engine refusal of a save is about, or none for the form's own. */
export function refusalField(message: string): keyof RecordForm | null {
  if (message.startsWith("Expiry must be")) return "expiresOn";
  if (message.startsWith("Choose a compliance record type")) return "kind";
  return null;
}

export type Pressing = "overdue" | "today" | "soon";

export function pressing(reminder: HrReminder, today: string): Pressing {
  if (reminder.dueOn < today) return "overdue";
  return reminder.dueOn === today ? "today" : "soon";
}

/** Archived records last; the rest keep the engine's order (by kind, then first saved). */
export function recordsInOrder(records: readonly ComplianceRecord[]): ComplianceRecord[] {
  return [...records.filter((record) => !record.archived), ...records.filter((record) => record.archived)];
}

/** The days a record covers, in words. */
export function coverText(record: ComplianceRecord, day: (date: string) => string): string {
  return COMPLIANCE_WORDS.cover(record.startsOn ? day(record.startsOn) : null, record.expiresOn ? day(record.expiresOn) : null);
}
