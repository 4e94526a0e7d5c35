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
    queryFn: async () => ((await db.getMeta(key)) ?? null) as string | null,
  });

const TIME_ZONE_KEY = "business.timezone";

// The meta value may be the bare zone or a JSON text of it.
function zoneFrom(stored: string | null): string | null {
  if (!stored) return null;
  let zone = stored;
  try {
    const parsed: unknown = JSON.parse(stored);
    if (typeof parsed === "string") zone = parsed;
  } catch {
    // A bare zone name.
  }
  return zone.trim() || null;
}

/** The book's date now: the instant in the book's zone, else its pack's zone. */
export function bookToday(company: Pick<Company, "packId"> | null | undefined, storedZone: string | null, now: Date = new Date()): string {
  const zone = zoneFrom(storedZone) ?? core.packTimeZone(company?.packId ?? "");
  try {
    return core.booksToday(now.toISOString(), zone);
  } catch {
    return core.booksToday(now.toISOString(), core.packTimeZone(company?.packId ?? ""));
  }
}

/** The book's today once the company and its zone are read. */
export function useBookToday(): string | undefined {
  const company = useQuery(companyQuery);
  const zone = useQuery(metaQuery(TIME_ZONE_KEY));
  if (company.isPending || zone.isPending) return undefined;
  return bookToday(company.data, zone.data ?? null);
}
