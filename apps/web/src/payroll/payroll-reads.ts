// The engine reads of the payroll screens, under `db` keys: every write marks them stale.
import { queryOptions } from "@tanstack/react-query";
import { db } from "@/engine/client";
import type { AdvanceBalance, Employee, PayItemDefinition, PayrollBalance, PayrollLine, PayrollLineInput, PayrollPayment, PayrollRun, PayrollSettings, PayrollWarning } from "./payroll-types";

export const employeesQuery = queryOptions({
  queryKey: ["db", "payroll", "employees"],
  queryFn: async () => ((await db.employees()) ?? []) as Employee[],
});

export const runsQuery = queryOptions({
  queryKey: ["db", "payroll", "runs"],
  queryFn: async () => ((await db.payrollRuns()) ?? []) as PayrollRun[],
});

export const runQuery = (id: string) =>
  queryOptions({
    queryKey: ["db", "payroll", "run", id],
    queryFn: async () => (await db.payrollRun(id)) as PayrollRun,
    retry: false,
    meta: { inlineError: true },
  });

export const payItemsQuery = queryOptions({
  queryKey: ["db", "payroll", "payItems"],
  queryFn: async () => ((await db.payrollPayItems()) ?? []) as PayItemDefinition[],
});

export const settingsQuery = queryOptions({
  queryKey: ["db", "payroll", "settings"],
  queryFn: async () => (await db.payrollSettings()) as PayrollSettings,
});

/** A line worked out again for an input not yet saved; its failure shows in place. */
export const linePreviewQuery = (lineId: string, input: PayrollLineInput | null) =>
  queryOptions({
    queryKey: ["db", "payroll", "preview", lineId, input],
    queryFn: async () => (await db.previewPayrollLine(lineId, input)) as PayrollLine,
    enabled: input !== null,
    retry: false,
    meta: { inlineError: true },
  });

/** What a recorded run still owes each payee, and the payments made against it. */
export interface PayrollChangeRow {
  employeeId: string;
  name: string;
  kind: "joined" | "left" | "changed";
  previousGross: number;
  gross: number;
  previousNet: number;
  net: number;
  added: string[];
  removed: string[];
}

export interface PayrollChangeReport {
  previousRunId: string | null;
  previousLabel: string | null;
  rows: PayrollChangeRow[];
  arrears: { eventId: string; fromPeriod: string; toPeriod: string; amount: number; basis: string }[];
}

const NO_CHANGES: PayrollChangeReport = { previousRunId: null, previousLabel: null, rows: [], arrears: [] };

/** Whose pay differs from the previous regular run of the same frequency, with this run's back pay. */
export const changeReportQuery = (runId: string) =>
  queryOptions({
    queryKey: ["db", "payroll", "changes", runId],
    queryFn: async () => ((await db.payrollChangeReport({ runId })) ?? NO_CHANGES) as PayrollChangeReport,
    meta: { inlineError: true },
  });

export interface HrReminder {
  code: string;
  employeeId: string | null;
  dueOn: string;
  text: string;
  law: string | null;
}

/** The statutory remittances of this month's pay and the next two. */
export const statutoryCalendarQuery = queryOptions({
  queryKey: ["db", "payroll", "statutory-calendar"],
  queryFn: async () => ((await db.statutoryCalendar({})) ?? []) as HrReminder[],
  meta: { inlineError: true },
});

/** Active people who share a bank account, an M-PESA number, an ID number or a KRA PIN. */
export const duplicateDetailsQuery = queryOptions({
  queryKey: ["db", "payroll", "duplicate-details"],
  queryFn: async () => ((await db.checkDuplicatePayDetails()) ?? []) as PayrollWarning[],
  meta: { inlineError: true },
});

export const balancesQuery = (runId: string) =>
  queryOptions({
    queryKey: ["db", "payroll", "balances", runId],
    queryFn: async () => ((await db.payrollBalances(runId)) ?? []) as PayrollBalance[],
    meta: { inlineError: true },
  });

export const paymentsQuery = (runId: string) =>
  queryOptions({
    queryKey: ["db", "payroll", "payments", runId],
    queryFn: async () => ((await db.payrollPayments(runId)) ?? []) as PayrollPayment[],
    meta: { inlineError: true },
  });

export const advancesQuery = queryOptions({
  queryKey: ["db", "payroll", "advances"],
  queryFn: async () => ((await db.salaryAdvanceBalances()) ?? []) as AdvanceBalance[],
  meta: { inlineError: true },
});
