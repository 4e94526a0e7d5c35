// The page over a scripted engine and service: switching sharing on starts the
// runner and lists this device; stopping asks first and stops the runner before
// sync goes off; a refusal is shown; the pairing dialog's minutes and expiry.
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { webcrypto } from "node:crypto";
import type { ReactNode } from "react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import "@/kit/test/setup";
import type { SyncInfo, SyncStateValue } from "./sync-runner";
import type { SetupDeps } from "./sync-setup";

if (!globalThis.crypto?.subtle) Object.defineProperty(globalThis, "crypto", { value: webcrypto, configurable: true });

vi.mock("@/wasm/sealing", () => ({
  wrapKey: async (key: Uint8Array) => key,
  unwrapKey: async (slot: Uint8Array) => slot,
}));
vi.mock("@/engine/client", async (original) => ({ ...(await original<object>()), methodServed: () => true }));
vi.mock("../frame/settings-frame", () => ({ SettingsFrame: ({ children }: { children: ReactNode }) => <main>{children}</main> }));

const world = vi.hoisted(() => ({
  state: null as SyncStateValue | null,
  recoveryKey: "ABCD-EFGH-JKMN-PQRS-TVWX-YZ01-2345-6789" as string | null,
  members: [] as { device: string; label: string; series: string; lastSeenAt: string | null; current: boolean }[],
  calls: [] as string[],
}));

vi.mock("./sync-runtime", () => {
  const info = async (): Promise<SyncInfo> => ({ state: world.state, pending: world.state ? 3 : 0, conflicts: 0 });
  const engine = {
    syncInfo: info,
    syncKey: async () => (world.state ? "a2V5" : null),
    syncTurnOn: async (argument: { state: SyncStateValue }) => {
      world.calls.push("turnOn");
      world.state = argument.state;
      world.members = [{ device: "d1", label: "Chrome on Windows", series: argument.state.series, lastSeenAt: "2026-12-30T08:00:00Z", current: true }];
      return info();
    },
    syncTurnOff: async () => {
      world.calls.push("turnOff");
      world.state = null;
      return info();
    },
    status: async () => ({ company: { name: "Duka" } }),
    getMeta: async () => null,
    setMeta: async () => null,
    importDatabase: async () => null,
  };
  const service = {
    createSpace: async () => ({ spaceId: "sp_1", series: "" }),
    members: async () => world.members,
    removeMember: async (_space: string, device: string) => {
      world.calls.push(`remove ${device}`);
      world.members = world.members.filter((m) => m.device !== device);
      return true;
    },
  };
  const deps = (): Partial<SetupDeps> => ({
    engine: engine as unknown as SetupDeps["engine"],
    service: service as unknown as SetupDeps["service"],
    backupRecoveryKey: async () => world.recoveryKey,
    cloudBackupBusinessId: async () => "bizmama01",
    userAgent: "Chrome Windows",
    origin: "https://app.tavoro.example",
  });
  return {
    syncEngine: engine,
    pageSetupDeps: deps,
    startSync: async () => void world.calls.push("start"),
    stopSync: () => void world.calls.push("stop"),
  };
});

const { SyncPage } = await import("./sync-page");
const { PairingDialog, minutesLeft } = await import("./pairing-dialog");

function show(node: ReactNode = <SyncPage />) {
  render(<QueryClientProvider client={new QueryClient({ defaultOptions: { queries: { retry: false } } })}>{node}</QueryClientProvider>);
}

beforeEach(() => {
  world.state = null;
  world.recoveryKey = "ABCD-EFGH-JKMN-PQRS-TVWX-YZ01-2345-6789";
  world.members = [];
  world.calls = [];
});

describe("Your other devices", () => {
  it("switches sharing on, starts the runner and lists this device; stopping asks and stops the runner first", async () => {
    show();
    fireEvent.click(await screen.findByRole("button", { name: "Switch on" }));
    await screen.findByText("3 changes waiting to send");
    expect(world.calls).toEqual(["turnOn", "start"]);
    await screen.findByText("Chrome on Windows");
    expect(screen.getByText("This device")).toBeInTheDocument();
    expect(screen.getByText("Invoices INV-0001")).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Remove" })).toBeNull();

    fireEvent.click(screen.getByRole("button", { name: "Stop sharing here" }));
    const dialog = await screen.findByRole("dialog");
    expect(within(dialog).getByText("Your other devices keep sharing.")).toBeInTheDocument();
    fireEvent.click(within(dialog).getByRole("button", { name: "Stop sharing here" }));
    await screen.findByText("Use these books on your other devices");
    expect(world.calls).toEqual(["turnOn", "start", "stop", "remove d1", "turnOff"]);
  });

  it("shows why sharing can't be switched on", async () => {
    world.recoveryKey = null;
    show();
    fireEvent.click(await screen.findByRole("button", { name: "Switch on" }));
    await screen.findByText("Protect your books with a backup passphrase first (Settings → Backups).");
    expect(world.calls).toEqual([]);
  });

  it("removes another device after asking", async () => {
    world.state = { v: 1, spaceId: "sp_1", businessId: "bizmama01", node: "node0001", series: "", cursor: 0 };
    world.members = [
      { device: "d1", label: "Chrome on Windows", series: "", lastSeenAt: null, current: true },
      { device: "d2", label: "Safari on iPhone", series: "B", lastSeenAt: null, current: false },
    ];
    show();
    await screen.findByText("Invoices INV-B-0001");
    fireEvent.click(screen.getByRole("button", { name: "Remove" }));
    const dialog = await screen.findByRole("dialog");
    expect(within(dialog).getByText("It stops receiving changes at once. The books already on it stay there.")).toBeInTheDocument();
    fireEvent.click(within(dialog).getByRole("button", { name: "Remove" }));
    await waitFor(() => expect(screen.queryByText("Safari on iPhone")).toBeNull());
    expect(world.calls).toEqual(["remove d2"]);
  });
});

describe("the pairing dialog", () => {
  it.each([
    [60_000, 1],
    [60_001, 2],
    [600_000, 10],
    [0, null],
    [-5, null],
  ])("%i ms left read as %s minutes", (left, minutes) => {
    expect(minutesLeft(1_000_000 + left, 1_000_000)).toBe(minutes);
  });

  it("shows the code while it works, tells when it has expired, and makes a new one", async () => {
    let made = 0;
    const make = vi.fn(async () => {
      made += 1;
      return { url: `https://app.tavoro.example/setup#pair=CODE${made}`, code: `CODE${made}`, expiresAt: made === 1 ? Date.now() + 90_000 : Date.now() - 1 };
    });
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval", "Date"] });
    try {
      show(<PairingDialog onClose={() => {}} make={make} />);
      await act(async () => {
        await vi.advanceTimersByTimeAsync(0);
      });
      expect(screen.getByDisplayValue("CODE1")).toBeInTheDocument();
      expect(screen.getByText("Works once, for 2 minutes.")).toBeInTheDocument();
      await act(async () => {
        await vi.advanceTimersByTimeAsync(45_000);
      });
      expect(screen.getByText("Works once, for 1 minute.")).toBeInTheDocument();
      await act(async () => {
        await vi.advanceTimersByTimeAsync(45_000);
      });
      expect(screen.getByText("This code has expired.")).toBeInTheDocument();
      fireEvent.click(screen.getByRole("button", { name: "New code" }));
      await act(async () => {
        await vi.advanceTimersByTimeAsync(0);
      });
      expect(make).toHaveBeenCalledTimes(2);
    } finally {
      vi.useRealTimers();
    }
  });
});
