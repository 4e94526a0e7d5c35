// The engine reads of recruitment, under `db` keys: every write marks them stale.
import { queryOptions } from "@tanstack/react-query";
import { db } from "@/engine/client";
import type { Candidate, JobOpening, RecruitmentSettings } from "./recruitment-types";

export const openingsQuery = queryOptions({
  queryKey: ["db", "people", "recruitment", "openings"],
  queryFn: async () => ((await db.jobOpenings(null)) ?? []) as JobOpening[],
  meta: { inlineError: true },
});

export const openingQuery = (id: string) =>
  queryOptions({
    queryKey: ["db", "people", "recruitment", "opening", id],
    queryFn: async () => (await db.getJobOpening(id)) as JobOpening,
    meta: { inlineError: true },
  });

/** The opening's candidates, newest first (their offers and averages, no scorecards or history). */
export const candidatesQuery = (openingId: string) =>
  queryOptions({
    queryKey: ["db", "people", "recruitment", "candidates", openingId],
    queryFn: async () => ((await db.candidates({ openingId })) ?? []) as Candidate[],
    meta: { inlineError: true },
  });

export const candidateQuery = (id: string) =>
  queryOptions({
    queryKey: ["db", "people", "recruitment", "candidate", id],
    queryFn: async () => (await db.getCandidate(id)) as Candidate,
    meta: { inlineError: true },
  });

export const settingsQuery = queryOptions({
  queryKey: ["db", "people", "recruitment", "settings"],
  queryFn: async () => (await db.recruitmentSettings()) as RecruitmentSettings,
  meta: { inlineError: true },
});
