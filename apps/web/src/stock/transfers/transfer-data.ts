// The engine reads and writes of the transfers page. Every write is followed by a
// fresh read of the books: the stock figures, the list and the open sheet change together.
import { useQuery } from "@tanstack/react-query";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { useMethodsGranted } from "@/kit";

import type { LocationStockRow, StockTransfer, TransferItem, TransferQuantity } from "./transfer-rules";

export function useTransfers(enabled: boolean) {
  return useQuery({
    queryKey: ["db", "stockTransfers"],
    queryFn: async () => ((await db.stockTransfers()) ?? []) as StockTransfer[],
    enabled,
  });
}

export function useTransfer(id: string | null) {
  return useQuery({
    queryKey: ["db", "getStockTransfer", id],
    queryFn: async () => (await db.getStockTransfer(id)) as StockTransfer,
    enabled: id !== null,
    // The sheet shows its own failure with a retry.
    meta: { inlineError: true },
  });
}

/** Every item, archived ones too: a transfer may name an item archived since. */
export function useTransferItems() {
  const granted = useMethodsGranted("stockItems");
  return useQuery({
    queryKey: ["db", "stock", "items", "withArchived"],
    queryFn: async () => ((await db.stockItems({ archived: true })) ?? []) as TransferItem[],
    enabled: granted,
  });
}

export function useLocationStock(enabled: boolean) {
  const granted = useMethodsGranted("stockByLocation");
  return useQuery({
    queryKey: ["db", "stockByLocation"],
    queryFn: async () => ((await db.stockByLocation(null)) ?? []) as LocationStockRow[],
    enabled: enabled && granted,
  });
}

async function written<T>(work: Promise<unknown>): Promise<T> {
  const result = (await work) as T;
  await invalidateBooks();
  return result;
}

export interface SaveTransferInput {
  id: string;
  fromLocationId: string;
  toLocationId: string;
  lines: TransferQuantity[];
  note: string | null;
}

export const saveTransfer = (input: SaveTransferInput) => written<StockTransfer>(db.saveStockTransfer(input));

export interface TransferAction {
  transferId: string;
  eventId: string;
  date: string;
  note?: string | null;
  lines?: TransferQuantity[];
  reversesId?: string;
}

export const sendTransfer = (action: TransferAction) => written<StockTransfer>(db.sendStockTransfer(action));
export const receiveTransfer = (action: TransferAction) => written<StockTransfer>(db.receiveStockTransfer(action));
export const reverseTransferEvent = (action: TransferAction) => written<StockTransfer>(db.reverseStockTransferEvent(action));
export const cancelTransfer = (action: TransferAction) => written<StockTransfer>(db.cancelStockTransfer(action));

/** An id made once when a dialog opens, so that a second press repeats the same action. */
export const newActionId = () => crypto.randomUUID();
