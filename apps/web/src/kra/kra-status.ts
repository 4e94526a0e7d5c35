// What the KRA gateway offers this book: asked while someone is signed in, at
// most every five minutes (and when the window regains focus or the network
// returns), never retried, and kept in the book so a failed ask still knows
// what the gateway offered.
import { queryOptions, useQuery } from "@tanstack/react-query";
import { companyQuery } from "@/books/book-reads";
import { db } from "@/engine/client";
import { queryClient } from "@/engine/query-client";
import { isAbortError } from "@/online/errors";
import { useSession } from "@/signin/session";
import { DISABLED_STATUS, KraError, kraGateway, type KraGateway, type KraStatus } from "./kra-gateway";
import { KRA_STATUS_META, readSavedStatus } from "./kra-meta";

const STATUS_FRESH_MS = 5 * 60_000;
export const KRA_STATUS_KEY = ["kra", "status"] as const;

export interface StatusDeps {
  gateway: KraGateway;
  readSaved: () => Promise<string | null>;
  save: (text: string) => Promise<unknown>;
}

const bookDeps: StatusDeps = {
  gateway: kraGateway,
  readSaved: async () => {
    const value = await db.getMeta(KRA_STATUS_META);
    return typeof value === "string" ? value : null;
  },
  save: (text) => db.setMeta(KRA_STATUS_META, text),
};

/** Keeps the status in the book; a member who may not write settings still sees it. */
function keep(deps: StatusDeps, status: KraStatus): KraStatus {
  void deps.save(JSON.stringify(status)).catch(() => {});
  return status;
}

/**
 * The gateway's answer, saved; a gateway that is switched off or refuses the
 * user gives the disabled status; any other failure the saved one, else the
 * disabled one.
 */
export async function refreshKraStatus(deps: StatusDeps = bookDeps, signal?: AbortSignal): Promise<KraStatus> {
  try {
    return keep(deps, await deps.gateway.status(signal));
  } catch (error) {
    if (isAbortError(error)) throw error;
    if (error instanceof KraError && (error.code === "kra_disabled" || error.code === "unauthorized")) return keep(deps, DISABLED_STATUS);
    const saved = readSavedStatus(await deps.readSaved().catch(() => null));
    return saved ?? DISABLED_STATUS;
  }
}

export const kraStatusQuery = queryOptions({
  queryKey: KRA_STATUS_KEY,
  queryFn: ({ signal }) => refreshKraStatus(bookDeps, signal),
  staleTime: STATUS_FRESH_MS,
  retry: false,
  refetchOnWindowFocus: true,
  // The last ask may have failed for want of a network: ask again once it is back.
  refetchOnReconnect: "always",
  meta: { inlineError: true },
});

/** A new status from the gateway (a proven PIN): shown at once and kept in the book. */
export function setKraStatus(status: KraStatus): void {
  queryClient.setQueryData(KRA_STATUS_KEY, keep(bookDeps, status));
}

/**
 * The status of a Kenyan book's gateway; undefined while first asked, and for
 * other books. Signed out, the gateway would refuse the user: it is disabled
 * without asking.
 */
export function useKraStatus(): KraStatus | undefined {
  const company = useQuery(companyQuery).data;
  const kenyan = company?.packId === "ke";
  const { session, loading } = useSession(kenyan);
  const signedIn = session !== null;
  const status = useQuery({ ...kraStatusQuery, enabled: kenyan && signedIn }).data;
  if (!kenyan || loading) return undefined;
  return signedIn ? status : DISABLED_STATUS;
}
