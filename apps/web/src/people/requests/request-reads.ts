// The engine read of the change requests screen, under a `db` key: every write marks it stale.
import { queryOptions } from "@tanstack/react-query";
import { db } from "@/engine/client";
import type { ProfileChangeRequest } from "./request-rules";

export type RequestFilter = "pending" | "all";

export const changeRequestsQuery = (filter: RequestFilter) =>
  queryOptions({
    queryKey: ["db", "people", "change-requests", filter],
    queryFn: async () => ((await db.profileChangeRequests(filter === "pending" ? { status: "pending" } : null)) ?? []) as ProfileChangeRequest[],
    meta: { inlineError: true },
  });

/** One person's requests that wait for HR. */
export const waitingChangesQuery = (employeeId: string) =>
  queryOptions({
    queryKey: ["db", "people", "change-requests", "waiting", employeeId],
    queryFn: async () => ((await db.profileChangeRequests({ employeeId, status: "pending" })) ?? []) as ProfileChangeRequest[],
    meta: { inlineError: true },
  });
