// The backup actions other screens share: one backup run at a time (to a file, the
// share sheet or the cloud), the cloud copy runner of the open book, and restoring a
// backup file into it.
import { useSyncExternalStore } from "react";
import { CLOUD_BACKUP_META } from "@/base/constants";
import { DbError } from "@/base/db-error";
import { recordEvent } from "@/base/telemetry";
import { activeBusinessId } from "@/device/businesses";
import { db } from "@/engine/client";
import { methodServed } from "@/engine/method-policy";
import { queryClient } from "@/engine/query-client";
import { isDesktopHost } from "@/host/desktop";
import { reportError, toast } from "@/notify/notify";
import { sessionQuery } from "@/signin/session";
import { decryptBackup } from "@/wasm/sealing";
import { SET_UP_FIRST, canShareBackup, makeBackupFile, noteBackupMade, saveBackupFile, shareBackupFile } from "./backup-file";
import { CloudBackupError, cloudBackups } from "./cloud-api";
import { createCloudRunner, type CloudRunner } from "./cloud-runner";
import { cloudCopiesOn, loadCloudState, saveCloudState } from "./cloud-state";
import { bookFingerprint, restoreSecret } from "./rules";
import { readBackupSecret } from "./secret";
import { noteBackupInFeed, syncFeedPosition } from "../sync/sync-runtime";

export const BACKUP_QUERY_ROOT = ["backups"] as const;
const CHECKLIST_BACKUP_META = "checklist.backup";

export type BackupMode = "auto" | "save" | "share";

function localToday(): string {
  const at = new Date();
  const pad = (n: number) => String(n).padStart(2, "0");
  return `${at.getFullYear()}-${pad(at.getMonth() + 1)}-${pad(at.getDate())}`;
}

async function readFingerprint(): Promise<string> {
  return bookFingerprint((await db.counts({ today: localToday() })) as Parameters<typeof bookFingerprint>[0]);
}

/** After any backup: the checklist's step is done and the backup reads are fresh. */
async function afterBackup(at: Date): Promise<void> {
  await db.setMeta(CHECKLIST_BACKUP_META, at.toISOString()).catch(() => {});
  await Promise.all([
    queryClient.invalidateQueries({ queryKey: ["db", "meta"] }),
    queryClient.invalidateQueries({ queryKey: BACKUP_QUERY_ROOT }),
  ]);
}

/** One cloud copy: made, uploaded, noted in the book. */
async function makeCloudCopy(): Promise<void> {
  const businessId = activeBusinessId();
  const state = (await loadCloudState()) ?? { businessId: null, off: false, lastAt: null, fingerprint: null };
  const fingerprint = await readFingerprint();
  // Read before the file is made: the service may drop the feed up to the noted
  // position, so it must never pass what the copy holds.
  const feedPosition = await syncFeedPosition().catch(() => null);
  const backup = await makeBackupFile();
  await cloudBackups.upload(state.businessId ?? businessId, backup.bytes, backup.meta);
  const at = new Date();
  await noteBackupMade("cloud", at);
  await saveCloudState({ ...state, lastAt: at.toISOString(), fingerprint }, businessId);
  // A note that does not arrive only means a joining device reads more of the feed.
  if (feedPosition) await noteBackupInFeed(feedPosition).catch(() => {});
  await afterBackup(at);
}

// The copy being made, which a second request joins: one copy in flight per page.
// While the runner makes one, the page's backup buttons wait as for their own run.
let copyInFlight: Promise<void> | null = null;

function copyToCloud(): Promise<void> {
  if (!copyInFlight) {
    copyInFlight = makeCloudCopy().finally(() => {
      copyInFlight = null;
      notifyBusy();
    });
    notifyBusy();
  }
  return copyInFlight;
}

const BACKUP_FAILED = "Couldn't create this backup";

/** A failed backup, reported once: the cloud service's own words, else the shared report. */
export function reportBackupFailure(error: unknown): void {
  if (error instanceof CloudBackupError) toast.error(BACKUP_FAILED, { id: `backup-${error.code}`, description: error.message });
  else reportError(error, { source: "operation", operation: "backup" });
}

// The runner of the open book, while it runs.
let runner: CloudRunner | null = null;

// Only signed out do copies wait uncounted; a service that cannot be reached, or a
// copy that timed out, backs off like any other failure.
function isSignedOut(error: unknown): boolean {
  return error instanceof CloudBackupError && error.code === "signed_out";
}

/**
 * Starts the cloud copy runner of the open book, in place of any before it; the
 * result stops it. The frame starts and stops it as the book's setting changes.
 */
export function startCloudCopies(): () => void {
  runner?.stop();
  const businessId = activeBusinessId();
  const started = createCloudRunner({
    now: () => Date.now(),
    online: () => navigator.onLine !== false,
    visible: () => document.visibilityState !== "hidden",
    read: async () => {
      const [protection, state, fingerprint, session] = await Promise.all([
        readBackupSecret(businessId),
        loadCloudState(),
        readFingerprint(),
        // Offline the session query would wait for the network; no copy is due then anyway.
        navigator.onLine === false ? null : queryClient.fetchQuery(sessionQuery),
      ]);
      return {
        // Signed out, copies wait: the service knows the device by the session.
        wanted: protection.kind === "set" && cloudCopiesOn(state) && session !== null,
        lastAt: state?.lastAt ?? null,
        lastFingerprint: state?.fingerprint ?? null,
        fingerprint,
      };
    },
    copy: copyToCloud,
    report: reportBackupFailure,
    isPermanent: (error) => error instanceof CloudBackupError && error.permanent,
    isSignedOut,
    after: (run, ms) => {
      const timer = setTimeout(run, ms);
      return () => clearTimeout(timer);
    },
    every: (run, ms) => {
      const timer = setInterval(run, ms);
      return () => clearInterval(timer);
    },
  });
  const wake = () => void started.wake();
  const onVisible = () => {
    if (document.visibilityState === "visible") wake();
  };
  window.addEventListener("online", wake);
  document.addEventListener("visibilitychange", onVisible);
  runner = started;
  wake();
  return () => {
    started.stop();
    window.removeEventListener("online", wake);
    document.removeEventListener("visibilitychange", onVisible);
    if (runner === started) runner = null;
  };
}

export function cloudCopiesImported(lines: number): void {
  runner?.imported(lines);
}

/** The books were protected again (the runner of books protected elsewhere is already running). */
export function cloudCopiesProtected(): void {
  void runner?.wake();
}

/**
 * One copy at once through the runner (which then clears its failures), or joining
 * the copy already being made; the toast says so only once a copy is in the cloud.
 */
async function backUpToCloudNow(): Promise<void> {
  if (runner) await runner.runNow();
  else await copyToCloud();
  toast.success("Backed up to the cloud");
}

export async function setCloudCopies(on: boolean): Promise<void> {
  const state = (await loadCloudState()) ?? { businessId: null, off: false, lastAt: null, fingerprint: null };
  await saveCloudState({ ...state, off: !on }, activeBusinessId());
  // The frame's runner follows the setting: started by this refresh, or stopped.
  await queryClient.invalidateQueries({ queryKey: ["db", "meta", CLOUD_BACKUP_META] });
  toast.success(on ? "Cloud backup switched on" : "Cloud backup switched off");
}

/** Deletes every cloud copy of the business and switches cloud copies off; answers the count. */
export async function deleteCloudCopies(): Promise<number> {
  const state = (await loadCloudState()) ?? { businessId: null, off: true, lastAt: null, fingerprint: null };
  const deleted = await cloudBackups.deleteAll(state.businessId ?? activeBusinessId());
  await saveCloudState({ ...state, off: true, lastAt: null, fingerprint: null }, activeBusinessId());
  await Promise.all([
    queryClient.invalidateQueries({ queryKey: ["db", "meta", CLOUD_BACKUP_META] }),
    queryClient.invalidateQueries({ queryKey: BACKUP_QUERY_ROOT }),
  ]);
  return deleted;
}

// One backup run at a time in this page.
let busy = false;
const busyListeners = new Set<() => void>();
function notifyBusy() {
  for (const listener of busyListeners) listener();
}
function setBusy(next: boolean) {
  busy = next;
  notifyBusy();
}

export type BackupOutcome = "saved" | "downloaded" | "shared" | "cloud" | "cancelled" | "not-set-up" | null;

// Runs one backup unless another is running (then answers null at once); a
// failure is reported and answers null, unprotected books answer "not-set-up".
async function exclusively(work: () => Promise<BackupOutcome>): Promise<BackupOutcome> {
  if (busy) return null;
  setBusy(true);
  try {
    return await work();
  } catch (error) {
    if (error instanceof DbError && error.message === SET_UP_FIRST) return "not-set-up";
    reportBackupFailure(error);
    return null;
  } finally {
    setBusy(false);
  }
}

/** The cloud card's "Back up now": a cloud copy, as one of the page's backup runs. */
export function backUpToCloud(): Promise<BackupOutcome> {
  return exclusively(async () => {
    await backUpToCloudNow();
    return "cloud";
  });
}

/**
 * Backs the open book up: `auto` makes a cloud copy when cloud copies are on, else
 * shares the file where the device can, else saves it. Answers null at once while
 * another run is going, and "not-set-up" when backups are not protected here.
 */
export function runBackup(mode: BackupMode = "auto"): Promise<BackupOutcome> {
  return exclusively(async () => {
    if (mode === "auto" && cloudCopiesOn(await loadCloudState())) {
      await backUpToCloudNow();
      return "cloud";
    }
    const backup = await makeBackupFile();
    const share = mode === "share" || (mode === "auto" && canShareBackup());
    const outcome: BackupOutcome = share
      ? await shareBackupFile(backup).then((how) => (how === "shared" ? "shared" : how === "saved" ? savedHow() : "cancelled"))
      : (await saveBackupFile(backup))
        ? savedHow()
        : "cancelled";
    if (outcome === "cancelled") return outcome;
    const at = new Date();
    await noteBackupMade(outcome === "shared" ? "share" : "file", at);
    await afterBackup(at);
    toast.success(outcome === "shared" ? "Backup shared" : outcome === "saved" ? "Backup saved" : "Backup downloaded");
    return outcome;
  });
}

// The desktop program's save dialog wrote the file; a browser handed it to its downloads.
function savedHow(): BackupOutcome {
  return isDesktopHost() ? "saved" : "downloaded";
}

export function useBackupBusy(): boolean {
  return useSyncExternalStore(
    (listener) => {
      busyListeners.add(listener);
      return () => busyListeners.delete(listener);
    },
    () => busy || copyInFlight !== null,
  );
}

export interface RestoredBooks {
  companyName: string;
}

/** Opens the file with the typed secret and replaces the open book with it. */
export async function restoreBackup(file: Uint8Array, typed: string, companyName: string): Promise<RestoredBooks> {
  const book = await decryptBackup(file, restoreSecret(typed));
  await db.importDatabase(book);
  if (methodServed("syncInfo") && methodServed("syncTurnOff")) {
    const sync = (await db.syncInfo().catch(() => null)) as { enabled?: boolean } | null;
    if (sync?.enabled) await db.syncTurnOff();
  }
  recordEvent("restore_completed");
  await queryClient.invalidateQueries();
  const name = companyName || "Your books";
  toast.success(`${name} restored`);
  return { companyName: name };
}
