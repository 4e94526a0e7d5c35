// Which screens a cloud change refreshes, and when.
import { createBookRefresher, isStaleQuery, staleSetOf } from "./book-refresh";

describe("which queries a change makes stale", () => {
  it.each([
    [["people"], ["db", "contacts"], true],
    [["people"], ["db", "invoices"], false],
    [["people"], ["db", "somethingNew"], true],
    [["people"], ["status"], false],
    [["settings"], ["status"], true],
    [["x.fleet"], ["db", "xr", 1], true],
    [["x.fleet"], ["db", "balances"], false],
    [["budgets"], ["db", "balances"], false],
    [["mystery"], ["db", "payroll"], true],
    [["mystery"], ["status"], false],
    [["all"], ["status"], true],
    [["sales"], ["cloud", "access"], false],
  ])("areas %j mark %j: %s", (areas, key, stale) => {
    expect(isStaleQuery(key, staleSetOf(areas))).toBe(stale);
  });
});

describe("the refresh of open screens", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("waits 150 ms after the first change and 1 s after the last refresh", async () => {
    const invalidate = vi.fn();
    const refresher = createBookRefresher(invalidate);
    refresher.queue(["sales"]);
    await vi.advanceTimersByTimeAsync(149);
    refresher.queue(["people"]);
    expect(invalidate).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(invalidate).toHaveBeenCalledOnce();
    const first = invalidate.mock.calls[0]![0] as (q: { queryKey: unknown[] }) => boolean;
    expect(first({ queryKey: ["db", "contacts"] })).toBe(true);

    refresher.queue(["money"]);
    await vi.advanceTimersByTimeAsync(999);
    expect(invalidate).toHaveBeenCalledOnce();
    await vi.advanceTimersByTimeAsync(1);
    expect(invalidate).toHaveBeenCalledTimes(2);
    refresher.stop();
  });

  it("holds refreshes while the page is hidden", async () => {
    const visibility = vi.spyOn(document, "visibilityState", "get").mockReturnValue("hidden");
    const invalidate = vi.fn();
    const refresher = createBookRefresher(invalidate);
    refresher.queue(["sales"]);
    await vi.advanceTimersByTimeAsync(5_000);
    expect(invalidate).not.toHaveBeenCalled();
    visibility.mockReturnValue("visible");
    document.dispatchEvent(new Event("visibilitychange"));
    await vi.advanceTimersByTimeAsync(0);
    expect(invalidate).toHaveBeenCalledOnce();
    refresher.stop();
    visibility.mockRestore();
  });
});
