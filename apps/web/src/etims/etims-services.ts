// The page's eTIMS services over the real engine and host: the book's eTIMS status
// query, the queries of the local device under one key, and the one outbox runner
// with its start and kick, which the screens that create fiscal or stock work call.
import { queryOptions, useQuery } from "@tanstack/react-query";
import { backgroundDb, db } from "@/engine/client";
import { invalidateFiscalFirst, queryClient } from "@/engine/query-client";
import { activeBusiness, businessStore, isCloudBook } from "@/device/businesses";
import { cloudTicket, ticketCanSign } from "@/engine/hosts/cloud-tickets";
import { isDesktopHost, isMobileHost } from "@/host/desktop";
import type { EtimsDeviceStatus } from "./agent-records";
import { isActive, isVisible, readBookEtimsStatus, type BookEtimsStatus } from "./book-status";
import { etimsAgent } from "./client";
import { linkCloudStation, runCloudStationPass, unlinkCloudStation } from "./cloud-station";
import { createSignFacade } from "./facade";
import type { DocPatch, OutboxDoc } from "./outbox-pass";
import { createEtimsRunner, type EtimsRunner } from "./runner";
import type { PendingMove, StockItemRow, StockMapping } from "./stock-pass";

/** Every query of the local device (status, tills, reports, journal, notices) sits under this key. */
export const LOCAL_ETIMS_KEY = ["etims", "local"] as const;
export const BOOK_ETIMS_KEY = ["etims", "book-status"] as const;
const BOOK_STATUS_STALE_MS = 5 * 60_000;
const DEVICE_POLL_MS = 30_000;

export const bookEtimsStatusQuery = queryOptions({
  queryKey: BOOK_ETIMS_KEY,
  queryFn: (): Promise<BookEtimsStatus> =>
    readBookEtimsStatus({
      deviceStatus: () => etimsAgent.status(),
      getMeta: async (key) => {
        const value: unknown = await db.getMeta(key);
        return typeof value === "string" ? value : null;
      },
      setMeta: async (key, value) => void (await db.setMeta(key, value)),
      taxId: async () => {
        const profile = ((await db.getBusinessProfile()) ?? {}) as { taxId?: string | null; vatRegistered?: boolean };
        return { taxId: profile.taxId ?? null, vatRegistered: profile.vatRegistered === true };
      },
      businessCount: () => businessStore.list().length,
    }),
  staleTime: BOOK_STATUS_STALE_MS,
  refetchOnWindowFocus: true,
  refetchOnReconnect: true,
  meta: { inlineError: true },
});

export function useBookEtimsStatus(enabled = true) {
  return useQuery({ ...bookEtimsStatusQuery, enabled: enabled && isDesktopHost() });
}

export const deviceStatusQuery = queryOptions({
  queryKey: [...LOCAL_ETIMS_KEY, "status"],
  queryFn: () => etimsAgent.status(),
  refetchInterval: DEVICE_POLL_MS,
  refetchOnWindowFocus: true,
  meta: { inlineError: true },
});

/** The device status stands at once, and every local eTIMS view and the book's status are read again. */
function showDeviceStatus(status?: EtimsDeviceStatus): Promise<void> {
  if (status) queryClient.setQueryData(deviceStatusQuery.queryKey, status);
  void queryClient.invalidateQueries({ queryKey: LOCAL_ETIMS_KEY, predicate: (query) => !status || query.queryKey[2] !== "status" });
  return queryClient.invalidateQueries({ queryKey: BOOK_ETIMS_KEY });
}

/** A person's command answered the device status: it is shown, and work that waited for a device goes as soon as the book's status says it is on. */
export function putDeviceStatus(status?: EtimsDeviceStatus): void {
  void showDeviceStatus(status).then(() => {
    if (status?.configured) runner.kick();
  });
}

export { isActive, isVisible };

const facade = createSignFacade(etimsAgent);

async function bookReady(): Promise<boolean> {
  const status = (await db.status()) as { ready?: boolean; lockedByOtherTab?: boolean; company?: { packId?: string } | null } | null;
  return status?.ready === true && status.lockedByOtherTab !== true && status.company?.packId === "ke";
}

/** The open cloud book's access ticket, asked for with this computer's station proof. */
const bookTicket = (force: boolean) => cloudTicket(activeBusiness().bookId ?? "", force);

const runner: EtimsRunner = createEtimsRunner(
  {
    now: () => Date.now(),
    setTimer: (run, ms) => setTimeout(run, ms),
    clearTimer: (timer) => clearTimeout(timer as ReturnType<typeof setTimeout>),
    bookReady,
    // With no device on this computer every send would only be stamped not_active
    // (losing a re-sent document's marker), so the work waits for a set-up instead.
    etimsEnabled: async () => {
      const status = await queryClient.fetchQuery(bookEtimsStatusQuery);
      return isVisible(status) && status.state !== "off";
    },
    online: () => navigator.onLine,
    nativeHost: isDesktopHost(),
    phone: isMobileHost(),
    cloudBook: isCloudBook,
    cloudPass: () =>
      runCloudStationPass({
        now: () => Date.now(),
        online: () => navigator.onLine,
        bookId: activeBusiness().bookId ?? "",
        ticket: bookTicket,
        canSign: ticketCanSign,
        heartbeat: () => backgroundDb.etimsStationHeartbeat(),
        openDocs: async () => ((await backgroundDb.etimsDocs({ open: true })) ?? []) as OutboxDoc[],
        claim: async (id) => (await backgroundDb.etimsStationClaim(id)) as OutboxDoc,
        update: (id, patch) => backgroundDb.etimsUpdateDoc(id, patch),
        complete: (id, done) => backgroundDb.etimsCompleteDoc(id, done),
        agent: etimsAgent,
      }),
    stock: {
      now: () => Date.now(),
      pendingMoves: async () => ((await backgroundDb.stockMoves({ pendingEtims: true })) ?? []) as PendingMove[],
      items: async () => ((await backgroundDb.stockItems({ archived: true })) ?? []) as StockItemRow[],
      mappings: async () => ((await backgroundDb.etimsItems()) ?? []) as StockMapping[],
      setEtims: async (id, state, error) => void (await backgroundDb.stockSetEtims(id, error === null ? { state } : { state, error })),
      setItemCode: async (key, code) => void (await backgroundDb.etimsSetItemCode(key, code)),
      stockMove: (input) => etimsAgent.stockMove(input),
    },
    openDocs: async () => ((await backgroundDb.etimsDocs({ open: true })) ?? []) as OutboxDoc[],
    reclaim: (id) => backgroundDb.etimsTakeOverDoc(id),
    outbox: {
      now: () => Date.now(),
      postSale: facade.postSale,
      postCreditNote: facade.postCreditNote,
      getDoc: facade.getDoc,
      update: (id: string, patch: DocPatch) => backgroundDb.etimsUpdateDoc(id, patch),
      complete: (id, done) => backgroundDb.etimsCompleteDoc(id, done),
    },
    deviceStatus: () => etimsAgent.status(),
    retryAll: () => etimsAgent.retry(),
    refreshStock: () => void queryClient.invalidateQueries({ predicate: (query) => query.queryKey[0] === "db" && String(query.queryKey[1]).startsWith("stock") }),
    refreshBooks: () => void invalidateFiscalFirst("refetch"),
    // Only shown: a kick from here would start the next pass at once, and the
    // runner would never rest while a device is set up.
    refreshEtims: (status) => void showDeviceStatus(status),
    fail: () => {},
  },
  (kick) => {
    window.addEventListener("online", kick);
    document.addEventListener("visibilitychange", () => {
      if (document.visibilityState === "visible") kick();
    });
  },
);

/** Starts the runner once (later calls do nothing): its listeners, and a pass at once. */
export function startEtimsOutbox(): void {
  runner.start();
}

/** A pass now, or right after the running one: screens call it after creating fiscal or stock work. */
export function kickEtimsOutbox(): void {
  runner.kick();
}

/** Makes this computer the open cloud book's signing station, and starts signing. */
export async function linkThisComputer(): Promise<unknown> {
  const status = await linkCloudStation({ ticket: bookTicket, link: () => db.etimsStationLink() });
  // The renewed ticket carries the signing right: the documents waiting go now.
  runner.kick();
  return status;
}

/** Removes the open cloud book's signing station. */
export function unlinkStation(): Promise<unknown> {
  return unlinkCloudStation({ ticket: bookTicket, unlink: () => db.etimsStationUnlink() });
}
