// The engine reads of the till's line dialog, kept as long as the till may trust them.
import { queryOptions } from "@tanstack/react-query";
import { db } from "@/engine/client";
import type { SaleBatch } from "./line-rules";

const BATCHES_KEPT_MS = 15_000;
const LIMIT_KEPT_MS = 5 * 60_000;

export const saleBatchesQuery = (itemId: string) =>
  queryOptions({
    queryKey: ["db", "stockBatches", { itemId }],
    queryFn: async () => ((await db.stockBatches({ itemId })) ?? []) as SaleBatch[],
    staleTime: BATCHES_KEPT_MS,
    meta: { inlineError: true },
  });

/** The discount limit of the person at the till, in basis points. */
export const discountLimitQuery = queryOptions({
  queryKey: ["db", "posDiscountLimit"],
  queryFn: async () => {
    const answer: unknown = await db.posDiscountLimit();
    return typeof answer === "number" ? answer : null;
  },
  staleTime: LIMIT_KEPT_MS,
  meta: { inlineError: true },
});
