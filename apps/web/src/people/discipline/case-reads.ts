// The engine reads of the case screens, under `db` keys: every write marks them stale.
import { queryOptions } from "@tanstack/react-query";
import { db } from "@/engine/client";
import type { StatusFilter } from "./case-rules";
import type { HrCase, HrCaseStep } from "./case-types";

export const casesQuery = (filter: StatusFilter) =>
  queryOptions({
    queryKey: ["db", "people", "cases", filter],
    queryFn: async () => ((await db.hrCases(filter === "all" ? null : { status: filter })) ?? []) as HrCase[],
    meta: { inlineError: true },
  });

export const caseQuery = (id: string) =>
  queryOptions({
    queryKey: ["db", "people", "case", id],
    queryFn: async () => (await db.getHrCase(id)) as HrCase,
    retry: false,
    meta: { inlineError: true },
  });

export const myCaseLettersQuery = queryOptions({
  queryKey: ["db", "me", "case-letters"],
  queryFn: async () => ((await db.myCaseLetters()) ?? []) as HrCaseStep[],
  retry: false,
  meta: { inlineError: true },
});
