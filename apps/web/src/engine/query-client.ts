// The page's one query cache: reads are kept until a write or a change event marks
// them stale, never refetched on focus or retried, and reported when they fail
// unless the screen shows the failure itself or the engine does not serve the
// method. It sits with the engine client so the hosts and the client can mark
// reads stale without reaching up to the routing layer.
import { QueryCache, QueryClient, type Query } from "@tanstack/react-query";
import { reportError } from "@/notify/notify";
import { isUnservedError } from "./method-policy";

declare module "@tanstack/react-query" {
  interface Register {
    queryMeta: { inlineError?: boolean };
  }
}

/** The key of the book's status query (read by the routing layer). */
export const STATUS_KEY = ["status"] as const;

export function createQueryClient(): QueryClient {
  const client: QueryClient = new QueryClient({
    queryCache: new QueryCache({
      onError: (error, query) => {
        // A method the engine does not serve is a closed gate, not a failure.
        if (query.meta?.inlineError || isUnservedError(error)) return;
        reportError(error, {
          source: "operation",
          operation: "load",
          retry: () => client.refetchQueries({ queryKey: query.queryKey, exact: true }),
        });
      },
    }),
    defaultOptions: {
      queries: { staleTime: Infinity, refetchOnWindowFocus: false, retry: false },
    },
  });
  return client;
}

export const queryClient: QueryClient = createQueryClient();

/**
 * A book kept on this device answers its reads with or without a network, so
 * the cache must not hold them back while the browser says it is offline (its
 * default): only what needs the maker's services waits for the network.
 */
export function answerBookReadsOffline(client: QueryClient = queryClient): void {
  for (const key of [["db"], STATUS_KEY]) client.setQueryDefaults(key, { networkMode: "always" });
}

// The default after a successful engine write: every engine read and the status.
export function invalidateBooks(client: QueryClient = queryClient): Promise<void> {
  return client.invalidateQueries({
    predicate: (query) => query.queryKey[0] === "db" || query.queryKey[0] === "status",
  });
}

export function markStatusStale(client: QueryClient = queryClient): Promise<void> {
  return client.invalidateQueries({ queryKey: STATUS_KEY, exact: true });
}

const isFiscal = (query: Query) => query.queryKey[0] === "db" && query.queryKey[1] === "etims";
const isBooks = (query: Query) => query.queryKey[0] === "db" || query.queryKey[0] === "status";

/**
 * After a fiscal write: the fiscal reads are read again first and the rest of the
 * books after them (`rest` "refetch"), or are only marked stale ("stale") when the
 * queue's own pass reads them all again soon. The engine answers one call at a time,
 * so the receipt a user waits for does not queue behind every read of the screen.
 */
export async function invalidateFiscalFirst(rest: "refetch" | "stale", client: QueryClient = queryClient): Promise<void> {
  const others = (query: Query) => isBooks(query) && !isFiscal(query);
  if (rest === "stale") void client.invalidateQueries({ predicate: others, refetchType: "none" });
  await client.invalidateQueries({ predicate: isFiscal });
  if (rest === "refetch") await client.invalidateQueries({ predicate: others });
}
