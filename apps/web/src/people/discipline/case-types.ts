// An HR case as the engine hands it back: the case's own fields and its trail of steps,
// oldest first. Steps carry no id, author or time of their own.
export type CaseKind = "discipline" | "grievance" | "note";
export type CaseStatus = "open" | "hearing" | "decided" | "appealed" | "closed";
export type CaseOutcome = "no_action" | "verbal_warning" | "written_warning" | "final_warning" | "suspension" | "dismissal";
export type AppealResult = "upheld" | "varied" | "overturned";
export type StepKind = "allegation" | "show_cause" | "response" | "hearing" | "decision" | "appeal" | "appeal_decision" | "letter" | "note" | "witness_statement";

export interface HrCaseInput {
  employeeId: string;
  kind: CaseKind;
  category: string;
  openedOn: string;
}

export interface HrCaseStep {
  caseId: string;
  kind: StepKind;
  onDate: string;
  data: unknown;
  attachmentId: string | null;
  employeeVisible: boolean;
}

export interface HrCase {
  id: string;
  input: HrCaseInput;
  status: CaseStatus;
  outcome: CaseOutcome | null;
  warningExpiresOn: string | null;
  steps: HrCaseStep[];
}
