// The engine reads of the exit screens, under `db` keys: every write marks them stale.
import { queryOptions } from "@tanstack/react-query";
import { db } from "@/engine/client";
import type { StatusFilter } from "./exit-rules";
import type { CertificateData, Exit, ExitDefaults, ExitInput, FinalDues } from "./exit-types";

export const exitsQuery = (filter: StatusFilter) =>
  queryOptions({
    queryKey: ["db", "people", "exits", filter],
    queryFn: async () => ((await db.exits(filter === "all" ? null : { status: filter })) ?? []) as Exit[],
    meta: { inlineError: true },
  });

/** One person's exits, of every spell and standing. */
export const personExitsQuery = (employeeId: string) =>
  queryOptions({
    queryKey: ["db", "people", "exits", "of", employeeId],
    queryFn: async () => ((await db.exits({ employeeId })) ?? []) as Exit[],
    meta: { inlineError: true },
  });

export const exitQuery = (id: string) =>
  queryOptions({
    queryKey: ["db", "people", "exit", id],
    queryFn: async () => (await db.getExit(id)) as Exit,
    retry: false,
    meta: { inlineError: true },
  });

/** The pack's rules an exit is worked out by, with the warning when they await checking. */
export const exitDefaultsQuery = queryOptions({
  queryKey: ["db", "people", "exit-defaults"],
  queryFn: async () => (await db.exitDefaults()) as ExitDefaults,
  meta: { inlineError: true },
});

/** The dues a draft would freeze if submitted now; nothing is stored. */
export const duesPreviewQuery = (id: string, input: ExitInput) =>
  queryOptions({
    queryKey: ["db", "people", "exit-dues", id, input],
    queryFn: async () => (await db.previewFinalDues(input)) as FinalDues,
    retry: false,
    meta: { inlineError: true },
  });

export const certificateQuery = (exitId: string, includeWages: boolean) =>
  queryOptions({
    queryKey: ["db", "people", "exit-certificate", exitId, includeWages],
    queryFn: async () => (await db.certificateOfServiceData({ exitId, includeWages })) as CertificateData,
    retry: false,
    meta: { inlineError: true },
  });
