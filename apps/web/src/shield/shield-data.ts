// The Shield's reads of the books and what it makes of them for a month: the
// purchases with their evidence, the lists, the buyer-initiated invoices still
// waiting, and the numbers the tax screen's cards and tab badge show.
import { queryOptions, useQuery, type QueryClient } from "@tanstack/react-query";
import { useMemo } from "react";
import { balancesQuery } from "@/page/shared-reads";
import { balanceMap, reportChart, type SignedBalance } from "@/books/reports/trial-balance";
import { companyQuery } from "@/books";
import { accountsQuery } from "@/books/book-reads";
import { db } from "@/engine/client";
import { core, type DateRange } from "@/wasm/core";
import { monthOf } from "@/workings/periods";
import { shieldPack, type ShieldPack } from "./pack";
import {
  badgeCount,
  biiReadFrom,
  biiWaiting,
  missingEtims,
  shieldLists,
  shieldPurchases,
  shieldSummary,
  type Evidence,
  type MissingEtims,
  type ShieldAccount,
  type ShieldEntry,
  type ShieldLists,
  type ShieldPurchase,
  type ShieldSummary,
} from "./shield-rules";

export const evidenceQuery = queryOptions({
  queryKey: ["db", "evidence"],
  queryFn: async () => ((await db.listPurchaseEvidence()) ?? []) as Evidence[],
});

// The evidence of the entries dated from `from` to `to` only, for a reader of those
// entries alone; under the whole list's key, so what refreshes it refreshes this.
export const periodEvidenceQuery = (from: string, to: string) =>
  queryOptions({
    queryKey: ["db", "evidence", from, to],
    queryFn: async () => ((await db.listPurchaseEvidence({ from, to })) ?? []) as Evidence[],
  });

// Entries up to today, so a purchase of a past month reversed since then is left out.
export const shieldEntriesQuery = (from: string, to: string) =>
  queryOptions({
    queryKey: ["db", "shield", "entries", from, to],
    queryFn: async () => ((await db.listEntries({ from, to })) ?? []) as ShieldEntry[],
  });

const later = (a: string, b: string) => (a > b ? a : b);

export interface ShieldMonth {
  purchases: ShieldPurchase[];
  summary: ShieldSummary;
  lists: ShieldLists;
}

export function monthPurchases(entries: readonly ShieldEntry[], accounts: readonly ShieldAccount[], evidence: readonly Evidence[], month: DateRange, today: string, pack: ShieldPack): ShieldPurchase[] {
  const rules = { check: (basis: Parameters<ShieldPack["purchaseEvidenceCheck"]>[0]) => pack.purchaseEvidenceCheck(basis, null), bii: (dates: Parameters<ShieldPack["biiStatus"]>[0]) => pack.biiStatus(dates, today) };
  return shieldPurchases(entries, accounts, evidence, rules).filter((purchase) => purchase.date >= month.from && purchase.date <= month.to);
}

export interface ShieldReads {
  month: ShieldMonth | null;
  /** Informal purchases waiting for the seller to approve, fewest days left first. */
  biiDue: ShieldPurchase[] | null;
  error: unknown;
  loading: boolean;
  refetch: () => void;
}

/** The Shield's view of `month` as of `today`; `pack` is the country pack's rules. */
export function useShieldMonth(today: string, month: DateRange, pack: ShieldPack = shieldPack): ShieldReads {
  const accounts = useQuery(accountsQuery);
  const evidence = useQuery(evidenceQuery);
  const entries = useQuery(shieldEntriesQuery(month.from, later(month.to, today)));
  const biiFrom = evidence.data ? biiReadFrom(evidence.data, today, core.addDays) : null;
  const biiEntries = useQuery({ ...shieldEntriesQuery(biiFrom ?? today, today), enabled: biiFrom !== null });
  // The pack's rules run in the core module; a failure there is the tab's error, not a crash.
  const worked = useMemo<{ month: ShieldMonth | null; biiDue: ShieldPurchase[] | null; error: unknown }>(() => {
    if (!accounts.data || !evidence.data) return { month: null, biiDue: null, error: null };
    try {
      let monthData: ShieldMonth | null = null;
      if (entries.data) {
        const purchases = monthPurchases(entries.data, accounts.data, evidence.data, month, today, pack);
        monthData = { purchases, summary: shieldSummary(purchases), lists: shieldLists(purchases) };
      }
      let biiDue: ShieldPurchase[] | null = null;
      if (biiFrom === null) biiDue = [];
      else if (biiEntries.data) biiDue = biiWaiting(monthPurchases(biiEntries.data, accounts.data, evidence.data, { from: biiFrom, to: today }, today, pack));
      return { month: monthData, biiDue, error: null };
    } catch (error) {
      return { month: null, biiDue: null, error };
    }
  }, [accounts.data, evidence.data, entries.data, biiEntries.data, biiFrom, month, today, pack]);
  const reads = [accounts, evidence, entries, biiEntries];
  return {
    month: worked.month,
    biiDue: worked.biiDue,
    error: reads.find((read) => read.error)?.error ?? worked.error,
    loading: worked.month === null || worked.biiDue === null,
    refetch: () => reads.forEach((read) => void read.refetch()),
  };
}

/** This month's purchases without an eTIMS invoice, read through the cache the tax screen shares. */
export async function readMissingEtims(client: QueryClient, today: string, pack: ShieldPack = shieldPack): Promise<MissingEtims> {
  const month = monthOf(today);
  const to = later(month.to, today);
  const [accounts, evidence, entries] = await Promise.all([
    client.fetchQuery(accountsQuery),
    client.fetchQuery(periodEvidenceQuery(month.from, to)),
    client.fetchQuery(shieldEntriesQuery(month.from, to)),
  ]);
  return missingEtims(monthPurchases(entries, accounts, evidence, month, today, pack));
}

export interface ShieldNumbers {
  /** The current month's amount at risk. */
  atRisk: number;
  /** The month's purchases in stage missing or requested, and their suppliers. */
  missing: MissingEtims;
  /** The tab's badge: tasks to do and buyer-initiated invoices due a reminder. */
  badge: number;
}

/** What the tax screen's "At risk" and "Missing eTIMS" cards and the Shield tab's badge show; null while read. */
export function useShieldNumbers(today: string, pack: ShieldPack = shieldPack): ShieldNumbers | null {
  const month = useMemo(() => monthOf(today), [today]);
  const { month: data, biiDue } = useShieldMonth(today, month, pack);
  if (!data || !biiDue) return null;
  return { atRisk: data.summary.atRisk, missing: missingEtims(data.purchases), badge: badgeCount(data.lists, biiDue) };
}

/**
 * The pack's estimate of the extra income tax for the year when `disallowed` is not
 * allowed: the fiscal year's profit to today, projected; null while read or when
 * it cannot be worked out.
 */
export function useDisallowedTax(today: string, disallowed: number, pack: ShieldPack = shieldPack): number | null {
  const company = useQuery(companyQuery);
  const accounts = useQuery(accountsQuery);
  const known = company.data !== undefined && company.data !== null;
  const fiscalYearStart = company.data?.fiscalYearStart ?? "01-01";
  const year = useMemo(() => (known ? core.fiscalYearOf(today, fiscalYearStart) : null), [known, today, fiscalYearStart]);
  const balances = useQuery({ ...balancesQuery<SignedBalance[]>({ from: year?.from ?? today, to: today }), enabled: year !== null && disallowed > 0 });
  const booksStart = company.data?.startDate ?? undefined;
  return useMemo(() => {
    if (disallowed <= 0 || !year || !accounts.data || !balances.data) return null;
    try {
      const profitToDate = core.profitAndLossFromBalances(reportChart(accounts.data), balanceMap(balances.data)).netProfit;
      return pack.disallowedTaxEstimate({ profitToDate, period: { from: year.from, to: today }, ...(booksStart ? { booksStart } : {}), disallowed });
    } catch {
      return null;
    }
  }, [disallowed, year, accounts.data, balances.data, booksStart, today, pack]);
}
