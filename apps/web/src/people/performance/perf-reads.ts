// The engine reads of the performance screens, under `db` keys: every write marks them stale.
import { queryOptions } from "@tanstack/react-query";
import { db } from "@/engine/client";
import type { PerfCycle, PerfReview } from "./perf-types";

export const cyclesQuery = queryOptions({
  queryKey: ["db", "people", "perf-cycles"],
  queryFn: async () => ((await db.perfCycles()) ?? []) as PerfCycle[],
  meta: { inlineError: true },
});

export const cycleQuery = (id: string) =>
  queryOptions({
    queryKey: ["db", "people", "perf-cycle", id],
    queryFn: async () => (await db.getPerfCycle(id)) as PerfCycle,
    retry: false,
    meta: { inlineError: true },
  });

export const cycleReviewsQuery = (cycleId: string) =>
  queryOptions({
    queryKey: ["db", "people", "perf-reviews", cycleId],
    queryFn: async () => ((await db.perfReviews({ cycleId })) ?? []) as PerfReview[],
    meta: { inlineError: true },
  });

export const reviewQuery = (id: string) =>
  queryOptions({
    queryKey: ["db", "people", "perf-review", id],
    queryFn: async () => (await db.getPerfReview(id)) as PerfReview,
    retry: false,
    meta: { inlineError: true },
  });

export const myReviewsQuery = queryOptions({
  queryKey: ["db", "me", "perf-reviews"],
  queryFn: async () => ((await db.myGoals()) ?? []) as PerfReview[],
  retry: false,
  meta: { inlineError: true },
});
