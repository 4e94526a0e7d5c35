// The engine's leave records as the screens read and send them. Days are thousandths
// of the type's unit throughout; what a reply hides for the caller's grants (a sick
// leave's type shown only as "Leave") stays hidden here too.
import type { DayUnit } from "@/kit/days";
import type { DirectoryEmployee, Warning } from "../people-types";

export type LeaveUnit = DayUnit;
export type LeaveAccrual = "monthly" | "upfront" | "none";
export type LeaveStatus = "draft" | "submitted" | "approved" | "rejected" | "cancelled";
export type LedgerKind = "opening" | "taken" | "adjustment" | "forfeit" | "encashment" | "exit_settlement" | "reversal" | "extension";
export type ManualMovement = "opening" | "adjustment" | "forfeit" | "encashment";
export type HolidaySource = "pack" | "gazette" | "company";

export interface LeavePayTier {
  daysMilli: number;
  payBps: number;
}

export interface LeaveType {
  id: string | null;
  packKey: string | null;
  name: string;
  unit: LeaveUnit;
  entitlementMilli: number;
  accrual: LeaveAccrual;
  payTiers: LeavePayTier[];
  eligibleAfterMonths: number;
  carryOverMaxMilli: number | null;
  expiryMonths: number | null;
  requiresDocument: boolean;
  minNoticeDays: number;
  statutoryMinMilli: number;
  healthClass: boolean;
  pausesAccrual: boolean;
  showTypeToTeam: boolean;
  archived: boolean;
  overrideNote?: string;
  /** In the engine's list only: whether the country's law requires the type, as its pack says. */
  statutory?: boolean;
}

export interface LeaveSplit {
  leaveYear: string;
  daysMilli: number;
  payBps: number;
}

/** Who the employee's own request goes to first: none when nothing has to approve it. */
export type LeaveDecider = "manager" | "hr" | "approvers" | null;

export interface LeavePreview {
  daysMilli: number;
  split: LeaveSplit[];
  /** Null on a stored health-class request read without the sensitive grant: the pool's balance is kept back. */
  balanceAfterMilli: number | null;
  warnings: Warning[];
  /** The employee's own preview only. */
  decidedBy?: LeaveDecider;
}

/** What a request asks for; the self-service form leaves `employeeId` out. */
export interface LeaveRequestInput {
  employeeId?: string | null;
  typeId: string;
  startDate: string;
  endDate: string;
  halfStart: boolean;
  halfEnd: boolean;
  reason: string;
  attachmentId?: string | null;
  expectedReturnDate?: string | null;
  overrideNote?: string | null;
}

export interface LeaveRequest {
  id: string;
  input: LeaveRequestInput & { employeeId: string };
  actualEndDate: string | null;
  preview: LeavePreview;
  status: LeaveStatus;
  requesterId: string;
  typeLabel: string;
  attachmentPresent: boolean;
}

export interface LeaveBalance {
  typeId: string;
  accruedMilli: number;
  takenMilli: number;
  adjustedMilli: number;
  /** What the carry-over cap stopped; earned + adjusted − taken − lapsed is what is available. */
  lapsedMilli: number;
  availableMilli: number;
  /** [expiry date, thousandths] per leave year that keeps an unused remainder. */
  expiring: [string, number][];
  /** [last day of the leave year, thousandths] per leave year whose days the cap stopped. */
  lapses: [string, number][];
}

export interface LeaveLedgerEntry {
  id: string;
  employeeId: string;
  typeId: string;
  kind: LedgerKind;
  /** No figure where the reader may not learn it (a health-class row without hr.sensitive). */
  daysMilli: number | null;
  effectiveDate: string;
  leaveYear: string;
  sourceId: string | null;
  reversesId: string | null;
  note: string;
  actorId: string;
  createdAt: string;
  /** An extension's new expiry date for the days it names; they count in no total. */
  expiresOn: string | null;
}

export interface LeaveAdjustmentInput {
  employeeId: string;
  typeId: string;
  daysMilli: number;
  effectiveDate: string;
  leaveYear: string;
  note: string;
}

export interface LeaveCalendarEntry {
  employee: DirectoryEmployee;
  startDate: string;
  endDate: string;
  label: string;
}

export interface Holiday {
  date: string;
  name: string;
  source: HolidaySource;
  archived: boolean;
}

export interface HolidayChange {
  holiday: Holiday;
  adjustedRequests: number;
  warnings: Warning[];
}

/** The employee's own leave: balances, requests, the types and reminders of expiring days. */
export interface MyLeave {
  balances: LeaveBalance[];
  requests: LeaveRequest[];
  types: LeaveType[];
  warnings: Warning[];
}
