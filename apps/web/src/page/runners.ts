// The background work of an open book, started by the frame a few seconds after it
// mounts so the first seconds stay free for the screen. Each slot names its delay and
// when it applies; the work itself registers here when its subsystem lands. Most
// slots look at the book once, at their delay; a following slot also starts and
// stops later, whenever the book's settings come to match it or stop matching.

export type RunnerId = "recurringInvoices" | "deviceSync" | "etimsOutbox" | "cloudBackups";

export interface RunnerBook {
  isCloud: boolean;
  hasCompany: boolean;
  packId: string | null;
  cloudBackupsOn: boolean;
  /** The engine offers `runRecurring` here: its module is on and the user may use it. */
  recurringOn: boolean;
  /** `syncInfo()` reported a sync state. */
  syncActive: boolean;
}

/** A started runner's stop; called when the frame unmounts or its slot no longer applies. */
export type StopRunner = () => void;
export type StartRunner = (book: RunnerBook) => StopRunner | void;

interface RunnerSlot {
  id: RunnerId;
  delayMs: number;
  applies: (book: RunnerBook) => boolean;
  /** Started and stopped with `applies` after the delay, not only looked at once. */
  follows?: true;
}

export const RUNNER_SLOTS: readonly RunnerSlot[] = [
  { id: "recurringInvoices", delayMs: 1_500, applies: (b) => !b.isCloud && b.hasCompany && b.recurringOn },
  { id: "deviceSync", delayMs: 2_500, applies: (b) => b.hasCompany && b.syncActive },
  // On a cloud book the runner is the book's eTIMS station; it itself keeps phones and browsers out.
  { id: "etimsOutbox", delayMs: 3_000, applies: (b) => b.isCloud || b.packId === "ke" },
  // Switched on and off from the backups page, and on by protecting the books.
  { id: "cloudBackups", delayMs: 4_000, applies: (b) => !b.isCloud && b.cloudBackupsOn, follows: true },
];

const registered = new Map<RunnerId, StartRunner>();

/** Plugs a runner into its slot; returns the unplugging. */
export function registerRunner(id: RunnerId, start: StartRunner): () => void {
  registered.set(id, start);
  return () => {
    if (registered.get(id) === start) registered.delete(id);
  };
}

/** The runners of one mount of the frame. */
export interface RunnerTable {
  /** The book changed: following slots whose delay has passed start or stop to match it. */
  refresh(): void;
  /** The frame closes: every runner stops, and none starts later. */
  stop(): void;
}

/**
 * Starts each registered runner after its delay when it applies to the book as it is
 * then (its settings may still have been loading at mount). A following slot keeps
 * one runner at most, started or stopped on each refresh to match the book.
 */
export function startRunners(book: () => RunnerBook): RunnerTable {
  const timers: ReturnType<typeof setTimeout>[] = [];
  const running = new Map<RunnerId, StopRunner | undefined>();
  const following: RunnerSlot[] = [];
  let closed = false;

  const settle = (slot: RunnerSlot) => {
    const start = registered.get(slot.id);
    const now = book();
    const applies = slot.applies(now);
    if (!running.has(slot.id)) {
      if (start && applies) running.set(slot.id, start(now) ?? undefined);
      return;
    }
    if (start && applies) return;
    const stop = running.get(slot.id);
    running.delete(slot.id);
    stop?.();
  };

  for (const slot of RUNNER_SLOTS) {
    timers.push(
      setTimeout(() => {
        if (slot.follows) following.push(slot);
        settle(slot);
      }, slot.delayMs),
    );
  }
  return {
    refresh() {
      if (!closed) following.forEach(settle);
    },
    stop() {
      closed = true;
      for (const timer of timers) clearTimeout(timer);
      const stops = [...running.values()];
      running.clear();
      for (const stop of stops) stop?.();
    },
  };
}
