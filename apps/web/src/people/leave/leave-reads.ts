// The engine reads of the leave screens, under `db` keys: every write marks them stale.
import { queryOptions } from "@tanstack/react-query";
import { db } from "@/engine/client";
import { myLeaveQuery as sharedLeaveQuery } from "@/page/shared-reads";
import { monthDates } from "./leave-rules";
import type { Holiday, LeaveBalance, LeaveCalendarEntry, LeaveLedgerEntry, LeavePreview, LeaveRequest, LeaveRequestInput, LeaveStatus, LeaveType, MyLeave } from "./leave-types";

export const leaveTypesQuery = queryOptions({
  queryKey: ["db", "leave", "types"],
  queryFn: async () => ((await db.leaveTypes()) ?? []) as LeaveType[],
  meta: { inlineError: true },
});

export const leaveRequestsQuery = (status: LeaveStatus | null) =>
  queryOptions({
    queryKey: ["db", "leave", "requests", status],
    queryFn: async () => ((await db.leaveRequests(status ? { status } : null)) ?? []) as LeaveRequest[],
    meta: { inlineError: true },
  });

/** Who is away in a month ("YYYY-MM"), approved and waiting leave alike. */
export const leaveCalendarQuery = (month: string) =>
  queryOptions({
    queryKey: ["db", "leave", "calendar", month],
    queryFn: async () => {
      const days = monthDates(month);
      return ((await db.leaveCalendar({ startDate: days[0], endDate: days.at(-1) })) ?? []) as LeaveCalendarEntry[];
    },
    meta: { inlineError: true },
  });

export const leaveBalancesQuery = (employeeId: string, asAt: string) =>
  queryOptions({
    queryKey: ["db", "leave", "balances", employeeId, asAt],
    queryFn: async () => ((await db.leaveBalances({ employeeId, asAt })) ?? []) as LeaveBalance[],
    meta: { inlineError: true },
  });

export const leaveLedgerQuery = (employeeId: string) =>
  queryOptions({
    queryKey: ["db", "leave", "ledger", employeeId],
    queryFn: async () => ((await db.leaveLedger({ employeeId })) ?? []) as LeaveLedgerEntry[],
    meta: { inlineError: true },
  });

export const holidaysQuery = (year: number) =>
  queryOptions({
    queryKey: ["db", "leave", "holidays", year],
    queryFn: async () => ((await db.holidays({ startDate: `${year}-01-01`, endDate: `${year}-12-31` })) ?? []) as Holiday[],
    meta: { inlineError: true },
  });

export const myLeaveQuery = sharedLeaveQuery<MyLeave>();

/**
 * The count and warnings of a request before it is sent: HR's for an employee, the
 * employee's own without one. Neither the reason nor the note changes them, so typing
 * those asks nothing.
 */
export const leavePreviewQuery = (input: LeaveRequestInput, self: boolean) => {
  const { overrideNote: _note, ...kept } = input;
  const counted = { ...kept, reason: "" };
  return queryOptions({
    queryKey: ["db", "leave", "preview", self, counted],
    queryFn: async () => (await (self ? db.previewMyLeave(counted) : db.previewLeave(counted))) as LeavePreview,
    retry: false,
    meta: { inlineError: true },
  });
};
