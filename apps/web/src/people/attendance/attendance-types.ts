// The engine's records of attendance, the time clock, casual workers and overtime claims,
// as the screens read and send them.
import type { DirectoryEmployee, Dims, Warning } from "../people-types";

export const ATTENDANCE_STATUSES = ["present", "half", "absent", "absent_authorised", "rest", "holiday", "leave"] as const;
export type AttendanceStatus = (typeof ATTENDANCE_STATUSES)[number];
export type AttendanceSource = "sheet" | "import" | "phone" | "kiosk";

/** A marked day, or one the sheet suggests (leave, holiday, rest day) with no `updatedAt`. */
export interface AttendanceDay {
  id: string;
  employee: DirectoryEmployee;
  date: string;
  status: AttendanceStatus;
  hoursMilli: number | null;
  source: AttendanceSource;
  note: string;
  recordedBy: string;
  updatedAt: string;
}

export interface AttendanceRow {
  employeeId: string;
  status: AttendanceStatus;
  hoursMilli: number | null;
  note: string;
}

export interface AttendanceSheetInput {
  date: string;
  rows: AttendanceRow[];
}

export interface ClockEvent {
  id: string;
  employeeId: string;
  at: string;
  kind: "in" | "out";
  source?: AttendanceSource;
  deviceId: string | null;
  actorId: string;
}

export interface CasualRegisterRow {
  employee: DirectoryEmployee;
  continuousDays: number;
  daysLastThreeMonthsMilli: number;
  convertsOn: string | null;
  convertedByLaw: boolean;
  fullTermsOn: string | null;
  warnings: Warning[];
}

export const OVERTIME_CLASSES = ["weekday", "rest_day", "holiday"] as const;
export type OvertimeClass = (typeof OVERTIME_CLASSES)[number];
export const OVERTIME_STATUSES = ["draft", "submitted", "approved", "rejected", "cancelled", "paid"] as const;
export type OvertimeStatus = (typeof OVERTIME_STATUSES)[number];

export interface OvertimeInput {
  employeeId: string;
  date: string;
  hoursMilli: number;
  class: OvertimeClass;
  rateBps: number | null;
  note: string;
}

export interface OvertimeClaim {
  id: string;
  input: OvertimeInput;
  status: OvertimeStatus;
  payrollRunId: string | null;
  requesterId: string;
  dims: Dims;
  warnings: Warning[];
}
