// The engine reads the books' forms and dialogs share, under the `db` query keys that
// every write marks stale, and the book's own today.
import { queryOptions, useQuery } from "@tanstack/react-query";
import { db } from "@/engine/client";
import { core } from "@/wasm/core";
import type { Account } from "./record/categories";

export interface Company {
  name: string;
  currency: string;
  packId: string;
  fiscalYearStart?: string;
  startDate: string | null;
  lockDate: string | null;
}

export interface BusinessProfile {
  vatRegistered?: boolean;
  taxId?: string | null;
  phone?: string | null;
  address?: string | null;
  tillNumber?: string | null;
  paybill?: string | null;
}

export const companyQuery = queryOptions({
  queryKey: ["db", "company"],
  queryFn: async () => (await db.company()) as Company | null,
});

export const accountsQuery = queryOptions({
  queryKey: ["db", "accounts"],
  queryFn: async () => (await db.listAccounts()) as Account[],
});

export const businessProfileQuery = queryOptions({
  queryKey: ["db", "profile"],
  queryFn: async () => ((await db.getBusinessProfile()) ?? {}) as BusinessProfile,
});

export const metaQuery = (key: string) =>
  queryOptions({
    queryKey: ["db", "meta", key],
    queryFn: async (): Promise<string | null> => {
      const value = await db.getMeta(key);
      return typeof value === "string" ? value : null;
    },
  });

export const BOOK_ZONE_META = "business.timezone";

/** The book's date now: the instant in the book's zone, else its pack's zone. */
export function bookToday(company: Pick<Company, "packId"> | null | undefined, zone: string | null, now: Date = new Date()): string {
  const packId = company?.packId ?? null;
  try {
    return core.booksToday(zone, packId, now);
  } catch {
    // A zone this device cannot read: the pack's zone still gives the book's day.
    return core.booksToday(null, packId, now);
  }
}

/** The book's today once the company and its zone are read. */
export function useBookToday(): string | undefined {
  const company = useQuery(companyQuery);
  const zone = useQuery(metaQuery(BOOK_ZONE_META));
  if (company.isPending || zone.isPending) return undefined;
  return bookToday(company.data, typeof zone.data === "string" && zone.data ? zone.data : null);
}
