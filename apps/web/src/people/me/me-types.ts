// The employee's own records as the self-service reads answer them: the home summary,
// the team, payslips, letters, change requests and the files the engine makes.
import type { HrPolicy } from "../policies/policy-rules";
import type { DirectoryEmployee } from "../people-types";
import type { LeaveBalance } from "../leave/leave-types";

export interface MyHome {
  profile: DirectoryEmployee;
  leave: LeaveBalance[];
  lastNetPay: number | null;
  nextPayday: string | null;
  pendingRequests: number;
  policiesToRead: HrPolicy[];
  /** The employment has ended: the records still read, nothing may be asked. */
  readOnly: boolean;
}

export interface MyTeamMember {
  employee: DirectoryEmployee;
  balances: LeaveBalance[];
  outToday: boolean;
}

export interface MyPayslip {
  runId: string;
  /** "YYYY-MM" */
  period: string;
  payDate: string;
  netPay: number;
}

export interface HrFile {
  name: string;
  mime: string;
  bytes: number[] | Uint8Array;
}

// A letter is the one record HR's letter requests read.
export type { EmploymentLetter, LetterStatus } from "../letters/letter-types";

export type ProfileChangeStatus = "pending" | "applied" | "rejected" | "withdrawn";

export interface ProfileChangeRequest {
  id: string;
  employeeId: string;
  userId: string;
  input: { changes: Record<string, unknown>; note: string };
  status: ProfileChangeStatus;
  previousContactNotifiedAt: string | null;
  decidedBy: string | null;
  decidedAt: string | null;
  createdAt: string;
}

export type MyPolicy = HrPolicy;

/** A document waiting for the employee's decision: the approval state's members /me reads. */
export interface MyApproval {
  docKind: string;
  docId: string;
  amount: number;
  status: string;
  /** What the document is, or null when HR has no words for its kind. */
  label: string | null;
  routingNote: string | null;
}
