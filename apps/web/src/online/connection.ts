// Whether a cloud book is reachable right now, for the connection indicator:
// the browser's own network flag, whether the book's event stream is open, and
// the last change someone else made.
import { useSyncExternalStore } from "react";

export interface LastChange {
  actor: unknown;
  /** Milliseconds since the epoch. */
  at: number;
}

export interface ConnectionState {
  network: boolean;
  /** True once the book's event stream opened, false after its error, null before. */
  connected: boolean | null;
  online: boolean;
  lastChange: LastChange | null;
}

export function connectionState(
  network: boolean,
  connected: boolean | null,
  lastChange: LastChange | null = null,
): ConnectionState {
  return { network, connected, online: network && connected !== false, lastChange };
}

export function networkOnline(): boolean {
  return typeof navigator === "undefined" || navigator.onLine !== false;
}

/** Calls the listener when the browser goes online or offline; answers the unsubscribe. */
export function subscribeNetwork(listener: () => void): () => void {
  if (typeof window === "undefined") return () => {};
  window.addEventListener("online", listener);
  window.addEventListener("offline", listener);
  return () => {
    window.removeEventListener("online", listener);
    window.removeEventListener("offline", listener);
  };
}

export function useNetworkOnline(): boolean {
  return useSyncExternalStore(subscribeNetwork, networkOnline, () => true);
}
