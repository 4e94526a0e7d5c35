// What the requests screens read: the requests, one request, and the employees whose
// names they show and pick from.
import { db } from "@/engine/client";
import type { StaffRequest } from "./request-records";

export { requestsQuery } from "@/approval-common/staff-requests";

export function requestQuery(id: string) {
  return {
    queryKey: ["db", "getRequest", id],
    queryFn: async () => (await db.getRequest(id)) as StaffRequest,
    meta: { inlineError: true },
  };
}

export interface EmployeeRow {
  id: string;
  data: { name?: string; active?: boolean };
}

export const employeesQuery = {
  queryKey: ["db", "employees"],
  queryFn: async () => ((await db.employees()) ?? []) as EmployeeRow[],
  meta: { inlineError: true },
};

export function employeeNames(rows: readonly EmployeeRow[] | undefined): Map<string, string> {
  return new Map((rows ?? []).map((row) => [row.id, row.data.name?.trim() || row.id]));
}

export interface StockChoice {
  id: string;
  name: string;
  cost: number;
  trackQuantity: boolean;
  archived: boolean;
}

export const stockChoicesQuery = {
  queryKey: ["db", "stockItems", "requests"],
  queryFn: async () => ((await db.stockItems()) ?? []) as StockChoice[],
  meta: { inlineError: true },
};
