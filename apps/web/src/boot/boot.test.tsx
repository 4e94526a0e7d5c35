// The main module's boot end to end in the page: what the shell is told and what the user sees.
import { screen, waitFor } from "@testing-library/react";
import { createMemoryHistory } from "@tanstack/react-router";
import { DbError } from "@/base/db-error";
import { startApp, type BootDeps, type BootedApp } from "@/boot/boot";
import { createQueryClient } from "@/engine/query-client";
import { resetReporterForTests } from "@/notify/notify";
import { resetToastsForTests } from "@/notify/toasts";

const status = vi.fn();
vi.mock("@/engine/client", () => ({
  db: { status: () => status() },
  closeBooks: vi.fn(async () => true),
}));

// The till's own screen reads the book through the core module, which this boot has
// not loaded; what is checked here is only that it stands without the frame.
vi.mock("@/till/sale/till-screen", () => ({ TillScreen: () => <h1>Till</h1> }));

// Which screens' code the page asked for, and when.
const screensLoaded = vi.hoisted(() => [] as string[]);
vi.mock("@/onboarding/recovery-stop-page", async (original) => {
  screensLoaded.push("recovery-stop");
  return original();
});
vi.mock("@/onboarding/setup-page", async (original) => {
  screensLoaded.push("setup");
  return original();
});

const company = { name: "Duka", packId: "ke", currency: "KES" };
const statusWith = (over: object) => ({
  businessId: "abcdefgh23456777",
  ready: true,
  lockedByOtherTab: false,
  storage: "native",
  sqliteVersion: "3.40.1",
  company: null,
  error: null,
  ...over,
});

// The boot renders by itself, as it does in the page, so React runs outside act.
beforeAll(() => {
  (globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = false;
});

let booted: BootedApp | undefined;
let sent: { command: string; args?: unknown }[] = [];

function boot(path: string, over: Partial<BootDeps> = {}) {
  sent = [];
  const container = document.createElement("div");
  document.body.append(container);
  const deps: BootDeps = {
    desktop: true,
    invoke: async (command, args) => {
      sent.push({ command, args });
      return false;
    },
    loadHelpers: async () => {},
    loadCoreModule: async () => {},
    loadDeviceIdentity: async () => "device",
    reload: vi.fn(),
    queryClient: createQueryClient(),
    history: createMemoryHistory({ initialEntries: [path] }),
    startUpdates: vi.fn(),
    joinServices: vi.fn(),
    startServiceWorker: vi.fn(),
    notSetUp: () => false,
    ...over,
  };
  booted = startApp(container, deps);
  return { container, deps, app: booted };
}

const commands = () => sent.map((s) => s.command);
const outcome = () =>
  (sent.find((s) => s.command === "startup_complete")?.args as { metrics: { outcome: string } })
    ?.metrics.outcome;

beforeEach(() => {
  resetReporterForTests();
  resetToastsForTests();
  performance.clearMarks();
  performance.mark("tavoro:entry");
  const real = performance.getEntriesByName.bind(performance);
  vi.spyOn(performance, "getEntriesByName").mockImplementation((name, type) =>
    name === "first-contentful-paint"
      ? ([{ startTime: 12 }] as PerformanceEntryList)
      : real(name, type),
  );
  status.mockReset();
  window.scrollTo = vi.fn() as unknown as typeof window.scrollTo;
});

afterEach(() => {
  vi.restoreAllMocks();
  booted?.unmount();
  document.body.innerHTML = "";
});

describe("boot", () => {
  it("lands a book without a company on set-up and tells the shell it started well", async () => {
    let answer: (value: unknown) => void = () => {};
    status.mockReturnValue(new Promise((resolve) => (answer = resolve)));
    const { app, deps } = boot("/invoices/?utm_source=radio&ref=AB12&tab=owed", { notSetUp: () => true });
    // The device has not seen the business set up: set-up's code loads beside the status read.
    await waitFor(() => expect(screensLoaded).toContain("setup"));
    answer(statusWith({}));
    await app.ready;
    expect(app.router.state.location.pathname).toBe("/setup");
    expect(app.router.state.location.search).toEqual({ utm_source: "radio", ref: "AB12" });
    // The set-up screen loads on first use; its first transform can be slow on a busy machine.
    expect(await screen.findByRole("heading", { name: "Set up your business" }, { timeout: 15_000 })).toBeVisible();
    expect(commands()).toEqual(["startup_complete", "screens_ready"]);
    expect(outcome()).toBe("ready");
    expect(deps.startUpdates).toHaveBeenCalledTimes(1);
    expect(deps.startServiceWorker).not.toHaveBeenCalled();
  }, 20_000);

  it("reports blocked when the books were not ready, and fails the bundle's trial", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    vi.spyOn(console, "warn").mockImplementation(() => {});
    status.mockRejectedValue(new DbError("Your books are not ready yet.", "NOT_READY"));
    const { app } = boot("/");
    await app.ready;
    expect(outcome()).toBe("blocked");
    expect(commands()).toEqual(["startup_complete", "screens_failed"]);
    expect(await screen.findByText("This page didn't load")).toBeVisible();
  });

  it("reloads when the shell answers that it promoted or rolled back a bundle", async () => {
    status.mockResolvedValue(statusWith({ company }));
    const { app, deps } = boot("/", {
      invoke: async (command) => command === "screens_ready",
    });
    await app.ready;
    expect(deps.reload).toHaveBeenCalledTimes(1);
    expect(deps.startUpdates).not.toHaveBeenCalled();
  });

  it("opens a public path without reading the book's status", async () => {
    const { app } = boot("/account");
    await app.ready;
    expect(status).not.toHaveBeenCalled();
    expect(screen.getByRole("heading", { name: "Your account" })).toBeVisible();
  });

  it("shows the full-screen till without the frame", async () => {
    status.mockResolvedValue(statusWith({ company }));
    const { app } = boot("/till/?full=1");
    await app.ready;
    expect(await screen.findByRole("heading", { name: "Till" })).toBeVisible();
    expect(screen.queryByRole("banner")).toBeNull();
  });

  it("shows the keychain failure, reports it failed, and starts again on Try again", async () => {
    status.mockResolvedValue(statusWith({ company }));
    const identity = vi.fn().mockRejectedValueOnce(new Error("locked")).mockResolvedValue("device");
    const { app } = boot("/", { loadDeviceIdentity: identity });
    expect(
      await screen.findByText(
        "Unlock your system keychain, then try again. Your books are still on this device.",
      ),
    ).toBeVisible();
    await waitFor(() => expect(outcome()).toBe("failed"));
    expect(commands()).toEqual(["startup_complete"]);
    screen.getByText("Try again").click();
    await app.ready;
    expect(identity).toHaveBeenCalledTimes(2);
    expect(commands()).toContain("screens_ready");
  });

  it("reads the status while the core module still compiles, once, and joins the services once", async () => {
    status.mockResolvedValue(statusWith({ company }));
    let coreReady: () => void = () => {};
    const core = new Promise<void>((resolve) => (coreReady = resolve));
    const { app, deps, container } = boot("/", { loadCoreModule: () => core });
    await waitFor(() => expect(status).toHaveBeenCalledTimes(1));
    expect(deps.joinServices).toHaveBeenCalledTimes(1);
    expect(container.dataset.ready).toBeUndefined();
    coreReady();
    await app.ready;
    expect(status).toHaveBeenCalledTimes(1);
    expect(deps.joinServices).toHaveBeenCalledTimes(1);
    expect(outcome()).toBe("ready");
  });

  it("asks for the first screen's code while the compiled modules still load", async () => {
    let helpersReady: () => void = () => {};
    const helpers = new Promise<void>((resolve) => (helpersReady = resolve));
    const { app } = boot("/recovery/stop", { loadHelpers: () => helpers, loadCoreModule: () => helpers });
    await waitFor(() => expect(screensLoaded).toContain("recovery-stop"));
    expect(sent).toEqual([]);
    helpersReady();
    await app.ready;
    expect(outcome()).toBe("ready");
  });

  it("hands an engine failure's bundle back to the shell", async () => {
    const reload = vi.fn();
    boot("/", {
      loadCoreModule: () => Promise.reject(new Error("wasm")),
      invoke: async (command) => {
        sent.push({ command });
        return command === "screens_failed";
      },
      reload,
    });
    expect(
      await screen.findByText(
        "Check your connection and try again. Your books are still on this device.",
      ),
    ).toBeVisible();
    await waitFor(() => expect(reload).toHaveBeenCalledTimes(1));
    expect(commands()).toEqual(["startup_complete", "screens_failed"]);
  });
});
