// The background runner that keeps fiscal work moving without the user: one pass
// at a time reports pending stock movements, signs the book's open outbox documents
// and nudges the agent to resend what it still holds for KRA. A kick during a pass
// is remembered and runs exactly one more pass after it; the end of a pass sets one
// timer for the earliest next time its steps asked for.
import type { EtimsDeviceStatus } from "./agent-records";
import type { CloudPassReport } from "./cloud-station";
import { HALTING_WORDS } from "./errors";
import { runOutboxPass, type OutboxDoc, type OutboxPassDeps, type OutboxPassReport } from "./outbox-pass";
import { runStockPass, type StockPassDeps, type StockPassReport } from "./stock-pass";

export const FIRST_PASS_MS = 3_000;
const MIN_DELAY_MS = 1_000;
const AFTER_SIGNED_MS = 1_000;
const AFTER_FAILURE_MS = 60_000;
const NUDGE_MS = 120_000;
/** How soon a pass looks again at a sale waiting for the book's devices to agree who sends it. */
const HELD_MS = 5_000;

export interface RunnerDeps {
  now(): number;
  setTimer(run: () => void, ms: number): unknown;
  clearTimer(timer: unknown): void;
  /** The book is ready, not locked by another tab, and of the Kenyan pack. */
  bookReady(): Promise<boolean>;
  /** The book's eTIMS status (kept up to five minutes) says enabled; a failure to read it counts as off. */
  etimsEnabled(): Promise<boolean>;
  online(): boolean;
  nativeHost: boolean;
  /** The interface runs on a phone, which never serves as a cloud book's station. */
  phone: boolean;
  /** The open book is a cloud book: its pass is the station pass, not the local one. */
  cloudBook(): boolean;
  cloudPass(): Promise<CloudPassReport | null>;
  stock: StockPassDeps;
  openDocs(): Promise<OutboxDoc[]>;
  /** Claims again a document this device queued so long ago that another device may have taken it over. */
  reclaim(id: string): Promise<unknown>;
  outbox: OutboxPassDeps;
  deviceStatus(): Promise<EtimsDeviceStatus>;
  retryAll(): Promise<EtimsDeviceStatus>;
  refreshStock(): void;
  refreshBooks(): void;
  refreshEtims(status?: EtimsDeviceStatus): void;
  fail(error: unknown): void;
}

export interface PassReport {
  stock: StockPassReport;
  outbox: OutboxPassReport | null;
  nextRunAt: number | null;
}

/** One pass over the open local book; the next time it asks for, if any. */
export async function runLocalPass(deps: RunnerDeps): Promise<PassReport | null> {
  if (!(await deps.bookReady())) return null;
  // Settled once per pass, and only when a step needs it.
  let held: Promise<boolean> | null = null;
  const etimsOn = () => (held ??= deps.etimsEnabled().catch(() => false));
  const times: number[] = [];
  const stock = await runStockPass(deps.stock, etimsOn);
  if (stock.sent > 0 || stock.failed > 0) deps.refreshStock();
  if (stock.nextRunAt !== null) times.push(stock.nextRunAt);

  let outbox: OutboxPassReport | null = null;
  // A document another device queued is that device's to send, and one this device queued
  // waits until its other devices agree none of them queued it first.
  const open = await deps.openDocs();
  const docs = open.filter((doc) => !doc.kraHold);
  // Claimed again, it is sent once the other devices agree none of them took it over.
  const stale = open.filter((doc) => doc.kraHold === "reclaim");
  for (const doc of stale) await deps.reclaim(doc.id);
  if (stale.length > 0 || open.some((doc) => doc.kraHold === "waiting")) times.push(deps.now() + HELD_MS);
  if (docs.length > 0 && (await etimsOn())) {
    outbox = await runOutboxPass(docs, deps.outbox);
    deps.refreshBooks();
    if (outbox.halted && HALTING_WORDS.has(outbox.halted)) deps.refreshEtims();
    if (outbox.signed > 0) times.push(deps.now() + AFTER_SIGNED_MS);
    else if (outbox.nextRunAt !== null) times.push(outbox.nextRunAt);
  }

  if (deps.nativeHost && deps.online() && (await etimsOn())) {
    let status = await deps.deviceStatus();
    if (status.configured && status.outbox.queued > 0) status = await deps.retryAll();
    deps.refreshEtims(status);
    if (status.configured && status.outbox.queued > 0) times.push(deps.now() + NUDGE_MS);
  }
  return { stock, outbox, nextRunAt: times.length > 0 ? Math.min(...times) : null };
}

/** One station pass over the open cloud book, with the views refreshed as for a local book. */
export async function runCloudBookPass(deps: RunnerDeps): Promise<{ nextRunAt: number | null } | null> {
  const report = await deps.cloudPass();
  if (report?.outbox) {
    deps.refreshBooks();
    if (report.outbox.halted && HALTING_WORDS.has(report.outbox.halted)) deps.refreshEtims();
  }
  return report;
}

export interface EtimsRunner {
  start(): void;
  kick(): void;
  /** The running pass, if any, for tests and for screens that wait on it. */
  idle(): Promise<void>;
}

export function createEtimsRunner(deps: RunnerDeps, listen: (kick: () => void) => void): EtimsRunner {
  let started = false;
  let running: Promise<void> | null = null;
  let kickedDuring = false;
  let timer: unknown = null;

  const schedule = (at: number | null) => {
    if (timer !== null) deps.clearTimer(timer);
    timer = null;
    if (at === null) return;
    timer = deps.setTimer(() => {
      timer = null;
      kick();
    }, Math.max(MIN_DELAY_MS, at - deps.now()));
  };

  const pass = async () => {
    try {
      const report = deps.cloudBook() ? await runCloudBookPass(deps) : await runLocalPass(deps);
      schedule(report?.nextRunAt ?? null);
    } catch (error) {
      deps.fail(error);
      schedule(deps.now() + AFTER_FAILURE_MS);
    }
  };

  // Only a computer's native host signs for a cloud book.
  const serves = () => !deps.cloudBook() || (deps.nativeHost && !deps.phone);

  const kick = () => {
    if (!serves()) return;
    if (running) {
      kickedDuring = true;
      return;
    }
    running = pass().finally(() => {
      running = null;
      if (kickedDuring) {
        kickedDuring = false;
        kick();
      }
    });
  };

  return {
    start() {
      if (started || !serves()) return;
      started = true;
      listen(kick);
      kick();
    },
    kick,
    async idle() {
      while (running) await running;
    },
  };
}
