// The page over a scripted engine and service: switching sharing on starts the
// runner and lists this device; stopping asks first and stops the runner before
// sync goes off; a refusal is shown; the clashed changes with their reasons and
// Dismiss, and the changes that stayed on one device; the pairing dialog's
// minutes and expiry.
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { webcrypto } from "node:crypto";
import type { ReactNode } from "react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import "@/kit/test/setup";
import { wholeText } from "@/kit/test/whole-text";
import { syncStatus } from "@/page/sync-status";
import type { SyncConflict, SyncInfo, SyncReject, SyncStateValue } from "./sync-runner";
import type { SetupDeps } from "./sync-setup";

if (!globalThis.crypto?.subtle) Object.defineProperty(globalThis, "crypto", { value: webcrypto, configurable: true });

vi.mock("@/page/book-today", () => import("@/page/test/utc-book-today"));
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
  conflicts: [] as SyncConflict[],
  rejects: [] as SyncReject[],
  dismissFails: false,
}));

vi.mock("./sync-runtime", () => {
  const info = async (): Promise<SyncInfo> => ({ state: world.state, pending: world.state ? 3 : 0, conflicts: world.conflicts.length });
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
    syncConflicts: async () => world.conflicts,
    syncRejects: async () => world.rejects,
    syncConflictDismiss: async (id: string) => {
      world.calls.push(`dismiss ${id}`);
      if (world.dismissFails) throw new Error("Conflict not found");
      world.conflicts = world.conflicts.filter((c) => c.id !== id);
      return null;
    },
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
  world.conflicts = [];
  world.rejects = [];
  world.dismissFails = false;
});

const SHARING: SyncStateValue = { v: 1, spaceId: "sp_1", businessId: "bizmama01", node: "node0001", series: "", cursor: 0 };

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
    await screen.findByText(wholeText("Protect your books with a backup passphrase first (Settings → Backups)."));
    expect(screen.getByRole("link", { name: "Settings → Backups" })).toHaveAttribute("href", "/settings/backups");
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

describe("what sync did not carry through", () => {
  const conflict = (id: string, kind: string, doc: string, winner: string | null, detail: unknown = {}): SyncConflict => ({
    id, at: "2026-12-30T09:15:00Z", kind, doc, action: "post", winner, detail,
  });

  it("lists each clashed change with its reason, what was kept and when, and dismisses one", async () => {
    world.state = SHARING;
    world.conflicts = [
      conflict("k1", "stale", "entry:7f39ed95-988c-48e7-abff-dbca25d88493", "dda9a3a6-803d-4815-9719-e0835731dcb6"),
      conflict("k2", "renamed", 'contacts:["c7"]', null, { table: "contacts", from: "Otieno", to: "Otieno (2)" }),
      conflict("k3", "superseded_edit", 'contacts:["c9"]', null, { table: "contacts", column: "phone" }),
      conflict("k4", "something_new", "invoice:01JINV", null),
    ];
    world.rejects = [{ at: "2026-12-30T09:00:00Z", tbl: "invoices", op: "u", error: "Refused by this device's books" }];
    show();
    const list = within(await screen.findByText("Clashed changes").then((title) => title.closest("[data-slot=sync-conflicts]") as HTMLElement));
    // Long ids are cut to their start, the whole kept in the tooltip; a short key shows whole.
    expect((await list.findByText("7f39ed95…")).title).toBe("7f39ed95-988c-48e7-abff-dbca25d88493");
    expect(list.getByText("Another device changed this first, so the change made here was undone.")).toBeInTheDocument();
    expect(list.getByText("dda9a3a6…").title).toBe("dda9a3a6-803d-4815-9719-e0835731dcb6");
    expect(list.getAllByText("c7")).toHaveLength(1);
    expect(list.getAllByText("Contact")).toHaveLength(2);
    expect(list.getByText("Renamed so that the records of two devices can both stay. “Otieno” is now “Otieno (2)”.")).toBeInTheDocument();
    expect(list.getByText("An edit from another device was skipped: these books keep this record as it stands.")).toBeInTheDocument();
    // A kind this build has no words for still shows, in general words.
    expect(list.getByText("Sync changed this to keep your devices in step.")).toBeInTheDocument();
    expect(list.getAllByText(/^30 Dec 2026, \d\d:15$/)).toHaveLength(4);
    // Only a conflict with a winner names one.
    expect(list.getAllByText(/^Kept instead/)).toHaveLength(1);
    await waitFor(() => expect(syncStatus.get().conflicts).toBe(4));

    const rejects = within(screen.getByText("Changes that stayed on one device").closest("[data-slot=sync-rejects]") as HTMLElement);
    expect(rejects.getByText("Invoice · Changed")).toBeInTheDocument();
    expect(rejects.getByText("Refused by this device's books")).toBeInTheDocument();

    fireEvent.click(list.getAllByRole("button", { name: "Dismiss" })[0]!);
    await waitFor(() => expect(list.queryByText("7f39ed95…")).toBeNull());
    expect(world.calls).toEqual(["dismiss k1"]);
    await waitFor(() => expect(syncStatus.get().conflicts).toBe(3));
  });

  it("says when there is nothing to look at", async () => {
    world.state = SHARING;
    show();
    await screen.findByText("No clashed changes.");
    expect(screen.getByText("Every change was carried through.")).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Dismiss" })).toBeNull();
  });

  it("keeps a conflict the engine would not dismiss, with the refusal", async () => {
    world.state = SHARING;
    world.dismissFails = true;
    world.conflicts = [conflict("k1", "locked", "entry:01JENTRY", null)];
    show();
    fireEvent.click(await screen.findByRole("button", { name: "Dismiss" }));
    await screen.findByText("Conflict not found");
    expect(screen.getByText("The change made here was undone: it was dated on or before a lock date set on another device.")).toBeInTheDocument();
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
    // The query library hands its results on through setTimeout, so it is held
    // by the same clock: otherwise a busy machine shows the code a tick late.
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval", "Date"] });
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
