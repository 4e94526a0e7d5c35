// The repeating invoices' runner of an open book: the invoices whose dates have come
// are made once when the book opens, and again when the window comes back into view
// on a later day (a laptop woken the next morning). The engine never makes one date's
// invoice twice, so a second run on the same day only costs a call; the runner still
// skips it, and tells nothing when nothing was made. The day of the last run outlives
// the page (a reload, a whole-address navigation), so only a new start or a new day runs.
import type { RecurringRunResult } from "./sales-types";

export interface RunOutcome {
  kind: "success" | "warning";
  title: string;
  description?: string;
  /** The invoices tab that shows what the run made or could not make. */
  tab?: "drafts" | "unpaid" | "repeating";
}

/** What a run made and what it could not, as the user hears it; null when nothing happened. */
export function runOutcome(result: RecurringRunResult): RunOutcome | null {
  const made = result.created.length;
  if (result.failed.length > 0) {
    return {
      kind: "warning",
      title: result.failed.map((failure) => `${failure.scheduleName}: ${failure.error}`).join(" "),
      description: made > 0 ? `${made} ${made === 1 ? "invoice was" : "invoices were"} made all the same.` : undefined,
      tab: "repeating",
    };
  }
  if (made === 0) return null;
  const drafts = result.created.filter((item) => !item.issued).length;
  const names = [...new Set(result.created.map((item) => item.scheduleName))].join(", ");
  return {
    kind: "success",
    title: `${made} ${made === 1 ? "invoice" : "invoices"} made`,
    description: drafts === made ? `${names}: kept as ${made === 1 ? "a draft" : "drafts"} to check and issue.` : names,
    tab: drafts === made ? "drafts" : drafts === 0 ? "unpaid" : undefined,
  };
}

/** The part of the page the runner watches: whether the window is in view, and its changes. */
export interface Visibility {
  readonly visibilityState: DocumentVisibilityState;
  addEventListener(type: "visibilitychange", listener: () => void): void;
  removeEventListener(type: "visibilitychange", listener: () => void): void;
}

export interface RecurringRunnerDeps {
  /** The book's date now. */
  today: () => Promise<string>;
  run: (today: string) => Promise<RecurringRunResult>;
  tell: (result: RecurringRunResult) => void;
  /** The run failed as a whole; the next day the window comes into view tries again. */
  fail: (error: unknown) => void;
  /**
   * The books cannot take the run just now (a till locked until its cashier's PIN):
   * nothing is told, and the same day is tried again after `retryMs`.
   */
  notNow?: (error: unknown) => boolean;
  retryMs?: number;
  visibility: Visibility;
  /** The day the book was last run, kept beyond this page; null when it must run again. */
  lastRun?: DayMemory;
}

export interface DayMemory {
  read(): string | null;
  write(day: string | null): void;
}

const RETRY_NOT_NOW_MS = 60_000;

/** Runs at once and on each later day the window becomes visible; answers the stop. */
export function startRecurringRunner(deps: RecurringRunnerDeps): () => void {
  let lastDay: string | null = deps.lastRun?.read() ?? null;
  const remember = (day: string | null) => {
    lastDay = day;
    deps.lastRun?.write(day);
  };
  let busy = false;
  let stopped = false;
  let retry: ReturnType<typeof setTimeout> | undefined;

  const runToday = async () => {
    if (busy || stopped) return;
    busy = true;
    try {
      const today = await deps.today();
      if (stopped || today === lastDay) return;
      remember(today);
      const result = await deps.run(today);
      if (!stopped) deps.tell(result);
    } catch (error) {
      if (stopped) return;
      if (deps.notNow?.(error)) {
        remember(null);
        clearTimeout(retry);
        retry = setTimeout(() => void runToday(), deps.retryMs ?? RETRY_NOT_NOW_MS);
      } else {
        deps.fail(error);
      }
    } finally {
      busy = false;
    }
  };
  const onVisibility = () => {
    if (deps.visibility.visibilityState === "visible") void runToday();
  };

  deps.visibility.addEventListener("visibilitychange", onVisibility);
  void runToday();
  return () => {
    stopped = true;
    clearTimeout(retry);
    deps.visibility.removeEventListener("visibilitychange", onVisibility);
  };
}
