// The section's reads and the steps that talk to both KRA and the books: refreshing
// and matching the supplier invoices, and telling KRA the answer on one of them.
import { queryOptions, type QueryClient } from "@tanstack/react-query";
import { db } from "@/engine/client";
import { core } from "@/wasm/core";
import type { EtimsClient } from "@/etims/client";
import { fetchExpenseCandidates } from "./expenses";
import type { KraLineView } from "./accept-rules";
import { autoMatches, candidateRange, mayTellKra, refreshPurchases, tellKraInput, type KraPurchaseRow } from "./purchase-rules";

export const kraPurchasesQuery = queryOptions({
  queryKey: ["db", "etims", "purchases"],
  queryFn: async () => ((await db.etimsPurchases()) ?? []) as KraPurchaseRow[],
});

export const kraLinesQuery = (id: string) =>
  queryOptions({
    queryKey: ["db", "etims", "lines", id],
    queryFn: async () => ((await db.etimsPurchaseLines(id)) ?? []) as KraLineView[],
    retry: false,
  });

const metaText = async (key: string): Promise<string | null> => {
  const value: unknown = await db.getMeta(key);
  return typeof value === "string" ? value : null;
};

/** Fetches KRA's list into the books, then matches the stored invoices to the recorded expenses. */
export async function refreshAndMatch(client: Pick<EtimsClient, "purchases">, queryClient: QueryClient, today: string): Promise<void> {
  await refreshPurchases({
    client,
    save: async (rows) => void (await db.etimsSavePurchases(rows)),
    getMeta: metaText,
    setMeta: async (key, value) => void (await db.setMeta(key, value)),
    now: () => new Date().toISOString(),
  });
  const rows = ((await db.etimsPurchases()) ?? []) as KraPurchaseRow[];
  const candidates = await fetchExpenseCandidates(queryClient, candidateRange(rows, today, core.addDays), today);
  const matches = autoMatches(rows, candidates);
  if (matches.length > 0) await db.etimsSetMatches(matches);
}

/**
 * Tells KRA the decided answer and marks the invoice told; answers the row as the books now hold it.
 * The row is read again first: an answer the books hold back (another device's, or one the other
 * devices have not yet agreed on) is not told, so KRA hears one answer however many devices gave one.
 */
export async function tellKra(client: Pick<EtimsClient, "acceptPurchase">, row: KraPurchaseRow, today: string): Promise<KraPurchaseRow> {
  const rows = ((await db.etimsPurchases()) ?? []) as KraPurchaseRow[];
  const current = rows.find((one) => one.id === row.id) ?? row;
  // An answer given long ago, or one of a device gone for good, is claimed for this device
  // first: KRA is told once the other devices agree none of them took it over.
  if (current.kraHold === "reclaim" || current.kraHold === "stranded") return (await db.etimsTakeOverPurchase(current.id)) as KraPurchaseRow;
  if (!mayTellKra(current)) return current;
  await client.acceptPurchase(tellKraInput(current, today));
  return (await db.etimsPurchaseSent(row.id)) as KraPurchaseRow;
}

export const invalidateEtims = (queryClient: QueryClient) =>
  queryClient.invalidateQueries({ predicate: (query) => query.queryKey[0] === "db" && ["etims", "meta", "shield", "entries", "bills", "evidence"].includes(String(query.queryKey[1])) });
