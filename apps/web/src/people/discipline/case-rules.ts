// What the case screens decide before they ask the engine: which steps can be added to a
// case as it stands, what a step's form sends, what a decision sends, and how the
// employee's visible steps group into letters.
import type { AppealResult, CaseOutcome, CaseStatus, HrCase, HrCaseStep, StepKind } from "./case-types";

export const STATUS_FILTERS = ["all", "open", "hearing", "decided", "appealed", "closed"] as const;
export type StatusFilter = (typeof STATUS_FILTERS)[number];

export const OUTCOMES: readonly CaseOutcome[] = ["no_action", "verbal_warning", "written_warning", "final_warning", "suspension", "dismissal"];
export const APPEAL_RESULTS: readonly AppealResult[] = ["upheld", "varied", "overturned"];

// The steps HR writes by hand; decisions are written by Decide.
const ORDINARY: readonly StepKind[] = ["allegation", "show_cause", "response", "hearing", "letter", "witness_statement", "note"];

/** The kinds of step the case takes now: none once closed, an appeal only after a decision never appealed. */
export function stepKindsFor(hrCase: HrCase): StepKind[] {
  if (hrCase.status === "closed") return [];
  const appealable = hrCase.status === "decided" && !hrCase.steps.some((step) => step.kind === "appeal");
  return appealable ? [...ORDINARY.slice(0, 4), "appeal", ...ORDINARY.slice(4)] : [...ORDINARY];
}

export const isClosed = (status: CaseStatus) => status === "closed";

/** Notes and witness statements never reach the employee, whatever the step says. */
export const neverShownToEmployee = (kind: StepKind) => kind === "note" || kind === "witness_statement";

/** A warning is the outcome that lapses on a day. */
export const isWarning = (outcome: CaseOutcome | "" | null) => outcome === "verbal_warning" || outcome === "written_warning" || outcome === "final_warning";

export interface StepForm {
  kind: StepKind;
  onDate: string;
  title: string;
  text: string;
  employeeVisible: boolean;
}

/** The step the form adds: its texts as the letter reads them, hidden from the employee where it never shows, with the file stored for it. */
export function stepInput(caseId: string, form: StepForm, attachmentId: string | null = null): HrCaseStep {
  const title = form.title.trim();
  const data = title ? { title, text: form.text } : { text: form.text };
  return { caseId, kind: form.kind, onDate: form.onDate, data, attachmentId, employeeVisible: form.employeeVisible && !neverShownToEmployee(form.kind) };
}

/** A decision: the expiry goes only with a warning. */
export function decisionInput(caseId: string, outcome: CaseOutcome, note: string, expiresOn: string) {
  return { id: caseId, outcome, note, ...(isWarning(outcome) && expiresOn ? { warningExpiresOn: expiresOn } : {}) };
}

/** An appeal decision: only a varied one carries a new outcome and its expiry. */
export function appealDecisionInput(caseId: string, result: AppealResult, note: string, outcome: CaseOutcome | "", expiresOn: string) {
  if (result !== "varied") return { id: caseId, result, note };
  return { id: caseId, result, note, ...(outcome ? { outcome } : {}), ...(isWarning(outcome) && expiresOn ? { warningExpiresOn: expiresOn } : {}) };
}

const TEXT_KEYS = ["title", "text", "body", "note"] as const;

/** The texts of a step worth showing in the trail, with its outcome and reasons told apart. */
export function stepTexts(data: unknown): { texts: string[]; outcome: CaseOutcome | null; reasons: string | null } {
  const record = data && typeof data === "object" && !Array.isArray(data) ? (data as Record<string, unknown>) : {};
  const text = (key: string) => (typeof record[key] === "string" && (record[key] as string).trim() ? (record[key] as string) : null);
  return {
    texts: TEXT_KEYS.map(text).filter((value): value is string => value !== null),
    outcome: (text("outcome") as CaseOutcome | null) ?? null,
    reasons: text("reasons"),
  };
}

/** The employee's visible steps as letters: one per case, in the order the cases first show. */
export function lettersOf(steps: readonly HrCaseStep[]): { caseId: string; steps: HrCaseStep[] }[] {
  const byCase = new Map<string, HrCaseStep[]>();
  for (const step of steps) byCase.set(step.caseId, [...(byCase.get(step.caseId) ?? []), step]);
  return [...byCase].map(([caseId, caseSteps]) => ({ caseId, steps: caseSteps }));
}
