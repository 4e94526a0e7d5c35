// The engine reads that several screens share, under the `db` query keys that
// writes and change events mark stale by family.
import { queryOptions } from "@tanstack/react-query";
import { db } from "@/engine/client";

const MONTHLY_DEFAULT_MONTHS = 6;

function call(method: string, ...args: unknown[]): Promise<unknown> {
  const run = db[method] as (...a: unknown[]) => Promise<unknown>;
  return run(...args);
}

// `today` is the business date the counts are taken on.
export const countsQuery = (today: string) =>
  queryOptions({ queryKey: ["db", "counts", { today }], queryFn: () => call("counts", { today }) });

export const balancesQuery = (to: string) =>
  queryOptions({ queryKey: ["db", "balances", to], queryFn: () => call("balances", { to }) });

export const monthlyQuery = (to: string, months = MONTHLY_DEFAULT_MONTHS) =>
  queryOptions({
    queryKey: ["db", "monthly", to, months],
    queryFn: () => call("monthlyTotals", { months, to }),
  });
