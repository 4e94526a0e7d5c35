// What the sales screens plug into the rest of the page at start: the repeating
// invoices' runner in its slot, and how a run's outcome is told, which the repeating
// invoice screen shares.
import { activeBusinessId } from "@/device/businesses";
import { backgroundDb } from "@/engine/client";
import { invalidateBooks, queryClient } from "@/engine/query-client";
import { BOOK_ZONE_META, bookToday, metaQuery } from "@/books/book-reads";
import { originalCode } from "@/notify/errors";
import { openPage, reportError, toast } from "@/notify/notify";
import { registerRunner } from "@/page/runners";
import { statusQuery } from "@/page/status";
import { type DayMemory, runOutcome, startRecurringRunner } from "./recurring-runner";
import type { RecurringRunResult } from "./sales-types";

/** Tells what a run made or could not make, with the way to the invoices; `always` also tells that nothing was due. */
export function tellRun(result: RecurringRunResult, always = false): void {
  const outcome = runOutcome(result);
  if (!outcome) {
    if (always) toast.info("No invoice was due.");
    return;
  }
  const to = outcome.tab ? `/invoices?tab=${outcome.tab}` : "/invoices";
  toast[outcome.kind](outcome.title, { description: outcome.description, action: { label: "Open invoices", onClick: () => openPage(to) } });
}

async function today(): Promise<string> {
  const [status, zone] = await Promise.all([queryClient.fetchQuery(statusQuery), queryClient.fetchQuery(metaQuery(BOOK_ZONE_META))]);
  return bookToday(status.company, zone || null);
}

// Kept for the window's session: a reload or a whole-address navigation is no new start.
function lastRunMemory(): DayMemory {
  const key = `tavoro.recurring.lastRun:${activeBusinessId()}`;
  return {
    read: () => {
      try {
        return sessionStorage.getItem(key);
      } catch {
        return null;
      }
    },
    write: (day) => {
      try {
        if (day) sessionStorage.setItem(key, day);
        else sessionStorage.removeItem(key);
      } catch {
        // A browser that keeps nothing runs the day again on its next page, which the engine makes nothing of.
      }
    },
  };
}

function startRunner(): () => void {
  return startRecurringRunner({
    lastRun: lastRunMemory(),
    today,
    run: async (day) => (await backgroundDb.runRecurring(day)) as RecurringRunResult,
    tell: (result) => {
      if (result.created.length > 0) void invalidateBooks();
      tellRun(result);
    },
    fail: (error) => reportError(error, { source: "operation" }),
    notNow: (error) => originalCode(error) === "TILL_LOCKED",
    visibility: document,
  });
}

export function installSalesServices(): void {
  registerRunner("recurringInvoices", startRunner);
}
