// The console's reads of its cloud clients' months: cached ones shown at once,
// the rest read on entering (four at a time), every one on "Refresh", one on
// "Try again"; each answer lands in the table as it arrives.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import type { SummaryRead } from "./rows";
import type { Client, CloudClient } from "@/clients/client-list";
import { readCloudSummary } from "@/clients/clients";
import {
  MAX_PARALLEL_READS,
  cacheSummary,
  cachedSummaries,
  clientsToRead,
  inParallel,
  readOne,
} from "./summaries";

export interface Summaries {
  readOf: (client: Client) => SummaryRead;
  reading: boolean;
  refresh: () => void;
  retry: (client: CloudClient) => void;
}

export function useSummaries(cloud: readonly CloudClient[], owner: string | null, periodEnd: string): Summaries {
  const [reads, setReads] = useState<Record<string, SummaryRead>>({});
  const [busy, setBusy] = useState(0);
  const reading = useRef(new Set<string>());

  const read = useCallback(
    (clients: readonly CloudClient[]) => {
      if (!owner || clients.length === 0) return;
      for (const client of clients) reading.current.add(client.key);
      setBusy((count) => count + 1);
      void inParallel(clients, MAX_PARALLEL_READS, async (client) => {
        const outcome = await readOne(() => readCloudSummary(client, periodEnd));
        const at = Date.now();
        if ("summary" in outcome) cacheSummary(owner, client.key, { at, periodEnd, summary: outcome.summary });
        reading.current.delete(client.key);
        setReads((current) => ({ ...current, [client.key]: "summary" in outcome ? { summary: outcome.summary, at } : outcome }));
      }).finally(() => setBusy((count) => count - 1));
    },
    [owner, periodEnd],
  );

  // On entering, and as cloud clients appear: whoever has no fresh summary of this month.
  useEffect(() => {
    if (!owner) return;
    read(clientsToRead(cloud, cachedSummaries(owner), periodEnd, Date.now(), reading.current));
  }, [cloud, owner, periodEnd, read]);

  const refresh = useCallback(() => {
    const idle = cloud.filter((client) => !reading.current.has(client.key));
    read(idle);
  }, [cloud, read]);

  const retry = useCallback(
    (client: CloudClient) => {
      if (reading.current.has(client.key)) return;
      setReads((current) => ({ ...current, [client.key]: null }));
      read([client]);
    },
    [read],
  );

  // What the session already holds for this user and month is shown before any read.
  const cache = useMemo(() => (owner && reads ? cachedSummaries(owner) : {}), [owner, reads]);
  const readOf = useCallback(
    (client: Client): SummaryRead => {
      if (client.kind === "pack") return { summary: client.pack.summary, at: Date.parse(client.pack.madeAt) };
      const read = reads[client.key];
      if (read !== undefined) return read;
      const cached = cache[client.key];
      return cached && cached.periodEnd === periodEnd ? { summary: cached.summary, at: cached.at } : null;
    },
    [reads, cache, periodEnd],
  );

  return { readOf, reading: busy > 0, refresh, retry };
}
