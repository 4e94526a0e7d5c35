// The sharing status the frame's chip and the devices page show, kept by the sync
// runner: one store for the page, whose subscribers hear of a change only when
// some field changed.
import { useSyncExternalStore } from "react";

export type SyncPhase = "off" | "synced" | "syncing" | "offline" | "paused" | "error";
export type SyncReason = "removed" | "unread" | "stale" | "outdated";

export interface SyncStatus {
  phase: SyncPhase;
  message: string | null;
  pending: number;
  lastSyncedAt: string | null;
  reason: SyncReason | null;
  /** Open conflicts (what sync undid or skipped here) still to look at. */
  conflicts: number;
}

export const SYNC_MESSAGES = {
  synced: "Up to date on all your devices",
  syncing: "Sending your changes",
  offline: "Offline. Changes are saved here and send when you're back online.",
  removed: "This device was removed from sharing. Your books are still here.",
  unread: "A change from another device couldn't be read. Sharing stopped so nothing is lost.",
  stale: "This device has been away a long time. Get a fresh copy in Settings → Your other devices.",
  tooLarge: "One change is too large to send. Contact support.",
  held: "Another device is saving the same record. Trying again shortly.",
  outdated: "Another device has a newer Tavoro. Update this app to keep sharing.",
} as const;

export interface StatusStore {
  get(): SyncStatus;
  set(change: Partial<SyncStatus>): void;
  subscribe(listener: () => void): () => void;
}

export const OFF_STATUS: SyncStatus = { phase: "off", message: null, pending: 0, lastSyncedAt: null, reason: null, conflicts: 0 };

/** The chip's words for its count of open conflicts. */
export const clashedCount = (count: number) => `${count} clashed ${count === 1 ? "change" : "changes"}`;

export function createStatusStore(initial: SyncStatus = OFF_STATUS): StatusStore {
  let current = initial;
  const listeners = new Set<() => void>();
  return {
    get: () => current,
    set(change) {
      const next = { ...current, ...change };
      const keys = Object.keys(next) as (keyof SyncStatus)[];
      if (keys.every((key) => next[key] === current[key])) return;
      current = next;
      for (const listener of [...listeners]) listener();
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

export const syncStatus: StatusStore = createStatusStore();

export function useSyncStatus(store: StatusStore = syncStatus): SyncStatus {
  return useSyncExternalStore(store.subscribe, store.get, store.get);
}

/** The chip's words per phase; nothing while sharing is off. */
export const CHIP: Record<Exclude<SyncPhase, "off">, { label: string; hint: string }> = {
  synced: { label: "Up to date", hint: "Your other devices have every change" },
  syncing: { label: "Sending changes", hint: "Sending and receiving changes" },
  offline: { label: "Offline", hint: "Changes send when you're back online" },
  paused: { label: "Sharing paused", hint: "See how to resume" },
  error: { label: "Sharing stopped", hint: "See how to fix it" },
};
