// The cloud copy runner of a device book: woken at start, hourly, on coming back
// online, when the page shows again and after a large statement import, it makes
// one copy when one is due. Ordinary failures back off; a permanent one is reported
// once and stops it until the user acts; signed out, copies wait.
import { backoffMs, copyDue } from "./rules";

export const LARGE_IMPORT_LINES = 25;
const HOURLY_MS = 3_600_000;
const RETRY_SLACK_MS = 1_000;

/** What the runner reads of the book before each wake. */
export interface RunnerReading {
  /** Backups set up here and cloud copies not switched off. */
  wanted: boolean;
  lastAt: string | null;
  lastFingerprint: string | null;
  fingerprint: string;
}

export interface RunnerDeps {
  now: () => number;
  online: () => boolean;
  visible: () => boolean;
  read: () => Promise<RunnerReading>;
  /** Makes, uploads and notes one copy. */
  copy: () => Promise<void>;
  /** Told of a permanent failure, once. */
  report: (error: unknown) => void;
  isPermanent: (error: unknown) => boolean;
  isSignedOut: (error: unknown) => boolean;
  /** Runs `run` after `ms` (once), answering the cancel. */
  after: (run: () => void, ms: number) => () => void;
  /** Runs `run` every `ms`, answering the cancel. */
  every: (run: () => void, ms: number) => () => void;
}

export interface CloudRunner {
  wake(): Promise<void>;
  /** A statement import added lines; a large one marks the book freshly imported. */
  imported(lines: number): void;
  /** "Back up now": one copy at once (or the one being made), the failure state reset. */
  runNow(): Promise<void>;
  stop(): void;
  readonly failures: number;
  readonly halted: boolean;
}

export function createCloudRunner(deps: RunnerDeps): CloudRunner {
  let reading = false;
  let copying: Promise<void> | null = null;
  let halted = false;
  let stopped = false;
  let failures = 0;
  let lastFailureAt: number | null = null;
  let imported = false;
  let cancelRetry: (() => void) | null = null;
  const cancelHourly = deps.every(() => void runner.wake(), HOURLY_MS);

  // One copy in flight: a second caller waits for the same copy and its outcome.
  function attempt(): Promise<void> {
    if (copying) return copying;
    const copy = (async () => {
      await deps.copy();
      failures = 0;
      lastFailureAt = null;
      imported = false;
    })();
    copying = copy;
    const done = () => {
      if (copying === copy) copying = null;
    };
    copy.then(done, done);
    return copy;
  }

  function failed(error: unknown): void {
    // Switched off meanwhile: nothing to retry or report.
    if (stopped || deps.isSignedOut(error)) return;
    if (deps.isPermanent(error)) {
      halted = true;
      deps.report(error);
      return;
    }
    failures += 1;
    lastFailureAt = deps.now();
    cancelRetry?.();
    const wait = backoffMs(failures);
    cancelRetry = deps.after(() => void runner.wake(), wait + RETRY_SLACK_MS);
  }

  const runner: CloudRunner = {
    async wake() {
      if (stopped || reading || copying || halted || !deps.visible()) return;
      reading = true;
      let book: RunnerReading;
      try {
        book = await deps.read();
      } catch {
        return;
      } finally {
        reading = false;
      }
      if (!book.wanted) return;
      const due = copyDue({
        now: deps.now(),
        online: deps.online(),
        lastAt: book.lastAt === null ? null : Date.parse(book.lastAt),
        lastFingerprint: book.lastFingerprint,
        fingerprint: book.fingerprint,
        imported,
        failures,
        lastFailureAt,
      });
      // "Back up now" may have started a copy while the book was read.
      if (!due || copying || stopped) return;
      try {
        await attempt();
      } catch (error) {
        failed(error);
      }
    },
    imported(lines) {
      if (lines < LARGE_IMPORT_LINES) return;
      imported = true;
      void runner.wake();
    },
    async runNow() {
      failures = 0;
      lastFailureAt = null;
      halted = false;
      await attempt();
    },
    stop() {
      stopped = true;
      cancelHourly();
      cancelRetry?.();
    },
    get failures() {
      return failures;
    },
    get halted() {
      return halted;
    },
  };
  return runner;
}
