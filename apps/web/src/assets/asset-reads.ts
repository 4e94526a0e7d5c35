// The engine reads of the fixed-asset screens, under `db` keys: every write marks them
// stale. The preview, schedule and movements show their failures in place and are not
// tried again on their own.
import { queryOptions } from "@tanstack/react-query";
import { db } from "@/engine/client";
import type { AssetClass, AssetMovement, AssetRow, DepreciationOverride, DepreciationPreview, DepreciationRun, HistoryItem } from "./asset-types";

export interface RegisterQuery {
  asAt: string;
  classId: string | null;
  branch: string | null;
}

/** Who may hold an asset: everyone on the people list, leavers too, who still hold theirs until returned. */
export interface AssetHolder {
  id: string;
  name: string;
  active: boolean;
}

export const holdersQuery = queryOptions({
  queryKey: ["db", "people", "directory", "all", ""],
  queryFn: async () => ((await db.employeeDirectory({ status: "all" })) ?? []) as AssetHolder[],
});

export interface AssetHandover {
  id: string;
  input: { assetId: string; toEmployeeId: string | null; onDate: string; note: string };
  fromEmployeeId: string | null;
  actorId: string;
  actorName: string;
}

/** Who has held the asset, oldest handover first. */
export const handoversQuery = (assetId: string) =>
  queryOptions({
    queryKey: ["db", "assets", "handovers", assetId],
    queryFn: async () => ((await db.assetHandovers(assetId)) ?? []) as AssetHandover[],
    meta: { inlineError: true },
  });

export const classesQuery = queryOptions({
  queryKey: ["db", "assets", "classes"],
  queryFn: async () => ((await db.assetClasses()) ?? []) as AssetClass[],
});

export const registerQuery = (filter: RegisterQuery) =>
  queryOptions({
    queryKey: ["db", "assets", "register", filter],
    queryFn: async () => ((await db.assetRegister(filter)) ?? []) as AssetRow[],
  });

export const historyQuery = (assetId: string) =>
  queryOptions({
    queryKey: ["db", "assets", "history", assetId],
    queryFn: async () => ((await db.assetHistory(assetId)) ?? []) as HistoryItem[],
    meta: { inlineError: true },
  });

export const runsQuery = queryOptions({
  queryKey: ["db", "assets", "runs"],
  queryFn: async () => ((await db.depreciationRuns()) ?? []) as DepreciationRun[],
});

export const previewQuery = (period: string, overrides: DepreciationOverride[]) =>
  queryOptions({
    queryKey: ["db", "assets", "preview", period, overrides],
    queryFn: async () => (await db.previewDepreciation({ period, overrides })) as DepreciationPreview,
    retry: false,
    meta: { inlineError: true },
  });

export const scheduleQuery = (fromPeriod: string, months: number) =>
  queryOptions({
    queryKey: ["db", "assets", "schedule", fromPeriod, months],
    queryFn: async () => ((await db.assetSchedule({ fromPeriod, months })) ?? []) as DepreciationPreview[],
    retry: false,
    meta: { inlineError: true },
  });

export interface MovementQuery {
  from: string;
  to: string;
  classId: string | null;
  branch: string | null;
}

export const movementsQuery = (query: MovementQuery) =>
  queryOptions({
    queryKey: ["db", "assets", "movements", query],
    queryFn: async () => ((await db.assetMovements(query)) ?? []) as AssetMovement[],
    retry: false,
    meta: { inlineError: true },
  });
