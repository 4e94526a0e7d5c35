// The page's one sync runner for the open book and what the set-up flows use of
// the rest of the page: the engine client, the books' backup protection and
// their cloud backups. The runner flushes every few seconds while the page is
// visible and restarts when the browser comes back online.
import { CLOUD_BACKUP_META } from "@/base/constants";
import { openSecret } from "@/device/secret-sealer";
import { activeBusinessId } from "@/device/businesses";
import { db, methodServed } from "@/engine/client";
import { queryClient } from "@/engine/query-client";
import { webService } from "@/online/web-service";
import { BACKUP_SECRET_META } from "@/page/backup-state";
import { decryptBackup } from "@/wasm/sealing";
import { keyFromText } from "./sync-crypto";
import { createSyncRunner, type SyncConflict, type SyncEngine, type SyncInfo, type SyncReject, type SyncRunner } from "./sync-runner";
import { createSyncBackend, syncService } from "./sync-service";
import { readSpaceMembers } from "./space-members";
import { noteSyncSnapshot, type SetupDeps, type SetupEngine } from "./sync-setup";
import { SYNC_MESSAGES, syncStatus } from "@/page/sync-status";

export const FLUSH_EVERY_MS = 4_000;

/** What the devices page reads of what sync did not carry through. */
export interface SyncListsEngine {
  syncConflicts(): Promise<SyncConflict[]>;
  syncConflictDismiss(id: string): Promise<unknown>;
  syncRejects(): Promise<SyncReject[]>;
}

export const syncEngine: SyncEngine & SetupEngine & SyncListsEngine = {
  syncInfo: () => db.syncInfo() as Promise<SyncInfo>,
  syncKey: () => db.syncKey() as Promise<string | null>,
  syncRead: (budget) => db.syncRead(budget),
  syncAck: (through) => db.syncAck(through),
  syncApply: (incoming) => db.syncApply(incoming),
  syncRule: () => db.syncRule(),
  syncTurnOn: (argument) => db.syncTurnOn(argument),
  syncTurnOff: () => db.syncTurnOff(),
  status: () => db.status(),
  getMeta: (key) => db.getMeta(key),
  setMeta: (key, value) => db.setMeta(key, value),
  importDatabase: (bytes) => db.importDatabase(bytes),
  syncConflicts: () => db.syncConflicts() as Promise<SyncConflict[]>,
  syncConflictDismiss: (id) => db.syncConflictDismiss(id),
  syncRejects: () => db.syncRejects() as Promise<SyncReject[]>,
};

let current: { runner: SyncRunner; end: () => void } | null = null;
let starting = 0;

export function stopSync(): void {
  starting += 1;
  current?.end();
  current = null;
}

/** Starts (or restarts) sharing for the open book. */
export async function startSync(): Promise<void> {
  stopSync();
  const attempt = starting;
  const [info, keyText] = await Promise.all([syncEngine.syncInfo(), syncEngine.syncKey()]);
  if (attempt !== starting) return;
  if (!info.state || !keyText) {
    syncStatus.set({ phase: "off", message: null, pending: 0, reason: null, conflicts: 0 });
    return;
  }
  syncStatus.set({ pending: info.pending, conflicts: info.conflicts });
  const backend = createSyncBackend({ spaceId: info.state.spaceId });
  const runner = createSyncRunner({
    engine: syncEngine,
    backend,
    key: keyFromText(keyText),
    state: info.state,
    status: syncStatus,
    refresh: () => void queryClient.invalidateQueries(),
    receives: methodServed("syncApply"),
    members: () => readSpaceMembers(),
  });
  syncStatus.set({ phase: "syncing", message: SYNC_MESSAGES.syncing, reason: null });
  const visible = () => document.visibilityState === "visible";
  const timer = setInterval(() => {
    if (visible()) void runner.flush();
  }, FLUSH_EVERY_MS);
  const onOnline = () => {
    syncStatus.set({ phase: "syncing", message: SYNC_MESSAGES.syncing });
    void startSync();
  };
  const onOffline = () => syncStatus.set({ phase: "offline", message: SYNC_MESSAGES.offline });
  const onVisibility = () => {
    if (!visible() && navigator.onLine) void runner.flush();
  };
  window.addEventListener("online", onOnline);
  window.addEventListener("offline", onOffline);
  document.addEventListener("visibilitychange", onVisibility);
  current = {
    runner,
    end: () => {
      runner.stop();
      clearInterval(timer);
      window.removeEventListener("online", onOnline);
      window.removeEventListener("offline", onOffline);
      document.removeEventListener("visibilitychange", onVisibility);
    },
  };
  if (!navigator.onLine) onOffline();
  runner.start();
}

async function backupRecoveryKey(): Promise<string | null> {
  const stored = await db.getMeta(BACKUP_SECRET_META);
  if (typeof stored !== "string" || stored === "") return null;
  const opened = await openSecret(activeBusinessId(), BACKUP_SECRET_META, stored);
  if (!opened) return null;
  try {
    const secret = JSON.parse(opened.plain) as { recoveryKey?: unknown };
    return typeof secret.recoveryKey === "string" && secret.recoveryKey !== "" ? secret.recoveryKey : null;
  } catch {
    return null;
  }
}

function readJsonObject(stored: unknown): Record<string, unknown> {
  try {
    const value: unknown = typeof stored === "string" ? JSON.parse(stored) : null;
    return typeof value === "object" && value !== null ? (value as Record<string, unknown>) : {};
  } catch {
    return {};
  }
}

async function cloudBackupBusinessId(): Promise<string> {
  const stored = await db.getMeta(CLOUD_BACKUP_META);
  const value = readJsonObject(stored);
  if (typeof value.businessId === "string" && value.businessId !== "") return value.businessId;
  const businessId = activeBusinessId();
  await db.setMeta(
    CLOUD_BACKUP_META,
    JSON.stringify({ businessId, off: value.off === true, lastAt: value.lastAt ?? null, fingerprint: value.fingerprint ?? null }),
  );
  return businessId;
}

async function latestCloudBackup(businessId: string): Promise<Uint8Array | null> {
  const listed = await webService.fetch(`/api/backups?businessId=${encodeURIComponent(businessId)}`, { credentials: "include" });
  if (!listed.ok) return null;
  const { backups } = (await listed.json()) as { backups?: { name: string }[] };
  const newest = backups?.[0];
  if (!newest) return null;
  const file = await webService.fetch(`/api/backups/${encodeURIComponent(businessId)}/${encodeURIComponent(newest.name)}`, {
    credentials: "include",
  });
  return file.ok ? new Uint8Array(await file.arrayBuffer()) : null;
}

export function pageSetupDeps(): SetupDeps {
  return {
    engine: syncEngine,
    service: syncService,
    backupRecoveryKey,
    cloudBackupBusinessId,
    latestCloudBackup,
    decryptBackup,
    userAgent: navigator.userAgent,
    origin: window.location.origin,
  };
}

/** Where the books stand in their space's feed, or null while they share nothing. */
export async function syncFeedPosition(): Promise<{ spaceId: string; cursor: number } | null> {
  if (!methodServed("syncInfo")) return null;
  const { state } = await syncEngine.syncInfo();
  return state ? { spaceId: state.spaceId, cursor: state.cursor } : null;
}

/** Tells the service a cloud backup holds the feed up to `position`, so a joining device may start from it. */
export function noteBackupInFeed(position: { spaceId: string; cursor: number }): Promise<void> {
  return noteSyncSnapshot(pageSetupDeps(), position.spaceId, position.cursor);
}
