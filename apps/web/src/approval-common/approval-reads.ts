// The approval rules as the settings page lists them and the home's "Get started" asks
// whether one is set.
import { db } from "@/engine/client";
import type { ApprovalPolicy } from "./approval-records";

export const policiesQuery = {
  queryKey: ["db", "listApprovalPolicies"],
  queryFn: async () => ((await db.listApprovalPolicies()) ?? []) as ApprovalPolicy[],
  meta: { inlineError: true },
};
