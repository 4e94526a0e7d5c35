// The engine's checklist records as the screens receive and send them.
export type AssigneeKind = "role" | "person" | "manager" | "employee";

export interface HrAssignee {
  kind: AssigneeKind;
  id?: string;
}

export interface ChecklistItem {
  title: string;
  assignee: HrAssignee;
  dueDays: number;
}

export type ChecklistKind = "onboarding" | "offboarding";

export interface ChecklistTemplate {
  id: string | null;
  kind: ChecklistKind;
  name: string;
  version: number;
  supersedesId: string | null;
  items: ChecklistItem[];
  firstUsedAt: string | null;
  archived: boolean;
}

export type TaskStatus = "open" | "done" | "skipped";

export interface HrTask {
  id: string;
  employeeId: string;
  source: "onboarding" | "offboarding" | "exit";
  sourceId: string | null;
  title: string;
  assignee: HrAssignee;
  dueOn: string | null;
  status: TaskStatus;
  note: string;
  doneBy: string | null;
  doneAt: string | null;
}
