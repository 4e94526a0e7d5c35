// The engine reads of the stock screens, under the `db` keys every write marks stale.
import { queryOptions } from "@tanstack/react-query";
import { db } from "@/engine/client";
import type { LocationStock, StockBatch, StockItem, StockMove } from "./page/stock-rules";

export const LATEST_MOVES = 30;
export const HISTORY_MOVES = 1000;

export const stockItemsQuery = queryOptions({
  queryKey: ["db", "stockItems", { archived: true }],
  queryFn: async () => ((await db.stockItems({ archived: true })) ?? []) as StockItem[],
});

export const latestMovesQuery = (locationId: string | null) =>
  queryOptions({
    queryKey: ["db", "stockMoves", "latest", locationId],
    queryFn: async () => ((await db.stockMoves(locationId ? { limit: LATEST_MOVES, locationId } : { limit: LATEST_MOVES })) ?? []) as StockMove[],
  });

export const itemMovesQuery = (itemId: string) =>
  queryOptions({
    queryKey: ["db", "stockMoves", "item", itemId],
    queryFn: async () => ((await db.stockMoves({ itemId, limit: HISTORY_MOVES })) ?? []) as StockMove[],
    meta: { inlineError: true },
  });

export const byLocationQuery = queryOptions({
  queryKey: ["db", "stockByLocation"],
  queryFn: async () => ((await db.stockByLocation({})) ?? []) as LocationStock[],
  meta: { inlineError: true },
});

export const itemBatchesQuery = (itemId: string) =>
  queryOptions({
    queryKey: ["db", "stockBatches", itemId],
    queryFn: async () => (await db.stockBatches({ itemId })) as unknown,
    meta: { inlineError: true },
  });

export interface ItemBatches {
  itemId: string;
  batches: StockBatch[];
  /** The quantity held in no batch. */
  unassigned: number;
}

/** `stockBatches` answers one entry per item; none for an item without batches. */
export function batchesOf(reply: unknown, itemId: string): ItemBatches {
  const list = Array.isArray(reply) ? (reply as ItemBatches[]) : [];
  return list.find((entry) => entry?.itemId === itemId) ?? { itemId, batches: [], unassigned: 0 };
}

export interface ExpiryReport {
  asAt: string;
  withinDays: number;
  expired: StockBatch[];
  near: StockBatch[];
  expiredValue: number;
  nearValue: number;
}

export interface BatchBuyer {
  batchId: string;
  batchNo: string;
  itemName: string;
  invoiceId: string;
  invoiceNumber: string;
  date: string;
  customerName: string;
  phone: string | null;
  email: string | null;
  quantity: number;
}

export interface BatchRecall {
  batches: StockBatch[];
  buyers: BatchBuyer[];
  onHand: number;
}

export const expiryQuery = (asAt: string, withinDays: number) =>
  queryOptions({
    queryKey: ["db", "stockExpiryReport", asAt, withinDays],
    queryFn: async () => (await db.stockExpiryReport({ asAt, withinDays })) as ExpiryReport,
    meta: { inlineError: true },
  });
