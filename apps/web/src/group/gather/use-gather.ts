// The reports tab's gathering: each sister company's figures read from its own
// book (kept fresh a minute, never retried), then the parent's consolidation of
// the period, asked once every sister is read or the period is locked.
import { queryOptions, useQueries, useQuery } from "@tanstack/react-query";
import type { BusinessRecord } from "@/device/businesses";
import { db } from "@/engine/client";
import type { EntityFigures, GroupEntity, GroupLock, GroupReport, GroupView } from "../group-types";
import { bookRef, businessFor, lockOfPeriod, problemText } from "./gather-rules";
import { readSisterFigures } from "./sister-reads";

const FRESH_MS = 60_000;

export interface SisterState {
  entity: GroupEntity;
  business: BusinessRecord | null;
  reading: boolean;
  problem: string | null;
  retry: (() => void) | null;
}

export const sisterFiguresQuery = (business: BusinessRecord, entityId: string, from: string, to: string) => {
  const book = bookRef(business);
  return queryOptions({
    queryKey: ["group-sister", book.mode, book.id, entityId, from, to],
    queryFn: () => readSisterFigures(business, entityId, from, to),
    staleTime: FRESH_MS,
    retry: false,
    meta: { inlineError: true },
  });
};

export interface Gathered {
  locked: GroupLock | null;
  sisters: SisterState[];
  report: GroupReport | undefined;
  combining: boolean;
  failure: unknown;
}

export function useGather(view: GroupView | undefined, businesses: readonly BusinessRecord[], from: string, to: string): Gathered {
  const setup = view?.setup ?? null;
  const locked = view ? lockOfPeriod(view.locks, from, to) : null;
  const entities = setup?.entities.slice(1) ?? [];
  const found = entities.map((entity) => ({ entity, business: businessFor(entity.book, businesses) }));
  const reads = useQueries({
    queries: found.map(({ entity, business }) => ({
      ...sisterFiguresQuery(business ?? ({ id: "", mode: "device" } as BusinessRecord), entity.id, from, to),
      enabled: !!business && !locked,
    })),
  });
  const sisters: SisterState[] = found.map(({ entity, business }, at) => {
    const read = reads[at]!;
    return {
      entity,
      business,
      reading: !locked && !!business && read.isFetching,
      problem: locked || read.isFetching ? null : problemText(entity, business, read.isError ? read.error : null),
      retry: business ? () => void read.refetch() : null,
    };
  });
  const allRead = reads.every((read) => read.isSuccess && !read.isFetching);
  const figures = locked ? [] : reads.map((read) => read.data as EntityFigures);
  const moments = locked ? [] : reads.map((read) => read.dataUpdatedAt);
  const consolidation = useQuery({
    ...queryOptions({
      queryKey: ["db", "consolidateGroup", from, to, locked ? "locked" : "open", moments],
      queryFn: async () => (await db.consolidateGroup({ from, to, figures })) as GroupReport,
      retry: false,
      meta: { inlineError: true },
    }),
    enabled: !!setup && (!!locked || allRead),
  });
  return {
    locked,
    sisters,
    report: consolidation.data,
    combining: consolidation.isFetching,
    failure: consolidation.isError ? consolidation.error : null,
  };
}
