// What the tax screens plug into the rest of the page at start: the returns due soon,
// for the home's queue and "Coming up". The workings load when first asked.
import type { QueryClient } from "@tanstack/react-query";
import { registerEntryPoint } from "@/page/entry-points";

export function installTaxServices(client: QueryClient): void {
  registerEntryPoint("taxDeadlines", async (today, horizonDays) => {
    const [{ readUpcomingDeadlines }, { taxPackFunctions }] = await Promise.all([import("./tax-data"), import("@/workings/tax-pack")]);
    return readUpcomingDeadlines(client, taxPackFunctions, today, horizonDays);
  });
}
