// The engine's records of shift templates, shifts, the rota week, its week operations,
// shift swaps and the rota's overtime, as the screens read and send them.
import type { DirectoryEmployee, Warning } from "../people-types";
import type { OvertimeClaim, OvertimeClass } from "../attendance/attendance-types";

export const SHIFT_COLOURS = ["slate", "blue", "green", "amber", "red", "violet", "teal", "pink"] as const;
export type ShiftColour = (typeof SHIFT_COLOURS)[number];

export interface ShiftTemplateInput {
  id: string | null;
  name: string;
  start: string;
  end: string;
  breakMinutes: number;
  overnight: boolean;
  colour: ShiftColour;
  label: string;
  branchId: string | null;
}

/** A stored shift type: its input with the paid minutes worked out and whether it is archived. */
export interface ShiftTemplate extends Omit<ShiftTemplateInput, "id"> {
  id: string;
  paidMinutes: number;
  archived: boolean;
}

export interface Shift {
  id: string;
  employeeId: string;
  employeeName: string;
  date: string;
  start: string;
  end: string;
  breakMinutes: number;
  overnight: boolean;
  paidMinutes: number;
  templateId: string | null;
  label: string;
  colour: ShiftColour;
  branchId: string | null;
  note: string;
  state: "active" | "removed";
  published: boolean;
  changedAfterPublish: boolean;
  changedAt: string | null;
  updatedAt: string;
}

export interface ShiftInput {
  id?: string | null;
  employeeId: string;
  date: string;
  templateId?: string | null;
  start?: string | null;
  end?: string | null;
  breakMinutes?: number | null;
  overnight?: boolean | null;
  colour?: ShiftColour | null;
  label?: string | null;
  note?: string;
}

export interface ShiftSaved {
  shift: Shift;
  warnings: Warning[];
}

export interface RotaDay {
  employeeId: string;
  date: string;
}

export interface RotaConflict {
  employeeId: string;
  date: string;
  shiftIds: string[];
  code: string;
  text: string;
}

export interface RotaHours {
  employeeId: string;
  plannedMinutes: number;
  overLimit: boolean;
}

export interface Rota {
  weekStart: string;
  days: string[];
  branchId: string | null;
  employees: DirectoryEmployee[];
  shifts: Shift[];
  leave: RotaDay[];
  restDays: RotaDay[];
  holidays: string[];
  conflicts: RotaConflict[];
  hours: RotaHours[];
  maxWeeklyMinutes: number;
  publishedAt: string | null;
  changedSincePublish: number;
}

export interface SkippedShift {
  employeeId: string;
  date: string;
  reason: string;
}

export interface WeekChange {
  created: number;
  removed: number;
  skipped: SkippedShift[];
}

export interface PublishedWeek {
  weekStart: string;
  branchId: string | null;
  publishedAt: string;
  shifts: number;
  people: number;
  conflicts: RotaConflict[];
}

export type SwapStatus = "asked" | "accepted" | "pendingApproval" | "approved" | "declined" | "rejected" | "withdrawn" | "cancelled";

export interface ShiftSwap {
  id: string;
  kind: "swap" | "giveAway";
  status: SwapStatus;
  shift: Shift;
  colleagueShift: Shift | null;
  requesterEmployeeId: string;
  requesterName: string;
  colleagueEmployeeId: string;
  colleagueName: string;
  note: string;
  colleagueNote: string;
  decisionNote: string;
  decidedBy: string | null;
  decidedAt: string | null;
  createdAt: string;
  updatedAt: string;
}

export interface SwapShiftOption {
  shift: Shift;
  fits: boolean;
}

export interface SwapColleague {
  id: string;
  name: string;
  free: boolean;
  shifts: SwapShiftOption[];
}

export interface ShiftSwapInput {
  shiftId: string;
  kind: "swap" | "giveAway";
  colleagueId: string;
  colleagueShiftId: string | null;
  note: string;
}

export interface RotaOvertime {
  employeeId: string;
  employeeName: string;
  date: string;
  plannedMinutes: number;
  workedMinutes: number;
  overtimeMinutes: number;
  hoursMilli: number;
  class: OvertimeClass;
  eligible: boolean;
  claimable: boolean;
  claimId: string | null;
  claimStatus: string | null;
}

export interface RotaOvertimeClaimed {
  claims: OvertimeClaim[];
  skipped: SkippedShift[];
}
