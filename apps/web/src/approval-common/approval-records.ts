// The approval records the engine answers (a document's state, a policy, one decision)
// and the words the screens show for them.

export type ApprovalStatus = "draft" | "pending_approval" | "approved" | "rejected" | "withdrawn";

export type ApprovalStepKind = "role" | "person" | "manager" | "hr_group";

export interface ApprovalStep {
  kind: ApprovalStepKind;
  /** The role name or the member id; absent for the manager and HR. */
  id?: string;
}

export interface ApprovalPolicy {
  id: string;
  docKind: string;
  minAmount: number;
  branchId?: string | null;
  steps: ApprovalStep[];
  allowSelf: boolean;
  active: boolean;
}

export interface ApprovalState {
  warnings: string[];
  docKind: string;
  docId: string;
  /** Null where the document's figure is of a class the reader may not read (an exit's dues without pay rights). */
  amount: number | null;
  branchId: string | null;
  submissionId: string | null;
  status: ApprovalStatus;
  /** Steps approved so far. */
  step: number;
  policy: ApprovalPolicy | null;
  requesterId: string;
  note: string | null;
  label: string | null;
  routingNote: string | null;
  autoApproved: boolean;
}

export interface ApprovalRecord {
  id: string;
  submissionId: string;
  docKind: string;
  docId: string;
  step: number;
  status: "approved" | "rejected";
  actorId: string;
  actorName: string;
  at: string;
  note: string | null;
  /** A decision whose sync claim was lost no longer counts. */
  standing: "pending" | "won" | "lost";
}

export const STATUS_WORDS: Readonly<Record<ApprovalStatus, { label: string; variant: "secondary" | "warning" | "success" | "destructive" | "outline" }>> = {
  draft: { label: "Not sent", variant: "outline" },
  pending_approval: { label: "Waiting for approval", variant: "warning" },
  approved: { label: "Approved", variant: "success" },
  rejected: { label: "Rejected", variant: "destructive" },
  withdrawn: { label: "Withdrawn", variant: "secondary" },
};

/** Where a document stands, with how far a waiting one has come. */
export function statusLine(state: Pick<ApprovalState, "status" | "step" | "policy">): string {
  const words = STATUS_WORDS[state.status]?.label ?? state.status;
  const steps = state.policy?.steps.length ?? 0;
  if (state.status !== "pending_approval" || steps < 2) return words;
  return `${words} · step ${Math.min(state.step + 1, steps)} of ${steps}`;
}

/** One document waiting for the member's decision, as `approvalInboxRows` answers. */
export interface InboxRow {
  docKind: string;
  docId: string;
  title: string;
  counterparty: string | null;
  /** Null where the document's figure is of a class the reader may not read (an exit's dues without pay rights). */
  amount: number | null;
  branchId: string | null;
  requesterName: string | null;
  waitingSince: string;
  step: number;
  steps: number;
  /** Why approving needs a note from this member (their own request, a second step), when it does. */
  noteNeeded?: string | null;
}
