// The page's one query cache: reads are kept until a write or a change event marks
// them stale, never refetched on focus or retried, and reported when they fail
// unless the screen shows the failure itself.
import { QueryCache, QueryClient } from "@tanstack/react-query";
import { reportError } from "@/app/notify";
import { STATUS_KEY } from "@/app/status";
import { setStatusStaleHook } from "@/engine/status-stale";

declare module "@tanstack/react-query" {
  interface Register {
    queryMeta: { inlineError?: boolean };
  }
}

export function createQueryClient(): QueryClient {
  const client: QueryClient = new QueryClient({
    queryCache: new QueryCache({
      onError: (error, query) => {
        if (query.meta?.inlineError) return;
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

// The default after a successful engine write: every engine read and the status.
export function invalidateBooks(client: QueryClient = queryClient): Promise<void> {
  return client.invalidateQueries({
    predicate: (query) => query.queryKey[0] === "db" || query.queryKey[0] === "status",
  });
}

export function markStatusStale(client: QueryClient = queryClient): Promise<void> {
  return client.invalidateQueries({ queryKey: STATUS_KEY, exact: true });
}

setStatusStaleHook(() => void markStatusStale());
