// The reads the extension screens share: the summaries, an installed manifest, one
// page of a list's records.
import { queryOptions } from "@tanstack/react-query";
import { db } from "@/engine/client";
import type { Manifest } from "./manifest";
import type { ExtSummary, XrPage } from "./summary";

export const extListQuery = queryOptions({
  queryKey: ["db", "extList"],
  queryFn: async () => ((await db.extList()) ?? []) as ExtSummary[],
  meta: { inlineError: true },
});

export function manifestQuery(extId: string) {
  return queryOptions({
    queryKey: ["db", "extManifest", extId],
    queryFn: async () => (await db.extManifest(extId)) as Manifest,
    meta: { inlineError: true },
  });
}

export function recordsQuery(type: string, limit: number) {
  return queryOptions({
    queryKey: ["db", "xrList", type, limit],
    queryFn: async () => (await db.xrList({ type, limit })) as XrPage,
    // "Load more" keeps the rows shown while the longer page is read.
    placeholderData: (previous: XrPage | undefined) => previous,
    meta: { inlineError: true },
  });
}
