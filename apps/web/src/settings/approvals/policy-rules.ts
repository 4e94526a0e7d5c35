// The approval rules as the settings page edits them: the document kinds a rule can
// cover (with the feature each needs), the kinds of step, and the draft a dialog holds
// turned into the engine's policy input and back. Which rule applies and who may
// approve stay the engine's.
import type { ApprovalPolicy, ApprovalStep, ApprovalStepKind } from "@/approval-common/approval-records";

export interface DocKind {
  id: string;
  label: string;
  /** The feature that must be on for documents of the kind to exist; none for journals. */
  module?: string;
  group: "Money" | "People";
}

// The extension kinds carry a fixed rule of their own and cannot be given one here.
export const DOC_KINDS: readonly DocKind[] = [
  { id: "bill", label: "Bills", module: "purchases", group: "Money" },
  { id: "purchase_order", label: "Purchase orders", module: "purchase_orders", group: "Money" },
  { id: "payment_run", label: "Payment runs", module: "payment_runs", group: "Money" },
  { id: "payroll_run", label: "Payroll runs", module: "payroll", group: "Money" },
  { id: "journal", label: "Journals", group: "Money" },
  { id: "credit_note", label: "Credit notes", module: "sales", group: "Money" },
  { id: "stock_adjustment", label: "Stock adjustments", module: "stock", group: "Money" },
  { id: "request", label: "Requests", module: "requests", group: "Money" },
  { id: "leave_request", label: "Leave requests", module: "leave", group: "People" },
  { id: "overtime", label: "Overtime claims", module: "attendance", group: "People" },
  { id: "shift_swap", label: "Shift swaps", module: "attendance", group: "People" },
  { id: "employee_change", label: "Employee changes", module: "hr", group: "People" },
  { id: "exit", label: "Exits", module: "hr", group: "People" },
  { id: "job_opening", label: "Job openings", module: "recruitment", group: "People" },
];

export function docKindLabel(id: string): string {
  return DOC_KINDS.find((kind) => kind.id === id)?.label ?? id;
}

export const STEP_KINDS: readonly { value: ApprovalStepKind; label: string }[] = [
  { value: "role", label: "Anyone with a role" },
  { value: "person", label: "One person" },
  { value: "manager", label: "The requester's manager" },
  { value: "hr_group", label: "HR" },
];

export const MAX_STEPS = 3;

/** The device's own user: on a device book, the only person there is. */
export const DEVICE_OWNER = "device-owner";

export interface StepDraft {
  kind: ApprovalStepKind;
  /** The role name or member id, for role and person steps. */
  who: string;
}

export interface PolicyDraft {
  id?: string;
  docKind: string;
  /** The minimum as typed. */
  over: string;
  branchId: string | null;
  steps: StepDraft[];
  allowSelf: boolean;
  active: boolean;
}

export function newDraft(docKind: string, allowSelf: boolean): PolicyDraft {
  return { docKind, over: "", branchId: null, steps: [{ kind: "role", who: "Owner" }], allowSelf, active: true };
}

export function draftOf(policy: ApprovalPolicy, formatMinimum: (minor: number) => string): PolicyDraft {
  return {
    id: policy.id,
    docKind: policy.docKind,
    over: policy.minAmount === 0 ? "" : formatMinimum(policy.minAmount),
    branchId: policy.branchId ?? null,
    steps: policy.steps.map((step) => ({ kind: step.kind, who: step.id ?? "" })),
    allowSelf: policy.allowSelf,
    active: policy.active,
  };
}

export function stepOf(draft: StepDraft): ApprovalStep {
  return draft.kind === "role" || draft.kind === "person" ? { kind: draft.kind, id: draft.who } : { kind: draft.kind };
}

export interface PolicyInput {
  id?: string;
  docKind: string;
  minAmount: number;
  branchId?: string;
  steps: ApprovalStep[];
  allowSelf: boolean;
  active: boolean;
}

/**
 * The engine's input for a draft, or why it cannot be sent yet: an amount that does
 * not read (an empty one is no minimum) is the one thing the engine cannot word.
 */
export function policyInput(draft: PolicyDraft, readMinimum: (text: string) => number | null | undefined): PolicyInput | { problem: string } {
  const typed = draft.over.trim();
  const minAmount = typed === "" ? 0 : readMinimum(typed);
  if (minAmount == null) return { problem: "Enter the amount as a number, like 50,000." };
  return {
    ...(draft.id ? { id: draft.id } : {}),
    docKind: draft.docKind,
    minAmount,
    ...(draft.branchId ? { branchId: draft.branchId } : {}),
    steps: draft.steps.map(stepOf),
    allowSelf: draft.allowSelf,
    active: draft.active,
  };
}

/** The same input as the whole policy the sentence reader takes; a new rule previews as "preview". */
export function previewPolicy(input: PolicyInput): ApprovalPolicy {
  const { branchId, ...rest } = input;
  return { ...rest, id: input.id ?? "preview", ...(branchId ? { branchId } : {}) };
}

/** The rules in the engine's order, the ones switched on first. */
export function orderPolicies(policies: readonly ApprovalPolicy[]): ApprovalPolicy[] {
  return [...policies].sort((a, b) => Number(b.active) - Number(a.active));
}
