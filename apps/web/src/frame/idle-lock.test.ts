import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { IDLE_LAST_INPUT_KEY, IDLE_MINUTES_KEY, startIdleLock, type IdleLockDeps } from "./idle-lock";

const INPUT_KEY = `${IDLE_LAST_INPUT_KEY}:s1`;
const MINUTES_KEY = `${IDLE_MINUTES_KEY}:b1`;

function rig(minutes: number | (() => Promise<number>), stored: Record<string, string> = {}) {
  const items = new Map(Object.entries(stored));
  const writes: [string, string][] = [];
  const storage = {
    getItem: (key: string) => items.get(key) ?? null,
    setItem: (key: string, value: string) => {
      writes.push([key, value]);
      items.set(key, value);
    },
  };
  const target = new EventTarget();
  const deps = {
    bookId: "b1",
    sessionId: "s1",
    storage,
    target,
    visible: vi.fn(() => true),
    loadMinutes: typeof minutes === "number" ? vi.fn(async () => minutes) : vi.fn(minutes),
    markActive: vi.fn(async () => ({})),
    lock: vi.fn(),
  } satisfies IdleLockDeps;
  const stop = startIdleLock(deps);
  const input = (name = "pointerdown") => target.dispatchEvent(new Event(name));
  const inputWrites = () => writes.filter(([key]) => key === INPUT_KEY).length;
  return { deps, items, stop, input, inputWrites };
}

describe("idle lock", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(1_000_000);
  });
  afterEach(() => vi.useRealTimers());

  it("writes the last input at most every 5 seconds and tells the service at most once a minute", async () => {
    const { deps, input, inputWrites, items } = rig(30);
    await vi.advanceTimersByTimeAsync(0);
    for (let i = 0; i < 20; i += 1) {
      input(i % 2 ? "keydown" : "scroll");
      await vi.advanceTimersByTimeAsync(1_000);
    }
    // 20 seconds of steady input from the start: one write per 5 s window.
    expect(inputWrites()).toBe(4);
    expect(deps.markActive).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(60_000);
    input("wheel");
    expect(deps.markActive).toHaveBeenCalledTimes(2);
    expect(items.get(MINUTES_KEY)).toBe("30");
  });

  it("never writes, tells or locks when the team's minutes are 0", async () => {
    const { deps, input, inputWrites } = rig(0);
    await vi.advanceTimersByTimeAsync(0);
    const before = inputWrites();
    input();
    await vi.advanceTimersByTimeAsync(10_000);
    input();
    await vi.advanceTimersByTimeAsync(24 * 60 * 60_000);
    expect(inputWrites()).toBe(before);
    expect(deps.markActive).not.toHaveBeenCalled();
    expect(deps.lock).not.toHaveBeenCalled();
  });

  it("locks once the idle time has passed, and not before", async () => {
    const { deps, input } = rig(5);
    await vi.advanceTimersByTimeAsync(0);
    await vi.advanceTimersByTimeAsync(2 * 60_000);
    input();
    await vi.advanceTimersByTimeAsync(4 * 60_000);
    expect(deps.lock).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(60_000);
    expect(deps.lock).toHaveBeenCalledTimes(1);
    // Stopped: more time and input change nothing.
    input();
    await vi.advanceTimersByTimeAsync(60 * 60_000);
    expect(deps.lock).toHaveBeenCalledTimes(1);
  });

  it("counts another tab's input and waits while the page is hidden", async () => {
    const { deps, items } = rig(5);
    await vi.advanceTimersByTimeAsync(0);
    await vi.advanceTimersByTimeAsync(4 * 60_000);
    items.set(INPUT_KEY, String(Date.now()));
    await vi.advanceTimersByTimeAsync(4 * 60_000);
    expect(deps.lock).not.toHaveBeenCalled();
    deps.visible.mockReturnValue(false);
    await vi.advanceTimersByTimeAsync(10 * 60_000);
    expect(deps.lock).not.toHaveBeenCalled();
    deps.visible.mockReturnValue(true);
    deps.target.dispatchEvent(new Event("visibilitychange"));
    expect(deps.lock).toHaveBeenCalledTimes(1);
  });

  it("keeps the cached minutes when the service cannot be reached, and refreshes every 15 minutes", async () => {
    let answer: Promise<number> = Promise.reject(new Error("offline"));
    const { deps } = rig(() => answer, { [MINUTES_KEY]: "16" });
    await vi.advanceTimersByTimeAsync(14 * 60_000);
    expect(deps.lock).not.toHaveBeenCalled();
    answer = Promise.resolve(60);
    await vi.advanceTimersByTimeAsync(60_000);
    // The refresh at 15 minutes raised the limit before the check could lock.
    expect(deps.loadMinutes).toHaveBeenCalledTimes(2);
    expect(deps.lock).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(45 * 60_000);
    expect(deps.lock).toHaveBeenCalledTimes(1);
  });
});
