// Reading a sister company's own book: its currency and chart, and its balances
// at the day before the period and at its end.
import type { BusinessRecord } from "@/device/businesses";
import { SisterBooksError, withSisterBooks } from "@/engine/sister-books";
import type { DbClient } from "@/engine/client";
import type { ChartAccount, EntityFigures } from "../group-types";
import { dayBefore, toBalances } from "./gather-rules";

export interface SisterChart {
  currency: string;
  accounts: ChartAccount[];
}

interface TrialRows {
  total?: { rows?: { accountId: string; debit: number; credit: number }[] };
}

async function companyCurrency(client: DbClient): Promise<string> {
  const status = (await client.status()) as { company?: { currency?: unknown } | null } | null;
  const currency = status?.company?.currency;
  if (typeof currency !== "string" || currency === "") throw new SisterBooksError("UNAVAILABLE");
  return currency;
}

async function chartOf(client: DbClient): Promise<ChartAccount[]> {
  const accounts = (await client.listAccounts()) as ChartAccount[] | null;
  return Array.isArray(accounts) ? accounts : [];
}

async function balancesAt(client: DbClient, to: string) {
  const report = (await client.trialBalance({ to })) as TrialRows | null;
  return toBalances(report?.total?.rows ?? []);
}

export function readSisterChart(business: BusinessRecord): Promise<SisterChart> {
  return withSisterBooks(business, async (client) => {
    const currency = await companyCurrency(client);
    return { currency, accounts: await chartOf(client) };
  });
}

export function readSisterFigures(business: BusinessRecord, entityId: string, from: string, to: string): Promise<EntityFigures> {
  return withSisterBooks(business, async (client) => {
    const currency = await companyCurrency(client);
    const accounts = await chartOf(client);
    const opening = await balancesAt(client, dayBefore(from));
    const closing = await balancesAt(client, to);
    return { entityId, currency, accounts, opening, closing };
  });
}
