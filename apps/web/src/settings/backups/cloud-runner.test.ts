import { createCloudRunner, type RunnerDeps, type RunnerReading } from "./cloud-runner";

const HOUR = 3_600_000;

class Permanent extends Error {}
class SignedOut extends Error {}

// A runner over a manual clock: timers fire when `advance` passes them.
function setUp(reading: Partial<RunnerReading> = {}) {
  let now = Date.parse("2026-10-21T12:00:00Z");
  const timers: { at: number; run: () => void; every?: number }[] = [];
  const copies: number[] = [];
  const reports: unknown[] = [];
  let failWith: (() => Error) | null = null;
  // While set, a copy or a read waits for the test to let it finish.
  const holds: { copy: Promise<void> | null; read: Promise<void> | null } = { copy: null, read: null };
  const book: RunnerReading = { wanted: true, lastAt: null, lastFingerprint: null, fingerprint: "1:0:0", ...reading };
  const deps: RunnerDeps = {
    now: () => now,
    online: () => true,
    visible: () => true,
    read: async () => {
      if (holds.read) await holds.read;
      return book;
    },
    copy: async () => {
      if (holds.copy) await holds.copy;
      if (failWith) throw failWith();
      copies.push(now);
      book.lastAt = new Date(now).toISOString();
      book.lastFingerprint = book.fingerprint;
    },
    report: (error) => reports.push(error),
    isPermanent: (error) => error instanceof Permanent,
    isSignedOut: (error) => error instanceof SignedOut,
    after: (run, ms) => {
      const timer = { at: now + ms, run };
      timers.push(timer);
      return () => timers.splice(timers.indexOf(timer), 1);
    },
    every: (run, ms) => {
      const timer = { at: now + ms, run, every: ms };
      timers.push(timer);
      return () => timers.splice(timers.indexOf(timer), 1);
    },
  };
  const runner = createCloudRunner(deps);
  const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
  return {
    runner,
    book,
    copies,
    reports,
    fail: (make: (() => Error) | null) => (failWith = make),
    /** Holds the next copies (or reads of the book) until the answer is called. */
    hold(what: "copy" | "read") {
      let release = () => {};
      holds[what] = new Promise((resolve) => (release = resolve));
      return () => {
        holds[what] = null;
        release();
      };
    },
    async advance(ms: number) {
      const end = now + ms;
      for (;;) {
        const next = timers.filter((t) => t.at <= end).sort((a, b) => a.at - b.at)[0];
        if (!next) break;
        now = next.at;
        if (next.every) next.at += next.every;
        else timers.splice(timers.indexOf(next), 1);
        next.run();
        await settle();
      }
      now = end;
    },
  };
}

describe("the cloud copy runner", () => {
  it("copies at once the first time, then not while nothing changed for under 7 days", async () => {
    const t = setUp();
    await t.runner.wake();
    expect(t.copies).toHaveLength(1);
    await t.advance(6 * 24 * HOUR);
    expect(t.copies).toHaveLength(1);
    await t.advance(24 * HOUR);
    expect(t.copies).toHaveLength(2);
  });

  it("copies a changed book on the first hourly wake after a day", async () => {
    const t = setUp();
    await t.runner.wake();
    t.book.fingerprint = "2:0:0";
    await t.advance(23 * HOUR);
    expect(t.copies).toHaveLength(1);
    await t.advance(HOUR);
    expect(t.copies).toHaveLength(2);
  });

  it("copies 15 minutes after a large import, not after a small one", async () => {
    const t = setUp();
    await t.runner.wake();
    await t.advance(20 * 60_000);
    t.runner.imported(24);
    await Promise.resolve();
    expect(t.copies).toHaveLength(1);
    t.runner.imported(25);
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(t.copies).toHaveLength(2);
  });

  it("backs off after failures and tries again once the wait is over", async () => {
    const t = setUp();
    t.fail(() => new Error("503"));
    await t.runner.wake();
    await t.advance(15 * 60_000 + 1_000);
    expect(t.runner.failures).toBe(2);
    await t.advance(30 * 60_000 + 1_000);
    expect(t.runner.failures).toBe(3);
    t.fail(null);
    await t.advance(59 * 60_000);
    expect(t.copies).toHaveLength(0);
    await t.advance(60_000 + 1_000);
    expect(t.copies).toHaveLength(1);
    expect(t.runner.failures).toBe(0);
  });

  it("reports a permanent failure once and stops until Back up now", async () => {
    const t = setUp();
    t.fail(() => new Permanent("too_large"));
    await t.runner.wake();
    await t.runner.wake();
    await t.advance(7 * 24 * HOUR);
    expect(t.reports).toHaveLength(1);
    expect(t.runner.halted).toBe(true);
    t.fail(null);
    await t.runner.runNow();
    expect(t.copies).toHaveLength(1);
    expect(t.runner.halted).toBe(false);
  });

  it("waits quietly while signed out, without counting it as a failure", async () => {
    const t = setUp();
    t.fail(() => new SignedOut());
    await t.runner.wake();
    expect([t.runner.failures, t.reports.length]).toEqual([0, 0]);
    t.fail(null);
    await t.advance(HOUR);
    expect(t.copies).toHaveLength(1);
  });

  it("Back up now during a copy waits for that copy and its outcome, and makes no second one", async () => {
    for (const outcome of ["made", "failed"] as const) {
      const t = setUp();
      const release = t.hold("copy");
      const woken = t.runner.wake();
      await new Promise((resolve) => setTimeout(resolve, 0));
      let settled = false;
      const now = t.runner.runNow().then(
        () => (settled = true),
        (error: unknown) => error,
      );
      await new Promise((resolve) => setTimeout(resolve, 0));
      expect(settled).toBe(false);
      if (outcome === "failed") t.fail(() => new Error("503"));
      release();
      await woken;
      if (outcome === "made") {
        expect(await now).toBe(true);
        expect(t.copies).toHaveLength(1);
      } else {
        expect(await now).toMatchObject({ message: "503" });
        // Counted once, by the wake whose copy it was.
        expect(t.runner.failures).toBe(1);
      }
    }
  });

  it("Back up now while the book is read makes the one copy; the wake then makes none", async () => {
    const t = setUp();
    const release = t.hold("read");
    const woken = t.runner.wake();
    await t.runner.runNow();
    expect(t.copies).toHaveLength(1);
    release();
    await woken;
    expect(t.copies).toHaveLength(1);
  });

  it("does nothing when cloud copies are off or once stopped", async () => {
    const t = setUp({ wanted: false });
    await t.runner.wake();
    expect(t.copies).toHaveLength(0);
    t.book.wanted = true;
    t.runner.stop();
    await t.advance(2 * HOUR);
    await t.runner.wake();
    expect(t.copies).toHaveLength(0);
  });
});
