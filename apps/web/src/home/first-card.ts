// The reads of the home's first card, money now: the chart, the balances and the
// last months to the book's today, narrowed to the chosen branch when there is one.
// The boot asks for them, under the keys the home reads them by, as soon as the
// book's status is in, so that the card draws with the home instead of waiting
// behind the frame's own reads.
import type { QueryClient } from "@tanstack/react-query";
import { accountsQuery, BOOK_ZONE_META, bookToday, metaQuery } from "@/books/book-reads";
import { activeBusinessId } from "@/device/businesses";
import { balancesQuery, monthlyQuery } from "@/page/shared-reads";
import { statusQuery } from "@/page/status";
import { branchKey } from "./across";

export const MONTHS_SHOWN = 6;

export function moneyNowReads(today: string, narrowed?: object) {
  return {
    accounts: accountsQuery,
    balances: balancesQuery({ to: today }, narrowed),
    months: monthlyQuery(today, MONTHS_SHOWN, narrowed),
  };
}

/** The branch this device chose for the business's home, if any (it may no longer be one). */
export function readStoredBranch(businessId: string): string | null {
  try {
    return localStorage.getItem(branchKey(businessId));
  } catch {
    return null;
  }
}

// A failure stays the home's to show when it asks: nothing here is told or logged.
const quietly = { meta: { inlineError: true } };

/**
 * On a device book, whose home always shows money now to its one owner, the
 * card's reads once the status is in. With a branch
 * stored the home may narrow them once its branch list answers: only the
 * chart, which is never narrowed, is asked for then.
 */
export async function startMoneyNowReads(client: QueryClient, coreReady: Promise<unknown>): Promise<void> {
  // The status read the boot sent, not another.
  const status = await client.ensureQueryData(statusQuery);
  if (!status.ready || !status.company) return;
  void client.prefetchQuery({ ...accountsQuery, ...quietly });
  void client.prefetchQuery({ ...metaQuery(BOOK_ZONE_META), ...quietly });
  if (readStoredBranch(activeBusinessId()) !== null) return;
  // The book's today is reckoned by the core module. Until the book's own zone
  // answers, the frame's today is the pack's, and so is the home's first ask:
  // a book whose zone is on another day by now asks again, as it would anyway.
  await coreReady;
  const zone = client.getQueryData(metaQuery(BOOK_ZONE_META).queryKey);
  const reads = moneyNowReads(bookToday(status.company, zone || null));
  void client.prefetchQuery({ ...reads.balances, ...quietly });
  void client.prefetchQuery({ ...reads.months, ...quietly });
}
