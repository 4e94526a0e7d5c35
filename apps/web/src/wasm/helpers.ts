// The book helpers module: business ids and the storage names of a business's
// books, device-local meta keys, the hybrid logical clock and the dates of
// repeating schedules. Loaded once when the engine client is first imported;
// helperRequest is synchronous after that.
import { DbError } from "@/base/db-error";
import { helpersModuleUrl } from "./asset-urls";
import { type CompiledModule, ENGINE_NOT_STARTED, loadOnce, startModule } from "./module-loader";

/** The names a business's books go by on this device (booksLayout). */
export interface BooksLayout {
  businessId: string;
  root: string;
  folder: string;
  workerName: string;
  lockName: string;
}

/** A clock position and its node (parseHlc, the clock's state). */
export interface HlcParts {
  node: string;
  ms: number;
  counter: number;
}

const NODE_ID_BYTES = 8;

let started: CompiledModule | undefined;

const load = loadOnce(async () => {
  started = await startModule(helpersModuleUrl, "helper_request");
});

/** Starts the book helpers module; once per page, and a failed start may be retried. */
export function loadHelpers(): Promise<void> {
  return load();
}

/** One function of the module by name; a failure is thrown as a DbError with the module's message. */
export function helperRequest<T = unknown>(name: string, args: unknown[]): T {
  if (!started) throw new DbError(ENGINE_NOT_STARTED, "ENGINE_NOT_STARTED");
  return started.request(name, args) as T;
}

/** True for a clock stamp text. */
export function isHlc(value: unknown): value is string {
  return typeof value === "string" && helperRequest<HlcParts | null>("parseHlc", [value]) !== null;
}

/** A new node id for this device's clock, from the cryptographic random source. */
export function newNodeId(): string {
  return helperRequest("newNodeId", [Array.from(crypto.getRandomValues(new Uint8Array(NODE_ID_BYTES)))]);
}

/** The hybrid logical clock of one node; its arithmetic is the engine's, its state lives here. */
export class HlcClock {
  private state: HlcParts;

  constructor(
    readonly node: string,
    private readonly now: () => number = () => Date.now(),
  ) {
    this.state = helperRequest("hlcNew", [node]);
  }

  /** The next stamp. */
  tick(): string {
    const next = helperRequest<{ clock: HlcParts; stamp: string }>("hlcTick", [this.state, this.now()]);
    this.state = next.clock;
    return next.stamp;
  }

  /** Moves the clock up to a stamp seen elsewhere (ignored when it is not one or runs a day ahead). */
  observe(stamp: string): void {
    this.state = helperRequest("hlcObserve", [this.state, stamp, this.now()]);
  }

  /** The last stamp issued or observed. */
  latest(): string {
    return helperRequest("encodeHlc", [this.state.ms, this.state.counter, this.state.node]);
  }
}

/**
 * A repeating schedule as the engine keeps it (a saved repeating invoice passes as one; other
 * members are ignored). `nextIndex` and `createdCount` default to 0.
 */
export interface RepeatSchedule {
  frequency: "weekly" | "monthly" | "quarterly" | "yearly";
  startDate: string;
  endDate?: string | null;
  maxCount?: number | null;
  nextIndex?: number;
  createdCount?: number;
}

/** One date of a schedule and its position, counted from 0 at the start date. */
export interface Occurrence {
  date: string;
  index: number;
}

/** The date that many months later (earlier when negative), its day clamped to a shorter month's end. */
export function addMonthsClamped(date: string, months: number): string {
  return helperRequest("addMonthsClamped", [date, months]);
}

/** The date at a position of the schedule, always counted from its start date. */
export function occurrenceDate(schedule: RepeatSchedule, index: number): string {
  return helperRequest("occurrenceDate", [schedule, index]);
}

/** The first position whose date is on or after the date (0 on or before the start). */
export function firstIndexOnOrAfter(schedule: RepeatSchedule, date: string): number {
  return helperRequest("firstIndexOnOrAfter", [schedule, date]);
}

/** The next date to make, or null once the count is reached or the end date passed. */
export function nextOccurrence(schedule: RepeatSchedule): Occurrence | null {
  return helperRequest("nextOccurrence", [schedule]);
}

/** The dates a run on `runDate` would make, oldest first: at most 100 unless a limit is given. */
export function dueOccurrences(schedule: RepeatSchedule, runDate: string, limit?: number): Occurrence[] {
  return helperRequest("dueOccurrences", limit === undefined ? [schedule, runDate] : [schedule, runDate, limit]);
}

/** Where a schedule resumed on `date` goes on: dates missed while paused are skipped, never back. */
export function resumeIndex(schedule: RepeatSchedule, date: string): number {
  return helperRequest("resumeIndex", [schedule, date]);
}
