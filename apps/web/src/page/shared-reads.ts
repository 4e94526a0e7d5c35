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

// Balances up to `to` (over the period when `from` is given), narrowed by the report
// options when there are some: one key for one read, whichever screen asks.
export const balancesQuery = <T = unknown,>({ from, to }: { from?: string; to: string }, options?: object) =>
  queryOptions({
    queryKey: ["db", "balances", from ?? null, to, options ?? null],
    queryFn: () => call("balances", from ? { from, to } : { to }, ...(options ? [options] : [])) as Promise<T>,
  });

// The totals of the `months` to `to`, narrowed or split by the report options when there are some.
export const monthlyQuery = (to: string, months = MONTHLY_DEFAULT_MONTHS, options?: object) =>
  queryOptions({
    queryKey: options ? ["db", "monthly", to, months, options] : ["db", "monthly", to, months],
    queryFn: () => call("monthlyTotals", { months, to }, ...(options ? [options] : [])),
  });

// The engine answers at most this many waiting approvals at once.
const APPROVAL_ROWS_LIMIT = 200;

// What waits for the member's approval: the approvals inbox lists it, the navigation counts it.
export const approvalInboxQuery = queryOptions({
  queryKey: ["db", "approvalInboxRows"],
  queryFn: async () => ((await call("approvalInboxRows", { limit: APPROVAL_ROWS_LIMIT })) ?? []) as unknown[],
});

// Five minutes between reads of the employee's home: the frame asks it for the navigation.
const EMPLOYEE_HOME_STALE_MS = 5 * 60_000;

// The employee home of the member's linked record: the navigation shows "Me" by it, /me reads it.
// A member not linked to an employee is refused; the refusal is the answer, not a fault to retry.
export const myHomeQuery = queryOptions({
  queryKey: ["db", "me", "home"],
  queryFn: () => call("myHome"),
  staleTime: EMPLOYEE_HOME_STALE_MS,
  retry: false,
  retryOnMount: false,
  meta: { inlineError: true },
});

// The employee's own payslips and leave, under the keys /me reads them by, so Home's own
// space and /me show the same answer. A member linked to no employee is refused: the
// refusal is the answer, not a fault to retry.
export const myPayslipsQuery = <T = unknown,>() =>
  queryOptions({
    queryKey: ["db", "me", "payslips"],
    queryFn: async () => ((await call("myPayslips", null)) ?? []) as T,
    retry: false,
    meta: { inlineError: true },
  });

export const myLeaveQuery = <T = unknown,>() =>
  queryOptions({
    queryKey: ["db", "leave", "mine"],
    queryFn: async () => (await call("myLeave")) as T,
    retry: false,
    meta: { inlineError: true },
  });

// Whether the book's assistant is switched on: off only when the engine says so.
export const assistantOnQuery = queryOptions({
  queryKey: ["db", "aiEnabled"],
  queryFn: async () => (await call("aiEnabled")) !== false,
  meta: { inlineError: true },
});
