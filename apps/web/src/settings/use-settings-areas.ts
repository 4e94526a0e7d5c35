// The facts the settings areas' gates and badges are decided from, gathered from the
// frame, the cloud access record, the session and the businesses on this device.
import { useMemo, useSyncExternalStore } from "react";
import { businessStore } from "@/device/businesses";
import { useBackupNudge } from "@/page/backup-state";
import { useFrame } from "@/page/frame-context";
import { routeBuilt } from "@/page/gate";
import { useBookAccess } from "@/page/book-access";
import { useKraStatus } from "@/kra/kra-status";
import { useSession } from "@/signin/session";
import { useRewardsOpen } from "@/rewards-common/status";
import { useEtimsVisible } from "@/etims/etims-visible";
import { areaBadges, visibleAreas, type AreaBadge, type AreaFacts, type SettingsArea, type SettingsAreaId } from "./areas";

function useBusinessCount(): number {
  return useSyncExternalStore(businessStore.subscribe, () => businessStore.list().length);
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
