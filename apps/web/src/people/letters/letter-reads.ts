// The engine read of HR's letter requests, under a `db` key: every write marks it stale.
import { queryOptions } from "@tanstack/react-query";
import { db } from "@/engine/client";
import type { EmploymentLetter } from "./letter-types";

export const letterRequestsQuery = (waitingOnly: boolean) =>
  queryOptions({
    queryKey: ["db", "people", "letter-requests", waitingOnly ? "requested" : "all"],
    queryFn: async () => ((await db.employmentLetterRequests(waitingOnly ? { status: "requested" } : null)) ?? []) as EmploymentLetter[],
    meta: { inlineError: true },
  });
