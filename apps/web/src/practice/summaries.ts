// Reading the month of every cloud client: whom to read first, at most four
// books at a time through the remote engine client, and the session's cache
// of what was read, kept per signed-in user so another user never sees it.
import { toDbError } from "@/base/db-error";
import { readStoredJson, writeStoredJson } from "@/device/storage";
import { readSummary, type PracticeSummary } from "@/pack/pack-file";
import type { CloudClient } from "@/clients/client-list";

export const SUMMARIES_KEY = "tavoro.practice.summaries";
/** A summary of the console's month read this recently is not read again on entering. */
export const SUMMARY_FRESH_MS = 300_000;
export const MAX_PARALLEL_READS = 4;
export const UNREADABLE_SUMMARY = "Couldn't read these books";

export interface CachedSummary {
  at: number;
  periodEnd: string;
  summary: PracticeSummary;
}

/** The cached summaries of `owner`; another owner's cache counts as empty. */
export function cachedSummaries(owner: string): Record<string, CachedSummary> {
  const raw = readStoredJson("session", SUMMARIES_KEY);
  if (typeof raw !== "object" || raw === null) return {};
  const { owner: cachedOwner, entries } = raw as { owner?: unknown; entries?: unknown };
  if (cachedOwner !== owner || typeof entries !== "object" || entries === null) return {};
  const kept: Record<string, CachedSummary> = {};
  for (const [key, value] of Object.entries(entries as Record<string, unknown>)) {
    const entry = (typeof value === "object" && value !== null ? value : {}) as Record<string, unknown>;
    const summary = readSummary(entry.summary);
    if (summary && typeof entry.at === "number" && typeof entry.periodEnd === "string") {
      kept[key] = { at: entry.at, periodEnd: entry.periodEnd, summary };
    }
  }
  return kept;
}

/** Keeps one summary; the cache of a different owner is dropped first. */
export function cacheSummary(owner: string, key: string, entry: CachedSummary): void {
  const entries = cachedSummaries(owner);
  entries[key] = entry;
  writeStoredJson("session", SUMMARIES_KEY, { owner, entries });
}

/**
 * The cloud clients to read on entering, in order: never read, read for
 * another month, then read too long ago; clients being read are left out.
 */
export function clientsToRead(
  clients: readonly CloudClient[],
  cache: Readonly<Record<string, CachedSummary>>,
  periodEnd: string,
  nowMs: number,
  reading: ReadonlySet<string> = new Set(),
): CloudClient[] {
  const rank = (client: CloudClient): number | null => {
    const cached = cache[client.key];
    if (!cached) return 0;
    if (cached.periodEnd !== periodEnd) return 1;
    return nowMs - cached.at > SUMMARY_FRESH_MS ? 2 : null;
  };
  return clients
    .filter((client) => !reading.has(client.key))
    .map((client) => ({ client, rank: rank(client) }))
    .filter((item): item is { client: CloudClient; rank: number } => item.rank !== null)
    .sort((a, b) => a.rank - b.rank)
    .map((item) => item.client);
}

export type ReadOutcome = { summary: PracticeSummary } | { error: { code?: string; message: string } };

/** One client's read: the summary, or the failure's code and words. */
export async function readOne(read: () => Promise<unknown>): Promise<ReadOutcome> {
  try {
    const summary = readSummary(await read());
    return summary ? { summary } : { error: { code: "INVALID_REPLY", message: UNREADABLE_SUMMARY } };
  } catch (error) {
    const failure = toDbError(error, { message: UNREADABLE_SUMMARY, code: "UNKNOWN" });
    return { error: { ...(failure.code ? { code: failure.code } : {}), message: failure.message } };
  }
}

/** Runs `work` over `items`, at most `limit` at a time, in the items' order. */
export async function inParallel<T>(items: readonly T[], limit: number, work: (item: T) => Promise<void>): Promise<void> {
  let next = 0;
  const lane = async () => {
    while (next < items.length) {
      const item = items[next]!;
      next += 1;
      await work(item);
    }
  };
  await Promise.all(Array.from({ length: Math.min(limit, items.length) }, lane));
}
