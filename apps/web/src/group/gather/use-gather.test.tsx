// The reports tab's gathering over a scripted parent book and sister books in
// this browser: a sister open in another tab and read again, a locked period
// that reads no sister, a sister not on this device, and a lock with another
// first day that does not hold.
import { QueryClientProvider } from "@tanstack/react-query";
import { act, renderHook, waitFor } from "@testing-library/react";
import type { ReactNode } from "react";
import type { BusinessRecord } from "@/device/businesses";
import { queryClient } from "@/engine/query-client";
import type { BookWorker } from "@/engine/hosts/browser/browser-host";
import { setSisterHosts } from "@/engine/sister-books";
import type { GroupView } from "../group-types";

const engine = vi.hoisted(() => ({ consolidateGroup: vi.fn() }));
vi.mock("@/engine/client", async (importOriginal) => ({
  ...(await importOriginal<object>()),
  db: new Proxy({}, { get: (_, method: string) => (method === "consolidateGroup" ? engine.consolidateGroup : undefined) }),
}));

const { useGather } = await import("./use-gather");

const duka: BusinessRecord = { id: "dukabook", mode: "device", name: "Duka", packId: "ke", createdAt: "", openedAt: "", lastBackupAt: null };

function viewOf(locks: GroupView["locks"] = []): GroupView {
  const entity = (id: string, name: string, book: { mode: "device"; id: string } | null) => ({
    id,
    name,
    currency: "KES",
    ownershipBps: 10_000,
    book,
    investmentAccountIds: [],
    capitalAccountIds: [],
    preAcquisitionEarnings: 0,
  });
  return {
    setup: {
      name: "Acme group",
      currency: "KES",
      entities: [entity("parent", "Acme", null), entity("duka", "Duka Ltd", { mode: "device", id: "dukabook" })],
      accounts: [],
      mappings: [],
      pairs: [],
    },
    parentName: "Acme",
    currency: "KES",
    rates: [],
    locks,
    changedAt: "2026-01-01T00:00:00Z",
    changedBy: null,
  };
}

/** Sister workers: each answers `status` with the next of `statuses`, and balances by the date asked. */
function scriptWorkers(statuses: { ready: boolean; lockedByOtherTab: boolean }[]) {
  const started: string[] = [];
  const asked: string[] = [];
  setSisterHosts({
    desktop: () => false,
    native: () => Promise.reject(new Error("no desktop")),
    cloud: () => () => Promise.reject(new Error("no cloud")),
    worker: (businessId): BookWorker => {
      started.push(businessId);
      const status = statuses.shift() ?? { ready: true, lockedByOtherTab: false };
      const listeners: ((event: Event) => void)[] = [];
      return {
        addEventListener: (type, listener) => type === "message" && listeners.push(listener),
        postMessage: (message) => {
          const { id, method, args } = message as { id: number; method: string; args: { to?: string }[] };
          asked.push(method === "trialBalance" ? `trialBalance ${args[0]!.to}` : method);
          const result =
            method === "status"
              ? { ...status, company: { currency: "KES" } }
              : method === "listAccounts"
                ? [{ id: "cash", code: "1000", name: "Cash", type: "asset" }]
                : { total: { rows: [{ accountId: "cash", debit: args[0]!.to === "2025-12-31" ? 900 : 100, credit: 0 }] } };
          queueMicrotask(() => listeners.forEach((listener) => listener({ data: { id, ok: true, result } } as MessageEvent)));
        },
        terminate: () => undefined,
      };
    },
  });
  return { started, asked };
}

const wrapper = ({ children }: { children: ReactNode }) => <QueryClientProvider client={queryClient}>{children}</QueryClientProvider>;
const REPORT = { consolidation: { unmapped: [] }, locked: null };

beforeEach(() => {
  queryClient.clear();
  engine.consolidateGroup.mockReset().mockResolvedValue(REPORT);
});
afterEach(() => setSisterHosts(null));

describe("gathering the sisters' figures", () => {
  it("shows a sister open in another tab, asks for no report, and reads it again on Try again", async () => {
    const { asked } = scriptWorkers([{ ready: false, lockedByOtherTab: true }]);
    const { result } = renderHook(() => useGather(viewOf(), [duka], "2025-03-01", "2025-12-31"), { wrapper });
    await waitFor(() => expect(result.current.sisters[0]!.problem).toBe("Duka Ltd is open in another window. Close it there to include its figures."));
    expect(engine.consolidateGroup).not.toHaveBeenCalled();

    act(() => result.current.sisters[0]!.retry!());
    await waitFor(() => expect(result.current.report).toBe(REPORT));
    expect(result.current.sisters[0]!.problem).toBeNull();
    // The worker's own status check, then the read; the opening balances are those of the day before the period.
    expect(asked.slice(1)).toEqual(["status", "status", "listAccounts", "trialBalance 2025-02-28", "trialBalance 2025-12-31"]);
    expect(engine.consolidateGroup).toHaveBeenCalledWith({
      from: "2025-03-01",
      to: "2025-12-31",
      figures: [
        {
          entityId: "duka",
          currency: "KES",
          accounts: [{ id: "cash", code: "1000", name: "Cash", type: "asset" }],
          opening: [{ accountId: "cash", signed: 100 }],
          closing: [{ accountId: "cash", signed: 900 }],
        },
      ],
    });
  });

  it("reads no sister for a locked period, even one not on this device, and asks for the stored report", async () => {
    const { started } = scriptWorkers([]);
    const lock = { from: "2025-01-01", to: "2025-12-31", lockedAt: "2026-01-05T10:00:00Z", lockedBy: null };
    const { result } = renderHook(() => useGather(viewOf([lock]), [], "2025-01-01", "2025-12-31"), { wrapper });
    await waitFor(() => expect(result.current.report).toBe(REPORT));
    expect(result.current.locked).toBe(lock);
    expect(result.current.sisters[0]!.problem).toBeNull();
    expect(started).toEqual([]);
    expect(engine.consolidateGroup).toHaveBeenCalledWith({ from: "2025-01-01", to: "2025-12-31", figures: [] });
  });

  it("waits on a sister not on this device, and reads afresh a period that ends with a lock but starts elsewhere", async () => {
    scriptWorkers([]);
    const lock = { from: "2025-01-01", to: "2025-12-31", lockedAt: "2026-01-05T10:00:00Z", lockedBy: null };
    const away = renderHook(() => useGather(viewOf([lock]), [], "2025-07-01", "2025-12-31"), { wrapper });
    await waitFor(() =>
      expect(away.result.current.sisters[0]!.problem).toBe("The books of Duka Ltd are not on this device. Open the group reports on a device that has them."),
    );
    expect(away.result.current.locked).toBeNull();
    expect(engine.consolidateGroup).not.toHaveBeenCalled();

    const here = renderHook(() => useGather(viewOf([lock]), [duka], "2025-07-01", "2025-12-31"), { wrapper });
    await waitFor(() => expect(here.result.current.report).toBe(REPORT));
    expect(engine.consolidateGroup.mock.calls[0]![0].figures).toHaveLength(1);
  });
});
