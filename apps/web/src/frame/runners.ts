// The background work of an open book, started by the frame a few seconds after it
// mounts so the first seconds stay free for the screen. Each slot names its delay and
// when it applies; the work itself registers here when its subsystem lands.

export type RunnerId = "recurringInvoices" | "deviceSync" | "etimsOutbox" | "cloudBackups";

export interface RunnerBook {
  isCloud: boolean;
  hasCompany: boolean;
  packId: string | null;
  cloudBackupsOn: boolean;
  /** `syncInfo()` reported a sync state. */
  syncActive: boolean;
}

/** A started runner's stop; called when the frame unmounts. */
export type StopRunner = () => void;
export type StartRunner = (book: RunnerBook) => StopRunner | void;

interface RunnerSlot {
  id: RunnerId;
  delayMs: number;
  applies: (book: RunnerBook) => boolean;
}

export const RUNNER_SLOTS: readonly RunnerSlot[] = [
  { id: "recurringInvoices", delayMs: 1_500, applies: (b) => !b.isCloud && b.hasCompany },
  { id: "deviceSync", delayMs: 2_500, applies: (b) => b.hasCompany && b.syncActive },
  { id: "etimsOutbox", delayMs: 3_000, applies: (b) => !b.isCloud && b.packId === "ke" },
  { id: "cloudBackups", delayMs: 4_000, applies: (b) => !b.isCloud && b.cloudBackupsOn },
];

const registered = new Map<RunnerId, StartRunner>();

/** Plugs a runner into its slot; returns the unplugging. */
export function registerRunner(id: RunnerId, start: StartRunner): () => void {
  registered.set(id, start);
  return () => {
    if (registered.get(id) === start) registered.delete(id);
  };
}

/**
 * Starts each registered runner after its delay when it applies to the book as it is
 * then (its settings may still have been loading at mount); the result stops them all.
 */
export function startRunners(book: () => RunnerBook): StopRunner {
  const timers: ReturnType<typeof setTimeout>[] = [];
  const stops: StopRunner[] = [];
  for (const slot of RUNNER_SLOTS) {
    timers.push(
      setTimeout(() => {
        const start = registered.get(slot.id);
        const now = book();
        if (!start || !slot.applies(now)) return;
        const stop = start(now);
        if (stop) stops.push(stop);
      }, slot.delayMs),
    );
  }
  return () => {
    for (const timer of timers) clearTimeout(timer);
    for (const stop of stops.splice(0)) stop();
  };
}
