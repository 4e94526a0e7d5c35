// Activation measurement on the open book: after each successful refresh of its
// counts, the watch reads the book's status from the query cache and, through the
// engine client, its journal entries and invoices from the day it was set up, then
// its posted statement lines, each only while the ones before fall short.
import type { QueryClient } from "@tanstack/react-query";
import {
  ActivationWatch,
  activityEntries,
  activityInvoices,
  browserConversionDeps,
  type ActivationBook,
  type ListedEntry,
} from "@/base/conversions";
import { db } from "@/engine/client";
import { STATUS_KEY } from "@/engine/query-client";
import { deviceIdentity, isDesktopHost } from "@/host/desktop";
import type { BookStatus } from "@/page/status";

/** The open book when it is open without a lock or an error and has a company with its creation time. */
export function activationBook(status: BookStatus | undefined): ActivationBook | null {
  if (!status?.ready || status.lockedByOtherTab || status.error) return null;
  const company = status.company;
  if (!company?.createdAt || !company.packId) return null;
  return { packId: company.packId, currency: company.currency, createdAt: company.createdAt };
}

function isCountsKey(key: readonly unknown[]): boolean {
  return key[0] === "db" && key[1] === "counts";
}

// Outside the desktop there is no device identity to send.
function deviceId(): string {
  try {
    return isDesktopHost() ? deviceIdentity() : "";
  } catch {
    return "";
  }
}

/** Starts the watch on the page's query cache; answers how to stop it. */
export function startActivationMeasurement(client: QueryClient): () => void {
  const watch = new ActivationWatch({
    conversions: browserConversionDeps(),
    now: () => Date.now(),
    book: () => activationBook(client.getQueryData<BookStatus>(STATUS_KEY)),
    counts: {
      entries: async (since) => {
        const list = db.listEntries as (range: object) => Promise<ListedEntry[]>;
        return activityEntries(await list({ from: since }));
      },
      invoices: async (since) => {
        const list = db.listInvoices as (range: object) => Promise<{ status: string }[]>;
        return activityInvoices(await list({ from: since }));
      },
      statementLines: async () => {
        const list = db.listStatementLines as (status: string) => Promise<unknown[]>;
        return (await list("posted")).length;
      },
    },
    deviceId,
    setTimeout: (run, ms) => window.setTimeout(run, ms),
    clearTimeout: (handle) => window.clearTimeout(handle as number),
  });
  const unsubscribe = client.getQueryCache().subscribe((event) => {
    if (watch.finished) return;
    if (event.type === "updated" && event.action.type === "success" && isCountsKey(event.query.queryKey)) {
      watch.countsRefreshed();
    }
  });
  return () => {
    watch.stop();
    unsubscribe();
  };
}
