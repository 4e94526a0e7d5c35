// The health-and-safety records as the engine replies with them.
export type IncidentKind = "injury" | "near_miss" | "illness" | "property_damage" | "dangerous_occurrence" | "other";
export type Severity = "none" | "first_aid" | "lost_time" | "serious" | "fatal";
export type IncidentStatus = "reported" | "investigating" | "closed";
export type ActionSource = "incident" | "inspection" | "meeting" | "other";
export type ActionStatus = "open" | "done" | "cancelled";
export type Every = "week" | "month" | "quarter" | "year";
export type CommitteeRole = "chair" | "secretary" | "member";
export type Represents = "management" | "workers";

export interface Warning {
  code: string;
  text: string;
  law: string;
  overridable: boolean;
}

export interface SafetyIncidentInput {
  id: string | null;
  occurredOn: string;
  occurredTime: string | null;
  location: string;
  kind: IncidentKind;
  severity: Severity;
  description: string;
  employeeId: string | null;
  personName: string | null;
  injury: string;
  treatment: string;
  daysLost: number;
  witnesses: string;
  authorityNotifiedOn: string | null;
  insurerNotifiedOn: string | null;
}

export interface SafetyActionInput {
  id: string | null;
  sourceKind: ActionSource;
  sourceId: string | null;
  title: string;
  ownerEmployeeId: string | null;
  dueOn: string;
  note: string;
}

export interface SafetyAction {
  id: string;
  input: SafetyActionInput;
  status: ActionStatus;
  ownerName: string | null;
  doneOn: string | null;
  overdue: boolean;
}

export interface SafetyIncident {
  id: string;
  input: SafetyIncidentInput;
  status: IncidentStatus;
  reportedOn: string;
  reportedBy: string;
  healthHidden: boolean;
  person: string | null;
  rootCause: string;
  findings: string;
  investigator: string;
  closedOn: string | null;
  openActions: number;
  actions: SafetyAction[];
  warnings: Warning[];
}

export interface MyIncident {
  id: string;
  occurredOn: string;
  kind: IncidentKind;
  location: string;
  description: string;
  status: IncidentStatus;
  reportedOn: string;
}

export interface SafetyMember {
  id: string;
  input: { id: string | null; employeeId: string; role: CommitteeRole; represents: Represents; fromOn: string; untilOn: string | null };
  name: string;
  current: boolean;
}

export interface SafetyMeeting {
  id: string;
  input: { id: string | null; heldOn: string; attendeeIds: string[]; agenda: string; minutes: string };
  openActions: number;
}

export interface SafetyCommittee {
  members: SafetyMember[];
  meetings: SafetyMeeting[];
  headcount: number;
  requiredFrom: number | null;
  nextMeetingDue: string | null;
  warnings: Warning[];
}

export interface InspectionTemplate {
  id: string;
  input: { id: string | null; name: string; area: string; items: string[]; every: Every; startsOn: string; archived: boolean };
  lastDoneOn: string | null;
  nextDueOn: string;
  due: boolean;
}

export interface InspectionResult {
  item: string;
  ok: boolean;
  note: string;
}

export interface Inspection {
  id: string;
  input: { templateId: string; doneOn: string; inspector: string; results: InspectionResult[]; findings: string };
  templateName: string;
  issues: number;
  openActions: number;
}

export interface SafetyInspections {
  templates: InspectionTemplate[];
  recent: Inspection[];
}

export interface SafetyOverview {
  openIncidents: number;
  noticesDue: number;
  openActions: number;
  overdueActions: number;
  inspectionsDue: number;
  nextMeetingDue: string | null;
  committeeNeeded: boolean;
}
