// The error reporter's limits and actions, and the toast queue's timing.
import { act, fireEvent, render, screen } from "@testing-library/react";
import { DbError } from "@/base/db-error";
import { reportError, resetReporterForTests, setNavigate, toast } from "@/notify/notify";
import { Toaster } from "@/notify/toaster";
import { currentToasts, resetToastsForTests } from "@/notify/toasts";

beforeEach(() => {
  vi.useFakeTimers({ now: new Date("2025-06-01T08:00:00Z"), shouldAdvanceTime: true });
  resetReporterForTests();
  resetToastsForTests();
});

afterEach(() => vi.useRealTimers());

const mountToaster = () => render(<Toaster />);
const ids = () => currentToasts().map((t) => t.id);

describe("reporting errors", () => {
  it("shows one toast for the same code within ten seconds, and the same error object once", () => {
    mountToaster();
    const first = new DbError("busy", "SQLITE_BUSY");
    act(() => reportError(first, { source: "operation" }));
    act(() => vi.advanceTimersByTime(4_000));
    act(() => reportError(new DbError("busy", "LOCKED"), { source: "operation" }));
    expect(currentToasts().map((t) => t.description)).toEqual([
      "Finish the other action or use the app in that window.",
    ]);
    expect(currentToasts()[0]?.title).toBe("Your books are busy or open in another window");
    act(() => vi.advanceTimersByTime(11_000));
    act(() => reportError(first, { source: "operation" }));
    expect(ids()).toEqual([]);
  });

  it("shows three different codes in thirty seconds and drops a fourth", () => {
    mountToaster();
    for (const code of ["OFFLINE", "CONFLICT", "TOO_LARGE", "FORBIDDEN"]) {
      act(() => reportError(new DbError("x", code), { source: "operation" }));
    }
    expect(ids()).toEqual(["error-OFFLINE", "error-CONFLICT", "error-TOO_LARGE"]);
    act(() => vi.advanceTimersByTime(30_000));
    act(() => reportError(new DbError("x", "FORBIDDEN"), { source: "operation" }));
    expect(ids()).toContain("error-FORBIDDEN");
  });

  it("never shows a cancelled action", () => {
    mountToaster();
    const abort = new Error("stop");
    abort.name = "AbortError";
    act(() => reportError(abort, { source: "operation" }));
    expect(ids()).toEqual([]);
  });

  it("titles by operation, or by the message's first sentence", () => {
    mountToaster();
    act(() => reportError(new DbError("x", "OFFLINE"), { source: "operation", operation: "save" }));
    act(() => reportError(new DbError("x", "UNBALANCED"), { source: "operation" }));
    expect(currentToasts().map((t) => [t.title, t.description])).toEqual([
      ["Couldn't save this change", "You're offline. Reconnect and try again."],
      ["The two sides of this entry don't add up", "Check the amounts and try again."],
    ]);
  });

  it("refuses a rate-limited retry for the hour it was told to wait", () => {
    mountToaster();
    const retry = vi.fn();
    act(() =>
      reportError(
        { code: "RATE_LIMITED", retryAfterSeconds: 7200 },
        { source: "operation", retry },
      ),
    );
    fireEvent.click(screen.getByText("Retry"));
    expect(retry).not.toHaveBeenCalled();
    expect(currentToasts()[0]?.title).toBe("Try again in 3,600 seconds.");
  });

  it("offers the retry for a retryable code and reports its failure again", async () => {
    mountToaster();
    const retry = vi.fn(() => Promise.reject(new DbError("still busy", "SQLITE_BUSY")));
    act(() => reportError(new DbError("busy", "SQLITE_BUSY"), { source: "operation", retry }));
    fireEvent.click(screen.getByText("Retry"));
    expect(retry).toHaveBeenCalledTimes(1);
    await act(async () => {});
    expect(ids()).toEqual(["error-BOOKS_BUSY"]);
  });

  it.each([
    ["FORBIDDEN", undefined],
    ["MODULE_DEPENDENCY", undefined],
    ["PERIOD_LOCKED", "Open Settings"],
    ["UNAUTHORIZED", "Sign in"],
  ])("gives %s the action %s", (code, label) => {
    mountToaster();
    act(() => reportError(new DbError("x", code), { source: "operation", retry: vi.fn() }));
    expect(currentToasts()[0]?.action?.label).toBe(label);
  });

  it("sends its actions through the router's navigation", () => {
    const navigate = vi.fn();
    setNavigate(navigate);
    mountToaster();
    act(() => reportError(new DbError("x", "MODULE_OFF"), { source: "operation" }));
    fireEvent.click(screen.getByText("Open features"));
    expect(navigate).toHaveBeenCalledWith("/settings/blocks");
  });
});

describe("toasts", () => {
  it("keeps at most 100 before the toaster mounts and shows them in order", () => {
    for (let i = 1; i <= 102; i += 1) toast.info(`note ${i}`);
    mountToaster();
    const titles = currentToasts().map((t) => t.title);
    expect(titles).toHaveLength(100);
    expect(titles[0]).toBe("note 3");
    expect(titles.at(-1)).toBe("note 102");
  });

  it("closes after five seconds, eight with an action, never when loading or told 0", () => {
    mountToaster();
    act(() => {
      toast.info("plain");
      toast.info("with action", { action: { label: "Undo", onClick: () => {} } });
      toast.loading("working");
      toast.warning("sticky", { timeout: 0 });
    });
    act(() => vi.advanceTimersByTime(5_000));
    expect(currentToasts().map((t) => t.title)).toEqual(["with action", "working", "sticky"]);
    act(() => vi.advanceTimersByTime(3_000));
    expect(currentToasts().map((t) => t.title)).toEqual(["working", "sticky"]);
  });

  it("replaces a loading toast with the outcome under the same id", async () => {
    mountToaster();
    let done: Promise<number> = Promise.resolve(0);
    act(() => {
      done = toast.promise(Promise.resolve(3), {
        loading: "Saving",
        success: (n) => `Saved ${n}`,
        error: "Failed",
      });
    });
    expect(currentToasts().map((t) => [t.kind, t.title])).toEqual([["loading", "Saving"]]);
    await act(async () => {
      await done;
      await Promise.resolve();
    });
    expect(currentToasts().map((t) => [t.id, t.kind, t.title])).toEqual([
      ["toast-1", "success", "Saved 3"],
    ]);
  });
});
