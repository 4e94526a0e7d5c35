// Update checks: how often they run, when an update may be applied, and the prompt.
import { watchIdle } from "@/boot/idle";
import { PENDING_UPDATE_KEY, PROGRAM_CHECK, PROGRAM_DOWNLOAD, PROGRAM_INSTALL, PROGRAM_RESTART, UpdateChecks, type UpdateDeps } from "@/boot/updates";
import { currentToasts, mountToaster, resetToastsForTests } from "@/notify/toasts";

const recordEvent = vi.fn();
vi.mock("@/base/telemetry", () => ({
  recordEvent: (...args: unknown[]) => recordEvent(...args),
  recordError: vi.fn(),
}));

let clock = 0;

/** An updater whose host commands answer as given; any other command answers false. */
function answering(answers: Record<string, unknown>) {
  return vi.fn(async (command: string) => {
    const answer = answers[command];
    if (answer instanceof Error) throw answer;
    return answer ?? false;
  });
}
const bundleOnly = (screensCheck: unknown = true, screensApply: unknown = true) => answering({ screens_check: screensCheck, screens_apply: screensApply });

function checks(over: Partial<UpdateDeps> = {}) {
  const deps: UpdateDeps = {
    invoke: vi.fn(async () => false),
    desktop: true,
    closeBooks: vi.fn(async () => true),
    reload: vi.fn(),
    now: () => clock,
    online: () => true,
    idle: { isIdle: () => true, stop: vi.fn() },
    storage: () => localStorage,
    ...over,
  };
  return { deps, updates: new UpdateChecks(deps) };
}

beforeEach(() => {
  clock = 1_000_000;
  localStorage.clear();
  document.body.innerHTML = "";
  resetToastsForTests();
  recordEvent.mockReset();
});

describe("update checks", () => {
  it("never check twice within 60 s however often the window is focused", async () => {
    const { deps, updates } = checks();
    const stop = updates.start();
    for (let i = 0; i < 5; i += 1) {
      clock += 10_000;
      window.dispatchEvent(new Event("focus"));
      await Promise.resolve();
    }
    // Each check asks for a newer program, then for a newer bundle.
    expect(vi.mocked(deps.invoke).mock.calls).toEqual([[PROGRAM_CHECK], ["screens_check"]]);
    clock += 15_000;
    window.dispatchEvent(new Event("focus"));
    await vi.waitFor(() => expect(deps.invoke).toHaveBeenCalledTimes(4));
    stop();
  });

  it("skip a check while offline and stop checking once an update is staged", async () => {
    let online = false;
    const invoke = bundleOnly();
    const { updates } = checks({ invoke, online: () => online });
    await updates.check();
    expect(invoke).not.toHaveBeenCalled();
    online = true;
    await updates.check();
    clock += 120_000;
    await updates.check();
    expect(invoke).toHaveBeenCalledTimes(2);
    expect(updates.waitingForRefresh).toBe(true);
  });

  it("report the update this page came from, once, and only for a real other version", () => {
    localStorage.setItem(PENDING_UPDATE_KEY, JSON.stringify({ from: "0.2.9" }));
    checks().updates.notePreviousUpdate();
    expect(recordEvent).toHaveBeenCalledWith("update_installed", { from: "0.2.9", to: "0.3.0" });
    expect(localStorage.getItem(PENDING_UPDATE_KEY)).toBeNull();
    localStorage.setItem(PENDING_UPDATE_KEY, JSON.stringify({ from: "0.3.0" }));
    checks().updates.notePreviousUpdate();
    localStorage.setItem(PENDING_UPDATE_KEY, "{");
    checks().updates.notePreviousUpdate();
    expect(recordEvent).toHaveBeenCalledTimes(1);
  });
});

describe("applying an update", () => {
  it("does nothing while a dialog is open", async () => {
    document.body.innerHTML = '<div role="dialog">Edit</div>';
    const idle = watchIdle(() => clock);
    clock += 10_000;
    const { deps, updates } = checks({ invoke: bundleOnly(), idle });
    await updates.check();
    expect(await updates.apply()).toBe(false);
    expect(deps.closeBooks).not.toHaveBeenCalled();
    expect(deps.reload).not.toHaveBeenCalled();
    document.body.innerHTML = "";
    expect(await updates.apply()).toBe(true);
    expect(deps.reload).toHaveBeenCalledTimes(1);
    idle.stop();
  });

  it("waits for five quiet seconds and a text field let go", async () => {
    document.body.innerHTML = "<input id='name'>";
    const idle = watchIdle(() => clock);
    document.getElementById("name")?.focus();
    clock += 10_000;
    expect(idle.isIdle()).toBe(false);
    document.getElementById("name")?.blur();
    expect(idle.isIdle()).toBe(true);
    document.body.dispatchEvent(new Event("keydown", { bubbles: true }));
    expect(idle.isIdle()).toBe(false);
    clock += 5_000;
    expect(idle.isIdle()).toBe(true);
    idle.stop();
  });

  it("keeps the note only when the bundle was applied, and never without closed books", async () => {
    const staged = (applied: boolean) => bundleOnly(true, applied);
    const kept = checks({ invoke: staged(true) });
    await kept.updates.check();
    await kept.updates.apply();
    expect(JSON.parse(localStorage.getItem(PENDING_UPDATE_KEY) ?? "null")).toEqual({ from: "0.3.0" });

    localStorage.clear();
    const refused = checks({ invoke: staged(false) });
    await refused.updates.check();
    await refused.updates.apply();
    expect(localStorage.getItem(PENDING_UPDATE_KEY)).toBeNull();
    expect(refused.deps.reload).toHaveBeenCalledTimes(1);

    const busy = checks({ invoke: staged(true), closeBooks: async () => false });
    await busy.updates.check();
    expect(await busy.updates.apply()).toBe(false);
    expect(busy.deps.invoke).not.toHaveBeenCalledWith("screens_apply");
  });

  it("prompts once staged and idle, and prompts again when applying did nothing", async () => {
    vi.useFakeTimers();
    const unmount = mountToaster();
    let idle = true;
    const { updates } = checks({
      invoke: bundleOnly(),
      idle: { isIdle: () => idle, stop: vi.fn() },
      closeBooks: async () => false,
    });
    const stop = updates.start();
    await vi.advanceTimersByTimeAsync(1_000);
    const prompt = currentToasts().find((t) => t.id === "pwa-update");
    expect(prompt).toMatchObject({ title: "An update to Tavoro is ready", timeout: 0 });
    expect(prompt?.action?.label).toBe("Restart to update");
    prompt?.action?.onClick();
    await vi.advanceTimersByTimeAsync(0);
    expect(currentToasts()).toHaveLength(0);
    idle = false;
    await vi.advanceTimersByTimeAsync(3_000);
    expect(currentToasts()).toHaveLength(0);
    idle = true;
    await vi.advanceTimersByTimeAsync(1_000);
    expect(currentToasts().map((t) => t.id)).toEqual(["pwa-update"]);
    stop();
    unmount();
    vi.useRealTimers();
  });

  it("stages a newer program before any bundle, then installs it and starts the new program", async () => {
    const invoke = answering({ [PROGRAM_CHECK]: { version: "0.4.0", currentVersion: "0.3.0" }, [PROGRAM_DOWNLOAD]: null, [PROGRAM_INSTALL]: null, [PROGRAM_RESTART]: null });
    const { deps, updates } = checks({ invoke });
    await updates.check();
    expect(invoke.mock.calls).toEqual([[PROGRAM_CHECK], [PROGRAM_DOWNLOAD]]);
    expect(updates.waitingForRefresh).toBe(true);
    expect(await updates.apply()).toBe(true);
    expect(invoke.mock.calls.slice(2)).toEqual([[PROGRAM_INSTALL], [PROGRAM_RESTART]]);
    expect(JSON.parse(localStorage.getItem(PENDING_UPDATE_KEY) ?? "null")).toEqual({ from: "0.3.0" });
    expect(invoke).not.toHaveBeenCalledWith("screens_check");
    expect(deps.closeBooks).toHaveBeenCalledTimes(1);
  });

  it("looks for a bundle when the program's updater cannot answer, and never outside the desktop", async () => {
    const failing = answering({ [PROGRAM_CHECK]: new Error("offline"), screens_check: true });
    const desktop = checks({ invoke: failing });
    await desktop.updates.check();
    expect(failing.mock.calls).toEqual([[PROGRAM_CHECK], ["screens_check"]]);
    expect(desktop.updates.waitingForRefresh).toBe(true);

    const browser = checks({ invoke: bundleOnly(), desktop: false });
    await browser.updates.check();
    expect(browser.deps.invoke).not.toHaveBeenCalledWith(PROGRAM_CHECK);
  });

  it("forgets the note, reloads and reports when the program cannot be installed", async () => {
    const invoke = answering({ [PROGRAM_CHECK]: { version: "0.4.0" }, [PROGRAM_DOWNLOAD]: null, [PROGRAM_INSTALL]: new Error("Tavoro could not install the update.") });
    const { deps, updates } = checks({ invoke });
    await updates.check();
    expect(await updates.apply()).toBe(true);
    expect(invoke).not.toHaveBeenCalledWith(PROGRAM_RESTART);
    expect(localStorage.getItem(PENDING_UPDATE_KEY)).toBeNull();
    expect(deps.reload).toHaveBeenCalledTimes(1);
  });
});
