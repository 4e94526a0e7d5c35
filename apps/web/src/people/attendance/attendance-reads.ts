// The engine reads of the attendance screens and the clock and overtime parts of /me,
// under `db` keys: every write marks them stale.
import { queryOptions } from "@tanstack/react-query";
import { db } from "@/engine/client";
import { monthDates } from "../leave/leave-rules";
import type { AttendanceDay, CasualRegisterRow, ClockEvent, OvertimeClaim, OvertimeStatus } from "./attendance-types";

/** The sheet of a day; a null branch asks for every branch the caller may see. */
export const attendanceSheetQuery = (date: string, branch: string | null) =>
  queryOptions({
    queryKey: ["db", "attendance", "sheet", date, branch],
    queryFn: async () => ((await (branch ? db.attendanceSheet(date, branch) : db.attendanceSheet(date))) ?? []) as AttendanceDay[],
    meta: { inlineError: true },
  });

export const casualRegisterQuery = (asAt: string) =>
  queryOptions({
    queryKey: ["db", "attendance", "casuals", asAt],
    queryFn: async () => ((await db.casualRegister({ asAt })) ?? []) as CasualRegisterRow[],
    meta: { inlineError: true },
  });

export const overtimeClaimsQuery = (status: OvertimeStatus | null) =>
  queryOptions({
    queryKey: ["db", "attendance", "overtime", status],
    queryFn: async () => ((await db.overtimeClaims(status ? { status } : null)) ?? []) as OvertimeClaim[],
    meta: { inlineError: true },
  });

export const myClockQuery = queryOptions({
  queryKey: ["db", "attendance", "my-clock"],
  queryFn: async () => ((await db.myClock()) ?? null) as ClockEvent | null,
  retry: false,
  meta: { inlineError: true },
});

/** The employee's own days of a month ("YYYY-MM"). */
export const myAttendanceQuery = (month: string) =>
  queryOptions({
    queryKey: ["db", "attendance", "my-days", month],
    queryFn: async () => {
      const days = monthDates(month);
      return ((await db.myAttendance({ startDate: days[0], endDate: days.at(-1) })) ?? []) as AttendanceDay[];
    },
    retry: false,
    meta: { inlineError: true },
  });

export const myOvertimeQuery = queryOptions({
  queryKey: ["db", "attendance", "my-overtime"],
  queryFn: async () => ((await db.myOvertime()) ?? []) as OvertimeClaim[],
  retry: false,
  meta: { inlineError: true },
});
