// The facts the settings areas' gates and badges are decided from, gathered from the
// frame, the cloud access record, the session and the businesses on this device.
import { useMemo, useSyncExternalStore } from "react";
import { useQuery } from "@tanstack/react-query";
import { activeBusiness, businessStore } from "@/device/businesses";
import { cloudAccessQuery } from "@/engine/hosts/cloud-book";
import { useBackupNudge } from "@/page/backup-state";
import { useFrame } from "@/page/frame-context";
import { ALL_GRANTS, routeBuilt } from "@/page/gate";
import { useKraStatus } from "@/kra/kra-status";
import { useSession } from "@/signin/session";
import { useRewardsOpen } from "./rewards/status";
import { useEtimsVisible } from "@/etims/etims-visible";
import { areaBadges, visibleAreas, type AreaBadge, type AreaFacts, type SettingsArea, type SettingsAreaId } from "./areas";

const OWNER_ROLE = "owner";

function useBusinessCount(): number {
  return useSyncExternalStore(businessStore.subscribe, () => businessStore.list().length);
}

export interface BookAccess {
  grants: ReadonlySet<string>;
  /** The cloud access record is still loading. */
  loading: boolean;
  isOwner: boolean;
  /** The cloud access record could not be read. */
  failed: boolean;
  retry: () => void;
}

/** The cloud access record of a cloud book; a device book's owner holds every grant. */
export function useBookAccess(isCloud: boolean): BookAccess {
  const access = useQuery({
    ...cloudAccessQuery(activeBusiness()),
    enabled: isCloud,
    meta: { inlineError: true },
  });
  const data = access.data;
  const grants = useMemo<ReadonlySet<string>>(() => (isCloud ? new Set(data?.grants ?? []) : ALL_GRANTS), [isCloud, data]);
  const retry = access.refetch;
  return useMemo(
    () =>
      isCloud
        ? {
            grants,
            loading: access.isPending,
            isOwner: data?.role?.toLowerCase() === OWNER_ROLE,
            failed: access.isError,
            retry: () => void retry(),
          }
        : { grants, loading: false, isOwner: false, failed: false, retry: () => {} },
    [isCloud, grants, access.isPending, access.isError, data, retry],
  );
}

export interface SettingsAreasView {
  areas: SettingsArea[];
  badges: Partial<Record<SettingsAreaId, AreaBadge>>;
}

export function useSettingsAreas(): SettingsAreasView {
  const frame = useFrame();
  const access = useBookAccess(frame.isCloud);
  const { session } = useSession();
  const businesses = useBusinessCount();
  const { nudge } = useBackupNudge(frame);
  // The programme is only offered to Kenyan books: other books never ask.
  const rewardsOpen = useRewardsOpen(frame.packId === "ke") === true;
  const kra = useKraStatus();
  const etimsVisible = useEtimsVisible(frame.packId) === true;
  const signedIn = session !== null;
  const modules = frame.modulesReady ? frame.gate.modules : null;
  const { grants, loading: grantsLoading, isOwner } = access;

  const areas = useMemo(() => {
    const facts: AreaFacts = {
      isCloud: frame.isCloud,
      isOwner,
      signedIn,
      grants,
      grantsLoading,
      modules,
      kraEnabled: kra?.enabled === true,
      etimsVisible,
      rewardsOpen,
      packId: frame.packId,
      standIn: (path) => !routeBuilt(path, frame.gate),
    };
    return visibleAreas(facts);
  }, [frame.isCloud, frame.packId, isOwner, signedIn, grants, grantsLoading, modules, frame.gate, rewardsOpen, kra?.enabled, etimsVisible]);

  const badges = useMemo(() => areaBadges({ businesses, backup: nudge?.kind }), [businesses, nudge?.kind]);
  return { areas, badges };
}
