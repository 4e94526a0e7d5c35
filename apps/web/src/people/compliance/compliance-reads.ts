// The engine reads of compliance and reminders, under `db` keys: every write marks them stale.
import { queryOptions } from "@tanstack/react-query";
import { db } from "@/engine/client";
import type { ComplianceRecord, HrCompliance, HrReminder } from "./compliance-types";

export const complianceQuery = (day: string) =>
  queryOptions({
    queryKey: ["db", "people", "compliance", day],
    queryFn: async () => (await db.hrCompliance(day)) as HrCompliance,
    meta: { inlineError: true },
  });

export const complianceRecordsQuery = queryOptions({
  queryKey: ["db", "people", "compliance-records"],
  queryFn: async () => ((await db.hrComplianceRecords()) ?? []) as ComplianceRecord[],
  meta: { inlineError: true },
});

export const remindersQuery = (day: string) =>
  queryOptions({
    queryKey: ["db", "people", "reminders", day],
    queryFn: async () => ((await db.hrReminders({ asAt: day })) ?? []) as HrReminder[],
    meta: { inlineError: true },
  });
