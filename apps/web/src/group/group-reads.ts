// The group page's reads of the parent's book, the businesses this page knows,
// and the sentence for a refusal.
import { queryOptions } from "@tanstack/react-query";
import { useSyncExternalStore } from "react";
import { DbError } from "@/base/db-error";
import { businessStore, type BusinessRecord } from "@/device/businesses";
import { db } from "@/engine/client";
import { engineSentence } from "@/notify/engine-sentence";
import { asSentence } from "@/notify/errors";
import type { ChartAccount, GroupView } from "./group-types";

export const groupViewQuery = queryOptions({
  queryKey: ["db", "groupSetup"],
  queryFn: async () => (await db.groupSetup()) as GroupView,
  meta: { inlineError: true },
});

export const parentChartQuery = queryOptions({
  queryKey: ["db", "accounts"],
  queryFn: async () => ((await db.listAccounts()) ?? []) as ChartAccount[],
});

/**
 * The engine's sentence where it gave one ("This group period is already locked."); a
 * failure of this page's own (a business's book that would not open) says its own words.
 */
export function groupSentence(error: unknown): string {
  if (error instanceof Error && !(error instanceof DbError) && error.message.trim()) return asSentence(error.message);
  return engineSentence(error);
}

let listText = "";
let listValue: BusinessRecord[] = [];

function snapshot(): BusinessRecord[] {
  const text = JSON.stringify(businessStore.list());
  if (text !== listText) {
    listText = text;
    listValue = JSON.parse(text) as BusinessRecord[];
  }
  return listValue;
}

/** The businesses this page knows, kept up to date as the list changes. */
export function useBusinessList(): BusinessRecord[] {
  return useSyncExternalStore((listener) => businessStore.subscribe(listener), snapshot, snapshot);
}

/** The list as it is now, for a lock that reads it afresh. */
export function businessListNow(): BusinessRecord[] {
  return businessStore.list();
}
