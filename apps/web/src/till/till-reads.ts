// The engine reads of the till's line dialog, kept as long as the till may trust them.
import { queryOptions, useQuery } from "@tanstack/react-query";
import { db, methodServed } from "@/engine/client";
import { discountLimitBps, type SaleBatch } from "./line-rules";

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

/** The limit the line dialog opens with: the whole line where PINs are on, else the role's (0 until known). */
export function useLineDiscountLimit(usesPins: boolean): number {
  const answer = useQuery({ ...discountLimitQuery, enabled: !usesPins && methodServed("posDiscountLimit") });
  return discountLimitBps(usesPins, answer.data);
}
