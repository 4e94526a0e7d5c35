// What the sales screens plug into the rest of the page at start: the repeating
// invoices' runner in its slot, and how a run's outcome is told, which the repeating
// invoice screen shares.
import { db } from "@/engine/client";
import { invalidateBooks, queryClient } from "@/engine/query-client";
import { BOOK_ZONE_META, bookToday, metaQuery } from "@/books/book-reads";
import { originalCode } from "@/notify/errors";
import { openPage, reportError, toast } from "@/notify/notify";
import { registerRunner } from "@/page/runners";
import { statusQuery } from "@/page/status";
import { runOutcome, startRecurringRunner } from "./recurring-runner";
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

function startRunner(): () => void {
  return startRecurringRunner({
    today,
    run: async (day) => (await db.runRecurring(day)) as RecurringRunResult,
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
