// The workflow runs the engine keeps on this device, newest first (at most 200 listed).
import { queryOptions } from "@tanstack/react-query";
import { db } from "@/engine/client";
import type { WfRun } from "./run-rules";

export const wfRunsQuery = queryOptions({
  queryKey: ["db", "wfRuns"],
  queryFn: async () => ((await db.wfRuns()) ?? []) as WfRun[],
  meta: { inlineError: true },
});
