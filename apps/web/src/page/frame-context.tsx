// What the frame and every screen inside it read of the open business: its status,
// today, the module switches, the gate, the counts, and the quick actions.
import { createContext, useContext, useMemo, type ReactNode } from "react";
import { queryOptions, useQuery } from "@tanstack/react-query";
import { useRouteBuilt } from "@/kit/route-built";
import { bookContext } from "./book-context";
import { useBookToday } from "./book-today";
import { countsQuery, myHomeQuery } from "./shared-reads";
import { statusQuery, type BookStatus } from "./status";
import { MethodGateProvider } from "@/kit/overlays/gate";
import type { MoneyDirection } from "./entry-points";
import { useBookAccess } from "./book-access";
import {
  closedToLeaver,
  methodOffered,
  moduleOn,
  modulesFrom,
  routeVisible,
  useClosedMethodsVersion,
  type FrameGateContext,
} from "./gate";
import { gatedCall } from "./reads";

export interface Counts {
  entries: number;
  pendingStatementLines: number;
  unpaidInvoices?: number;
  overdueInvoices: number;
}

export interface QuickActions {
  /** Closes the quick-add sheet and opens the record-money sheet; absent until it exists. */
  openRecord?: (direction: MoneyDirection) => void;
  /** Opens the quick-add sheet; absent when no quick-add action is allowed. */
  openQuickAdd?: () => void;
}

export interface FrameData {
  status: BookStatus | undefined;
  today: string;
  isCloud: boolean;
  packId: string | null;
  gate: FrameGateContext;
  /** The module switches have been read (or failed to be): views that depend on them may decide. */
  modulesReady: boolean;
  offers: (method: string) => boolean;
  shows: (path: string) => boolean;
  counts: Counts | undefined;
  quick: QuickActions;
  /** The signed-in member's id in a cloud book, as the engine knows them; absent otherwise. */
  userId?: string | null;
}

export const modulesQuery = queryOptions({
  queryKey: ["db", "modules"],
  queryFn: () => gatedCall("listModules"),
  meta: { inlineError: true },
});

const FrameContext = createContext<FrameData | null>(null);

export function useFrame(): FrameData {
  const frame = useContext(FrameContext);
  if (!frame) throw new Error("useFrame needs the application frame around it");
  return frame;
}

/** The frame's data, or null for a part drawn outside the frame (on its own in a test). */
export function useFrameIfAny(): FrameData | null {
  return useContext(FrameContext);
}

/** The frame's quick actions, for any screen inside it. */
export function useQuickActions(): QuickActions {
  return useFrame().quick;
}

/** The gate and facts of the open book, without the quick actions. */
export function useFrameFacts(): Omit<FrameData, "quick"> {
  const status = useQuery(statusQuery).data;
  const today = useBookToday();
  const isCloud = bookContext().isCloud;
  const modules = useQuery(modulesQuery);
  const closedVersion = useClosedMethodsVersion();
  const { built, areaBuilt } = useRouteBuilt();
  const access = useBookAccess(isCloud);
  const gate = useMemo<FrameGateContext>(
    () => ({
      modules: modulesFrom(modules.data),
      grants: access.grants,
      grantsLoading: access.loading,
      branchRestricted: false,
      built,
      areaBuilt,
    }),
    [modules.data, access.grants, access.loading, built, areaBuilt],
  );
  const hasCompany = !!status?.company;
  // A member whose employment has ended reads their own space and asks for nothing.
  const homeAsked = hasCompany && !modules.isPending && moduleOn(gate, "self_service") && methodOffered("myHome", gate);
  const home = useQuery({ ...myHomeQuery, enabled: homeAsked }).data as { readOnly?: unknown } | undefined;
  const leaver = homeAsked && home?.readOnly === true;
  const countsOn = hasCompany && methodOffered("counts", gate);
  const counts = useQuery({ ...countsQuery(today), enabled: countsOn, meta: { inlineError: true } }).data as
    | Counts
    | undefined;
  return useMemo(
    () => ({
      status,
      today,
      isCloud,
      packId: status?.company?.packId ?? null,
      gate,
      modulesReady: !modules.isPending,
      // `closedVersion` re-runs the gate when the engine closes a method.
      offers: (method: string) => closedVersion >= 0 && methodOffered(method, gate) && !(leaver && closedToLeaver(method)),
      shows: (path: string) => routeVisible(path, gate),
      counts: countsOn ? counts : undefined,
      userId: access.userId,
    }),
    [status, today, isCloud, gate, modules.isPending, closedVersion, countsOn, counts, access.userId, leaver],
  );
}

export function FrameProvider({ value, children }: { value: FrameData; children: ReactNode }) {
  const methodGate = useMemo(
    () => ({ allows: value.offers, shows: value.shows, cloud: value.isCloud }),
    [value.offers, value.shows, value.isCloud],
  );
  return (
    <FrameContext.Provider value={value}>
      <MethodGateProvider gate={methodGate}>{children}</MethodGateProvider>
    </FrameContext.Provider>
  );
}
