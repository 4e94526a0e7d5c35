// Finding each sister company's books among the businesses this page knows, the
// day before a period, the balances of a trial balance, and what to say when a
// company's figures cannot be had.
import type { BusinessRecord } from "@/device/businesses";
import { SisterBooksError } from "@/engine/sister-books";
import type { BalanceRow, GroupBook, GroupEntity } from "../group-types";
import { GROUP_WORDS } from "../group-words";

/** The book a business holds: the cloud book's id for cloud books, else the business id. */
export function bookRef(business: Pick<BusinessRecord, "mode" | "id" | "bookId">): GroupBook {
  return business.mode === "cloud" ? { mode: "cloud", id: business.bookId || business.id } : { mode: "device", id: business.id };
}

export function sameBook(a: GroupBook, b: GroupBook): boolean {
  return a.mode === b.mode && a.id === b.id;
}

/** The first business holding the company's books that the user still reaches here. */
export function businessFor(book: GroupBook | null | undefined, businesses: readonly BusinessRecord[]): BusinessRecord | null {
  if (!book) return null;
  return businesses.find((business) => !business.noAccess && !business.movedTo && sameBook(bookRef(business), book)) ?? null;
}

/** The calendar day before a "YYYY-MM-DD" date, without time zones. */
export function dayBefore(date: string): string {
  const [year, month, day] = date.split("-").map(Number) as [number, number, number];
  const previous = new Date(Date.UTC(year, month - 1, day - 1));
  return previous.toISOString().slice(0, 10);
}

/** One balance per trial-balance row, in its order: debit less credit. */
export function toBalances(rows: readonly { accountId: string; debit: number; credit: number }[]): BalanceRow[] {
  return rows.map((row) => ({ accountId: row.accountId, signed: row.debit - row.credit }));
}

/** What a sister company shows when its figures cannot be had. */
export function problemText(entity: Pick<GroupEntity, "name">, business: BusinessRecord | null, failure: unknown): string | null {
  if (!business) return GROUP_WORDS.notOnDevice(entity.name);
  if (failure === null || failure === undefined) return null;
  if (failure instanceof SisterBooksError && failure.code === "IN_USE") return GROUP_WORDS.inUse(entity.name);
  return GROUP_WORDS.unreadable(entity.name);
}

/** The period is locked when an open lock has both its first and its last day. */
export function lockOfPeriod<T extends { from: string; to: string }>(locks: readonly T[], from: string, to: string): T | null {
  return locks.find((lock) => lock.from === from && lock.to === to) ?? null;
}
