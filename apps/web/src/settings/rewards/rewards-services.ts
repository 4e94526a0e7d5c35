// What the rewards part plugs into the rest of the page at start: the store
// that keeps the referral code a link brought, the activity reports after the
// engine calls that move a book's counts, and the attribution claim inside the
// app host. Reports and the claim wait on measurement consent, asked each time.
import { analyticsConsented, setReferralStore } from "@/base/telemetry";
import { db, setAfterCallHook } from "@/engine/client";
import { invoke, isDesktopHost, isMobileHost } from "@/host/desktop";
import type { WebService } from "@/online/web-service";
import { analyticsDisabled, createActivityReporter, type RewardsActivityCounts } from "./activity-reports";
import { claimAttribution } from "./attribution";
import { readReferral, recordReferral } from "./referral-store";

export interface RewardsServicesDeps {
  /** Measurement consent granted and analytics not switched off on this device. */
  consented: () => boolean;
  online: () => boolean;
  inAppHost: () => boolean;
  installReferrer: () => Promise<string | null>;
  packId: () => Promise<string | null>;
  readActivity: () => Promise<RewardsActivityCounts>;
  service?: WebService;
  setTimer?: (run: () => void, ms: number) => unknown;
}

function packOfStatus(status: unknown): string | null {
  const company = (status as { company?: { packId?: unknown } | null } | null)?.company;
  return typeof company?.packId === "string" ? company.packId : null;
}

export function defaultRewardsServicesDeps(): RewardsServicesDeps {
  return {
    consented: () => analyticsConsented() && !analyticsDisabled(),
    online: () => typeof navigator === "undefined" || navigator.onLine !== false,
    inAppHost: isDesktopHost,
    installReferrer: async () => (isMobileHost() ? ((await invoke<string | null>("install_referrer")) ?? null) : null),
    packId: async () => packOfStatus(await db.status()),
    readActivity: async () => (await db.rewardsActivity()) as RewardsActivityCounts,
  };
}

export interface RewardsServices {
  /** The attribution claim, settled; it runs at most once a run and never fails. */
  claimed: Promise<void>;
  /** The activity report under way, if any, settled. */
  whenIdle: () => Promise<void>;
}

export function installRewardsServices(deps: RewardsServicesDeps = defaultRewardsServicesDeps()): RewardsServices {
  setReferralStore({ record: (code, kind) => void recordReferral(code, kind), kind: () => readReferral()?.kind ?? null });
  const reporter = createActivityReporter({
    consented: deps.consented,
    online: deps.online,
    packId: deps.packId,
    readActivity: deps.readActivity,
    service: deps.service,
    setTimer: deps.setTimer,
  });
  setAfterCallHook((method) => void reporter.afterCall(method));
  // The claim is first needed as the run starts: a referral that installed the
  // app is known before any screen asks for the code.
  const claimed = claimAttribution({
    inAppHost: deps.inAppHost,
    consented: deps.consented,
    installReferrer: deps.installReferrer,
    service: deps.service,
  });
  return { claimed, whenIdle: () => reporter.whenIdle() };
}
