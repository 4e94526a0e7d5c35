// The engine read of a person's contract versions, under the people `db` keys.
import { queryOptions } from "@tanstack/react-query";
import { db } from "@/engine/client";
import type { EmployeeContract } from "./contract-types";

export const contractsQuery = (employeeId: string) =>
  queryOptions({
    queryKey: ["db", "people", "contracts", employeeId],
    queryFn: async () => ((await db.employeeContracts(employeeId)) ?? []) as EmployeeContract[],
    meta: { inlineError: true },
  });
