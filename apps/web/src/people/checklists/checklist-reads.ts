// The engine reads of the checklist screens, under `db` keys: every write marks them stale.
import { queryOptions } from "@tanstack/react-query";
import { db } from "@/engine/client";
import type { ChecklistTemplate, HrTask } from "./checklist-types";

/** Tasks by due date, undated first; open ones only unless every status is asked for. */
export const tasksQuery = (filter: { employeeId?: string; open: boolean }) =>
  queryOptions({
    queryKey: ["db", "people", "tasks", filter.employeeId ?? null, filter.open],
    queryFn: async () =>
      ((await db.hrTasks({ ...(filter.employeeId ? { employeeId: filter.employeeId } : {}), ...(filter.open ? { status: "open" } : {}) })) ?? []) as HrTask[],
    meta: { inlineError: true },
  });

export const templatesQuery = queryOptions({
  queryKey: ["db", "people", "checklist-templates"],
  queryFn: async () => ((await db.hrChecklistTemplates()) ?? []) as ChecklistTemplate[],
  meta: { inlineError: true },
});
