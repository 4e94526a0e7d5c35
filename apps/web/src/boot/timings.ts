// The start-up figures the desktop shell records: performance marks of the entry
// and main modules, the engine and keychain loads, and the report itself.
import { invoke } from "@/host/desktop";

export const ENTRY_MARK = "tavoro:entry";
export const MAIN_IMPORT_MARK = "tavoro:main-import";

export type StartupOutcome = "ready" | "blocked" | "failed";

export interface RendererTimings {
  timeOriginMs: number;
  firstPaintMs: number;
  entryScriptMs: number;
  mainModuleMs: number;
  engineMs: number;
  engineFetchMs: number;
  keychainMs: number;
  frontendReadyMs: number;
  outcome: StartupOutcome;
}

const measured = { mainModuleMs: 0, engineMs: 0, keychainMs: 0 };

type TimedFigure = "engineMs" | "keychainMs";

// The loads that the entry module started ahead of the boot, by figure.
const early = new Map<TimedFigure, { load: () => Promise<unknown>; running: Promise<unknown> }>();

function entryTime(name: string): number | undefined {
  return performance.getEntriesByName(name)[0]?.startTime;
}

export function noteMainModuleRunning(): void {
  const requested = entryTime(MAIN_IMPORT_MARK);
  measured.mainModuleMs = requested === undefined ? 0 : performance.now() - requested;
}

// Runs `load`, keeping its duration under `figure` whether or not it succeeds.
// When the entry module started the same load ahead, the first call waits for
// that one, whose figure runs from its own start.
export async function timed<T>(figure: TimedFigure, load: () => Promise<T>): Promise<T> {
  const started = early.get(figure);
  if (started?.load === load) {
    early.delete(figure);
    return started.running as Promise<T>;
  }
  const start = performance.now();
  try {
    return await load();
  } finally {
    measured[figure] = performance.now() - start;
  }
}

/** Starts `load` ahead of the boot, timed as `figure`; the boot's timed call of it takes it over. */
export function startTimed(figure: TimedFigure, load: () => Promise<unknown>): void {
  const running = timed(figure, load);
  // The boot reports a failure, or loads again.
  running.catch(() => undefined);
  early.set(figure, { load, running });
}

function engineFetchMs(): number {
  return performance
    .getEntriesByType("resource")
    .filter((entry) => {
      try {
        return new URL(entry.name, location.href).pathname.endsWith(".wasm");
      } catch {
        return false;
      }
    })
    .reduce((sum, entry) => sum + entry.duration, 0);
}

// The figures, or null while the first paint or the entry mark is unknown.
export function rendererTimings(outcome: StartupOutcome): RendererTimings | null {
  const firstPaintMs = entryTime("first-contentful-paint");
  const entryScriptMs = entryTime(ENTRY_MARK);
  if (firstPaintMs === undefined || entryScriptMs === undefined) return null;
  return {
    timeOriginMs: performance.timeOrigin,
    firstPaintMs,
    entryScriptMs,
    ...measured,
    engineFetchMs: engineFetchMs(),
    frontendReadyMs: performance.now(),
    outcome,
  };
}

export async function reportStartup(
  outcome: StartupOutcome,
  send: (command: string, args: unknown) => Promise<unknown> = invoke,
): Promise<void> {
  const metrics = rendererTimings(outcome);
  if (!metrics) return;
  await send("startup_complete", { metrics }).catch(() => {});
}
