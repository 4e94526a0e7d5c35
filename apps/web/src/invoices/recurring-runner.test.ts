import { afterEach, describe, expect, it, vi } from "vitest";
import { runOutcome, startRecurringRunner, type Visibility } from "./recurring-runner";
import type { RecurringRunResult } from "./sales-types";

class FakeWindow implements Visibility {
  visibilityState: DocumentVisibilityState = "visible";
  private listeners = new Set<() => void>();
  addEventListener(_type: "visibilitychange", listener: () => void) {
    this.listeners.add(listener);
  }
  removeEventListener(_type: "visibilitychange", listener: () => void) {
    this.listeners.delete(listener);
  }
  get listening() {
    return this.listeners.size;
  }
  show(state: DocumentVisibilityState) {
    this.visibilityState = state;
    for (const listener of this.listeners) listener();
  }
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
const made = (issued: boolean, scheduleName = "Shop rent"): RecurringRunResult["created"][number] => ({
  scheduleId: "r1",
  scheduleName,
  invoiceId: "i1",
  number: "INV-0001",
  date: "2026-06-01",
  issued,
  total: 1_740_000,
});
const NOTHING: RecurringRunResult = { created: [], failed: [] };

function runner(options: { run?: (day: string) => Promise<RecurringRunResult>; notNow?: (error: unknown) => boolean } = {}) {
  const window = new FakeWindow();
  let day = "2026-06-10";
  const runs: string[] = [];
  const told: RecurringRunResult[] = [];
  const failures: unknown[] = [];
  const stop = startRecurringRunner({
    today: async () => day,
    run: async (today) => {
      runs.push(today);
      return options.run ? options.run(today) : NOTHING;
    },
    tell: (result) => told.push(result),
    fail: (error) => failures.push(error),
    notNow: options.notNow,
    retryMs: 5,
    visibility: window,
  });
  return { window, runs, told, failures, stop, setDay: (next: string) => (day = next) };
}

describe("the repeating invoices' runner", () => {
  it("runs at start, and again only when the window comes into view on a later day", async () => {
    const r = runner();
    await settle();
    expect(r.runs).toEqual(["2026-06-10"]);

    // Hidden and shown again the same day: nothing more to make.
    r.window.show("hidden");
    r.window.show("visible");
    await settle();
    expect(r.runs).toEqual(["2026-06-10"]);

    // The next morning, a hidden window does not run; coming into view does, once.
    r.setDay("2026-06-11");
    r.window.show("hidden");
    await settle();
    expect(r.runs).toEqual(["2026-06-10"]);
    r.window.show("visible");
    r.window.show("visible");
    await settle();
    expect(r.runs).toEqual(["2026-06-10", "2026-06-11"]);
    expect(r.told).toHaveLength(2);
  });

  it("stops listening and tells nothing once stopped, even of a run under way", async () => {
    let finish: (result: RecurringRunResult) => void = () => {};
    const r = runner({ run: () => new Promise((resolve) => (finish = resolve)) });
    await settle();
    expect(r.runs).toHaveLength(1);
    r.stop();
    expect(r.window.listening).toBe(0);
    finish({ created: [made(true)], failed: [] });
    await settle();
    expect(r.told).toEqual([]);
  });

  it("does not start a second run while one is under way", async () => {
    let finish: (result: RecurringRunResult) => void = () => {};
    const r = runner({ run: () => new Promise((resolve) => (finish = resolve)) });
    await settle();
    r.setDay("2026-06-11");
    r.window.show("visible");
    await settle();
    expect(r.runs).toEqual(["2026-06-10"]);
    finish(NOTHING);
    await settle();
    // The day that came during the run is run when the window is next in view.
    r.window.show("visible");
    await settle();
    expect(r.runs).toEqual(["2026-06-10", "2026-06-11"]);
  });

  it("hands a failed run to its failure, and does not retry it the same day", async () => {
    const r = runner({
      run: async () => {
        throw new Error("Use a YYYY-MM-DD date");
      },
    });
    await settle();
    r.window.show("visible");
    await settle();
    expect(r.failures).toHaveLength(1);
    expect(r.told).toEqual([]);
  });
});

describe("the runner over page loads", () => {
  /** The window's session store of the last run's day, which page loads share. */
  const session = () => {
    let kept: string | null = null;
    return { read: () => kept, write: (day: string | null) => void (kept = day) };
  };

  // Each load of the page starts a runner of its own; the book's day follows the clock.
  const load = (memory: ReturnType<typeof session>, runs: string[]) => {
    const window = new FakeWindow();
    const stop = startRecurringRunner({
      today: async () => new Date().toISOString().slice(0, 10),
      run: async (today) => {
        runs.push(today);
        return NOTHING;
      },
      tell: () => {},
      fail: () => {},
      visibility: window,
      lastRun: memory,
    });
    return { window, stop };
  };

  afterEach(() => vi.useRealTimers());

  it("runs at start and on a later day, not on each navigation of the same day", async () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(new Date("2026-06-10T07:00:00Z"));
    const memory = session();
    const runs: string[] = [];
    let page = load(memory, runs);
    await settle();
    expect(runs).toEqual(["2026-06-10"]);
    // Navigations that load the page again, minutes apart: nothing more is run.
    for (const minutes of [1, 5, 30]) {
      page.stop();
      vi.setSystemTime(new Date(Date.parse("2026-06-10T07:00:00Z") + minutes * 60_000));
      page = load(memory, runs);
      page.window.show("visible");
      await settle();
    }
    expect(runs).toEqual(["2026-06-10"]);
    // The next morning the window comes back, and the page loaded after it has nothing left to run.
    vi.setSystemTime(new Date("2026-06-11T06:00:00Z"));
    page.window.show("visible");
    await settle();
    page.stop();
    page = load(memory, runs);
    await settle();
    page.stop();
    expect(runs).toEqual(["2026-06-10", "2026-06-11"]);
    // A new start of the program, with a session of its own, runs the day once more.
    page = load(session(), runs);
    await settle();
    page.stop();
    expect(runs).toEqual(["2026-06-10", "2026-06-11", "2026-06-11"]);
  });
});

describe("a run the books cannot take now", () => {
  it("is told to nobody and tried again the same day until it runs", async () => {
    let locked = true;
    const r = runner({
      run: async () => {
        if (locked) throw new Error("locked");
        return NOTHING;
      },
      notNow: (error) => error instanceof Error && error.message === "locked",
    });
    await settle();
    expect(r.failures).toEqual([]);
    locked = false;
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(r.runs).toEqual(["2026-06-10", "2026-06-10"]);
    expect(r.told).toEqual([NOTHING]);
    r.stop();
  });
});

describe("what a run tells", () => {
  it.each([
    ["nothing made", NOTHING, null],
    ["one issued", { created: [made(true)], failed: [] }, { kind: "success", title: "1 invoice made", description: "Shop rent", tab: "unpaid" }],
    [
      "drafts only",
      { created: [made(false), made(false, "Water")], failed: [] },
      { kind: "success", title: "2 invoices made", description: "Shop rent, Water: kept as drafts to check and issue.", tab: "drafts" },
    ],
    ["issued and drafts", { created: [made(true), made(false), made(true)], failed: [] }, { kind: "success", title: "3 invoices made", description: "Shop rent", tab: undefined }],
    [
      "a failure beside what was made",
      { created: [made(true, "Water")], failed: [{ scheduleId: "r2", scheduleName: "Shop rent", error: "Choose a salesperson who is still on your team" }] },
      { kind: "warning", title: "Shop rent: Choose a salesperson who is still on your team", description: "1 invoice was made all the same.", tab: "repeating" },
    ],
  ] as const)("%s", (_name, result, outcome) => {
    expect(runOutcome(result as RecurringRunResult)).toEqual(outcome);
  });
});
