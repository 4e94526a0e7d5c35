// The PIN hint: its texts, KRA's answer kept for an hour, and the hook asking
// only after a 600 ms pause, only for a PIN of the right pattern, only online.
import { act, renderHook } from "@testing-library/react";
import { KraError, type PinCheck } from "./kra-gateway";
import { CHECKING_HINT, createPinChecks, hintOf, OFFLINE_HINT, TYPING_PAUSE_MS, usePinHint } from "./pin-hint";

describe("the hint's texts", () => {
  it.each<[string, PinCheck, string, string]>([
    ["a valid PIN with its name", { valid: true, name: "Acme Ltd", problem: null }, "ok", "KRA: Acme Ltd"],
    ["a valid PIN without a name", { valid: true, name: null, problem: null }, "ok", "KRA knows this PIN"],
    ["a valid PIN with a problem", { valid: true, name: "Acme Ltd", problem: "Not registered for VAT" }, "warning", "KRA: Acme Ltd. Not registered for VAT"],
    ["an invalid PIN with KRA's problem", { valid: false, name: null, problem: "PIN is cancelled" }, "warning", "PIN is cancelled"],
    ["an invalid PIN", { valid: false, name: "Acme", problem: null }, "warning", "KRA has no taxpayer with this PIN"],
  ])("%s", (_name, answer, tone, text) => {
    expect(hintOf(answer)).toEqual({ tone, text });
  });
});

describe("KRA's answers by PIN", () => {
  it("asks once an hour per PIN", async () => {
    let clock = 0;
    const pinCheck = vi.fn(async (pin: string) => ({ valid: true, name: pin, problem: null }));
    const checks = createPinChecks({ pinCheck }, () => clock);
    await checks.check("A012345678B");
    clock = 59 * 60_000;
    await checks.check("A012345678B");
    await checks.check("P051234567X");
    expect(pinCheck).toHaveBeenCalledTimes(2);
    clock = 60 * 60_000;
    expect(checks.kept("A012345678B")).toBeNull();
    await checks.check("A012345678B");
    expect(pinCheck).toHaveBeenCalledTimes(3);
  });
});

describe("the hint as typing goes on", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  function hook(pinCheck: (pin: string) => Promise<PinCheck>, online = true, offered = true) {
    const checks = createPinChecks({ pinCheck: vi.fn(pinCheck) });
    const view = renderHook(({ typed }) => usePinHint(typed, offered, online, checks), { initialProps: { typed: "" } });
    return { view, checks };
  }

  it("waits for a pause, normalises the PIN and asks once for what was last typed", async () => {
    const asked: string[] = [];
    const { view } = hook(async (pin) => {
      asked.push(pin);
      return { valid: true, name: "Wanjiku", problem: null };
    });
    view.rerender({ typed: "a012 345 678" });
    view.rerender({ typed: "a012 345 678b" });
    expect(view.result.current).toBeNull();
    act(() => vi.advanceTimersByTime(TYPING_PAUSE_MS - 1));
    expect(asked).toEqual([]);
    act(() => vi.advanceTimersByTime(1));
    expect(view.result.current).toEqual(CHECKING_HINT);
    await act(async () => {});
    expect(view.result.current).toEqual({ tone: "ok", text: "KRA: Wanjiku" });
    expect(asked).toEqual(["A012345678B"]);
    view.rerender({ typed: "A012345678" });
    expect(view.result.current).toBeNull();
  });

  it("says offline without asking, and after an answer KRA could not give", async () => {
    const offline = hook(async () => ({ valid: true, name: null, problem: null }), false);
    offline.view.rerender({ typed: "A012345678B" });
    act(() => vi.advanceTimersByTime(TYPING_PAUSE_MS));
    expect(offline.view.result.current).toEqual(OFFLINE_HINT);

    const failing = hook(async () => Promise.reject(new KraError("busy", "Busy", 503)));
    failing.view.rerender({ typed: "A012345678B" });
    act(() => vi.advanceTimersByTime(TYPING_PAUSE_MS));
    await act(async () => {});
    expect(failing.view.result.current).toEqual(OFFLINE_HINT);

    const refused = hook(async () => Promise.reject(new KraError("invalid", "No", 400)));
    refused.view.rerender({ typed: "A012345678B" });
    act(() => vi.advanceTimersByTime(TYPING_PAUSE_MS));
    await act(async () => {});
    expect(refused.view.result.current).toBeNull();
  });

  it("never asks for a PIN of the wrong pattern or when the gateway offers no checks", () => {
    const pinCheck = vi.fn(async () => ({ valid: true, name: null, problem: null }));
    for (const [typed, offered] of [["B012345678C", true], ["A01234567B", true], ["A012345678B", false]] as const) {
      const checks = createPinChecks({ pinCheck });
      const view = renderHook(() => usePinHint(typed, offered, true, checks));
      act(() => vi.advanceTimersByTime(TYPING_PAUSE_MS * 2));
      expect(view.result.current).toBeNull();
    }
    expect(pinCheck).not.toHaveBeenCalled();
  });
});
