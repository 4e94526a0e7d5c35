// The engine reads of the policy screens, under `db` keys: every write marks them stale.
import { queryOptions } from "@tanstack/react-query";
import { db } from "@/engine/client";
import type { HrPolicy, PolicyAck } from "./policy-rules";

export const policiesQuery = queryOptions({
  queryKey: ["db", "people", "policies"],
  queryFn: async () => ((await db.hrPolicies()) ?? []) as HrPolicy[],
  meta: { inlineError: true },
});

export const policyAcksQuery = (policyId: string) =>
  queryOptions({
    queryKey: ["db", "people", "policy-acks", policyId],
    queryFn: async () => ((await db.hrPolicyAcks(policyId)) ?? []) as PolicyAck[],
    meta: { inlineError: true },
  });
