// What the routing layer needs to know of this window's business beyond its
// status: whether it is a cloud book, whether this window handed its books to
// another, the other businesses on this device, and the handoff and restore
// actions. The businesses layer fills it in at start; until then it describes a
// device book with nothing else on the device.
import { useSyncExternalStore } from "react";

export type ReleaseAnswer = "released" | "busy" | "no-answer" | { unsaved: string[] };

export interface OtherBusiness {
  id: string;
  name: string;
}

export interface BookContext {
  isCloud: boolean;
  otherBusinesses: () => OtherBusiness[];
  switchTo: (id: string) => Promise<void>;
  askRelease: (options?: { force?: boolean }) => Promise<ReleaseAnswer>;
  // Whether no window holds the books now, and the wait until none does.
  booksFree: () => Promise<boolean>;
  whenBooksFree: (signal: AbortSignal) => Promise<void>;
  // Answers other windows' requests for the books while they are open here; returns the stop.
  listenForTakeover: () => () => void;
  // Opens restore from a backup without replacing this business; absent until it exists.
  openRestore?: () => void;
}

let context: BookContext = {
  isCloud: false,
  otherBusinesses: () => [],
  switchTo: async () => {},
  askRelease: async () => "no-answer",
  booksFree: async () => false,
  whenBooksFree: () => new Promise<void>(() => {}),
  listenForTakeover: () => () => {},
};

export function setBookContext(next: Partial<BookContext>): void {
  context = { ...context, ...next };
}

export function bookContext(): BookContext {
  return context;
}

let moved = false;
const movedListeners = new Set<() => void>();

// This window gave its books to another window: the root view shows the moved screen.
export function markWindowMoved(): void {
  moved = true;
  for (const listener of movedListeners) listener();
}

export function useWindowMoved(): boolean {
  return useSyncExternalStore(
    (listener) => {
      movedListeners.add(listener);
      return () => movedListeners.delete(listener);
    },
    () => moved,
  );
}
