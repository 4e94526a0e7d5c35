// The rules the health-and-safety screens follow before asking the engine: the drafts of
// their forms and the checks the engine would refuse in its own words, what stops an
// incident from closing, and what an employee's own report becomes.
import type { ActionSource, CommitteeRole, Every, IncidentKind, InspectionTemplate, Represents, SafetyAction, SafetyIncident, SafetyMeeting, SafetyMember, Severity } from "./safety-types";
import { SAFETY_WORDS as W } from "./safety-words";

type Errors = Record<string, string>;
const TIME = /^([01]\d|2[0-3]):[0-5]\d$/;

export const validTime = (text: string) => TIME.test(text);

export interface IncidentDraft {
  occurredOn: string;
  occurredTime: string;
  location: string;
  kind: IncidentKind;
  severity: Severity;
  description: string;
  employeeId: string;
  personName: string;
  injury: string;
  treatment: string;
  daysLost: string;
  witnesses: string;
  authorityNotifiedOn: string;
  insurerNotifiedOn: string;
}

export function incidentDraft(incident: SafetyIncident | undefined, today: string): IncidentDraft {
  const input = incident?.input;
  return {
    occurredOn: input?.occurredOn ?? today,
    occurredTime: input?.occurredTime ?? "",
    location: input?.location ?? "",
    kind: input?.kind ?? "injury",
    severity: input?.severity ?? "first_aid",
    description: input?.description ?? "",
    employeeId: input?.employeeId ?? "",
    personName: input?.personName ?? "",
    injury: input?.injury ?? "",
    treatment: input?.treatment ?? "",
    daysLost: String(input?.daysLost ?? 0),
    witnesses: input?.witnesses ?? "",
    authorityNotifiedOn: input?.authorityNotifiedOn ?? "",
    insurerNotifiedOn: input?.insurerNotifiedOn ?? "",
  };
}

export function checkIncident(draft: IncidentDraft, today: string): Errors {
  const errors: Errors = {};
  if (!draft.location.trim()) errors.location = W.sayWhere;
  if (!draft.description.trim()) errors.description = W.describe;
  if (draft.occurredTime && !validTime(draft.occurredTime)) errors.occurredTime = W.timeFormat;
  if (!/^\d+$/.test(draft.daysLost.trim()) || Number(draft.daysLost) > 366) errors.daysLost = W.daysLostMost;
  if (draft.occurredOn > today) errors.occurredOn = W.happened;
  for (const key of ["authorityNotifiedOn", "insurerNotifiedOn"] as const) if (draft[key] && draft[key] < draft.occurredOn) errors[key] = W.noticeAfter;
  return errors;
}

export const incidentInput = (draft: IncidentDraft, id: string | null) => ({
  id,
  occurredOn: draft.occurredOn,
  occurredTime: draft.occurredTime || null,
  location: draft.location.trim(),
  kind: draft.kind,
  severity: draft.severity,
  description: draft.description.trim(),
  employeeId: draft.employeeId || null,
  personName: draft.employeeId ? null : draft.personName.trim() || null,
  injury: draft.injury.trim(),
  treatment: draft.treatment.trim(),
  daysLost: Number(draft.daysLost.trim() || 0),
  witnesses: draft.witnesses.trim(),
  authorityNotifiedOn: draft.authorityNotifiedOn || null,
  insurerNotifiedOn: draft.insurerNotifiedOn || null,
});

/** Why the incident cannot close yet, in the engine's words; null when it can (or is closed). */
export function closeBlocker(incident: Pick<SafetyIncident, "status" | "findings" | "openActions">): string | null {
  if (incident.status === "closed") return null;
  if (!incident.findings.trim()) return W.needFindings;
  return incident.openActions > 0 ? W.needActionsDone : null;
}

export interface MyIncidentDraft {
  occurredOn: string;
  occurredTime: string;
  location: string;
  kind: IncidentKind;
  description: string;
  injured: boolean;
  injury: string;
  witnesses: string;
}

export const myIncidentDraft = (today: string): MyIncidentDraft => ({ occurredOn: today, occurredTime: "", location: "", kind: "near_miss", description: "", injured: false, injury: "", witnesses: "" });

export function checkMyIncident(draft: MyIncidentDraft, today: string): Errors {
  const errors: Errors = {};
  if (!draft.location.trim()) errors.location = W.sayWhere;
  if (!draft.description.trim()) errors.description = W.describe;
  if (draft.occurredTime && !validTime(draft.occurredTime)) errors.occurredTime = W.timeFormat;
  if (draft.occurredOn > today) errors.occurredOn = W.happened;
  return errors;
}

/** The report as sent: how one was hurt travels only when they say they were. */
export const myIncidentInput = (draft: MyIncidentDraft) => ({
  occurredOn: draft.occurredOn,
  occurredTime: draft.occurredTime || null,
  location: draft.location.trim(),
  kind: draft.kind,
  description: draft.description.trim(),
  injured: draft.injured,
  injury: draft.injured ? draft.injury.trim() : "",
  witnesses: draft.witnesses.trim(),
});

export interface ActionDraft {
  title: string;
  ownerEmployeeId: string;
  dueOn: string;
  note: string;
}

export const actionDraft = (action: SafetyAction | undefined, today: string): ActionDraft => ({
  title: action?.input.title ?? "",
  ownerEmployeeId: action?.input.ownerEmployeeId ?? "",
  dueOn: action?.input.dueOn ?? today,
  note: action?.input.note ?? "",
});

export const checkAction = (draft: ActionDraft): Errors => (draft.title.trim() ? {} : { title: W.sayWhat });

export const actionInput = (draft: ActionDraft, source: { kind: ActionSource; id: string | null }, id: string | null) => ({
  id,
  sourceKind: source.kind,
  sourceId: source.kind === "other" ? null : source.id,
  title: draft.title.trim(),
  ownerEmployeeId: draft.ownerEmployeeId || null,
  dueOn: draft.dueOn,
  note: draft.note.trim(),
});

export interface MemberDraft {
  employeeId: string;
  role: CommitteeRole;
  represents: Represents;
  fromOn: string;
  untilOn: string;
}

export const memberDraft = (member: SafetyMember | undefined, today: string): MemberDraft => ({
  employeeId: member?.input.employeeId ?? "",
  role: member?.input.role ?? "member",
  represents: member?.input.represents ?? "workers",
  fromOn: member?.input.fromOn ?? today,
  untilOn: member?.input.untilOn ?? "",
});

export function checkMember(draft: MemberDraft): Errors {
  const errors: Errors = {};
  if (!draft.employeeId) errors.employeeId = W.chooseEmployee;
  if (draft.untilOn && draft.untilOn < draft.fromOn) errors.untilOn = W.untilAfter;
  return errors;
}

export const memberInput = (draft: MemberDraft, id: string | null) => ({ id, employeeId: draft.employeeId, role: draft.role, represents: draft.represents, fromOn: draft.fromOn, untilOn: draft.untilOn || null });

export interface MeetingDraft {
  heldOn: string;
  attendeeIds: string[];
  agenda: string;
  minutes: string;
}

export const meetingDraft = (meeting: SafetyMeeting | undefined, today: string): MeetingDraft => ({
  heldOn: meeting?.input.heldOn ?? today,
  attendeeIds: meeting?.input.attendeeIds ?? [],
  agenda: meeting?.input.agenda ?? "",
  minutes: meeting?.input.minutes ?? "",
});

export function checkMeeting(draft: MeetingDraft, today: string): Errors {
  const errors: Errors = {};
  if (draft.heldOn > today) errors.heldOn = W.heldAhead;
  if (draft.attendeeIds.length === 0 || draft.attendeeIds.length > 100) errors.attendeeIds = W.markAttended;
  return errors;
}

export const meetingInput = (draft: MeetingDraft, id: string | null) => ({ id, heldOn: draft.heldOn, attendeeIds: draft.attendeeIds, agenda: draft.agenda.trim(), minutes: draft.minutes.trim() });

export interface TemplateDraft {
  name: string;
  area: string;
  items: string;
  every: Every;
  startsOn: string;
  archived: boolean;
}

export const templateDraft = (template: InspectionTemplate | undefined, today: string): TemplateDraft => ({
  name: template?.input.name ?? "",
  area: template?.input.area ?? "",
  items: template?.input.items.join("\n") ?? "",
  every: template?.input.every ?? "month",
  startsOn: template?.input.startsOn ?? today,
  archived: template?.input.archived ?? false,
});

/** The checks written one a line, trimmed, blank lines left out. */
export const templateItems = (text: string) =>
  text
    .split("\n")
    .map((line) => line.trim())
    .filter(Boolean);

export function checkTemplate(draft: TemplateDraft): Errors {
  const errors: Errors = {};
  if (!draft.name.trim()) errors.name = W.nameChecklist;
  const items = templateItems(draft.items);
  if (items.length === 0 || items.length > 100) errors.items = W.listItems;
  else if (new Set(items).size !== items.length) errors.items = W.itemOnce;
  return errors;
}

export const templateInput = (draft: TemplateDraft, id: string | null) => ({ id, name: draft.name.trim(), area: draft.area.trim(), items: templateItems(draft.items), every: draft.every, startsOn: draft.startsOn, archived: draft.archived });

export interface InspectionDraft {
  doneOn: string;
  inspector: string;
  results: { item: string; ok: boolean; note: string }[];
  findings: string;
}

export const inspectionDraft = (template: InspectionTemplate, today: string): InspectionDraft => ({
  doneOn: today,
  inspector: "",
  results: template.input.items.map((item) => ({ item, ok: true, note: "" })),
  findings: "",
});

export function checkInspection(draft: InspectionDraft, today: string): Errors {
  const errors: Errors = {};
  if (draft.doneOn > today) errors.doneOn = W.doneAhead;
  if (!draft.inspector.trim()) errors.inspector = W.nameInspector;
  draft.results.forEach((result, at) => {
    if (!result.ok && !result.note.trim()) errors[`results.${at}`] = W.failNote;
  });
  return errors;
}

export const inspectionInput = (draft: InspectionDraft, templateId: string) => ({
  templateId,
  doneOn: draft.doneOn,
  inspector: draft.inspector.trim(),
  results: draft.results.map((result) => ({ item: result.item, ok: result.ok, note: result.note.trim() })),
  findings: draft.findings.trim(),
});
