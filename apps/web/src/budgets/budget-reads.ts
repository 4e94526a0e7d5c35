// The engine reads of the budget screens, under the `db` keys every write marks stale.
import { queryOptions } from "@tanstack/react-query";
import { db } from "@/engine/client";
import type { Budget } from "./budget-model";

export const BUDGETS_KEY = ["db", "budgets", "list"] as const;

export const budgetsQuery = queryOptions({
  queryKey: BUDGETS_KEY,
  queryFn: async () => ((await db.budgets()) ?? []) as Budget[],
});

export interface BudgetReportQuery {
  id: string;
  from: string;
  to: string;
  branch: string | null;
}

export interface BudgetReportRow {
  accountId: string;
  code: string;
  name: string;
  accountType: string;
  budget: number;
  actual: number;
  variance: number;
  variancePercent: number | null;
}

// The report's failure shows inside the page, and a refused range is not worth a retry.
export const budgetReportQuery = (query: BudgetReportQuery) =>
  queryOptions({
    queryKey: ["db", "budgets", "report", query],
    queryFn: async () => ((await db.budgetVsActual(query)) ?? []) as BudgetReportRow[],
    retry: false,
    meta: { inlineError: true },
  });
