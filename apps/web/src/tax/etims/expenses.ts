// The recorded expenses a KRA invoice may back: the Shield's purchases of a range of
// dates, each with its amount including input VAT, as KRA's totals are.
import { queryOptions, useQuery, type QueryClient } from "@tanstack/react-query";
import { accountsQuery } from "@/books/book-reads";
import { shieldPack, type ShieldPack } from "@/shield/pack";
import { evidenceQuery, monthPurchases, shieldEntriesQuery } from "@/shield/shield-data";
import type { ShieldPurchase } from "@/shield/shield-rules";
import type { ExpenseCandidate } from "./purchase-rules";

export interface DayRange {
  from: string;
  to: string;
}

export function candidateOf(purchase: ShieldPurchase): ExpenseCandidate {
  return {
    entryId: purchase.entryId,
    date: purchase.date,
    amount: purchase.amount + (purchase.inputVat ?? 0),
    supplierName: purchase.supplierName ?? null,
    supplierPin: purchase.supplierPin ?? null,
    invoiceRef: purchase.invoiceRef ?? null,
  };
}

/** The candidates of a range as of `today`, read through the Shield's own queries. */
export async function fetchExpenseCandidates(queryClient: QueryClient, range: DayRange, today: string, pack: ShieldPack = shieldPack): Promise<ExpenseCandidate[]> {
  const to = range.to > today ? range.to : today;
  const [accounts, evidence, entries] = await Promise.all([queryClient.fetchQuery(accountsQuery), queryClient.fetchQuery(evidenceQuery), queryClient.fetchQuery(shieldEntriesQuery(range.from, to))]);
  return monthPurchases(entries, accounts, evidence, range, today, pack).map(candidateOf);
}

export const expenseCandidatesQuery = (queryClient: QueryClient, range: DayRange, today: string) =>
  queryOptions({
    queryKey: ["db", "shield", "candidates", range.from, range.to, today],
    queryFn: () => fetchExpenseCandidates(queryClient, range, today),
  });

export function useExpenseCandidates(queryClient: QueryClient, range: DayRange, today: string, enabled: boolean) {
  return useQuery({ ...expenseCandidatesQuery(queryClient, range, today), enabled });
}
