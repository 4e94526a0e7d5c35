import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

// The runner as the page wires it, over an engine and an agent that count their calls.
const host = vi.hoisted(() => ({ calls: [] as string[] }));
const PIN = "P051234567X";

// The page's reads and the runner's own calls are one engine here.
const engine = vi.hoisted(
  () =>
    new Proxy(
      {},
      {
        get: (_, method: string) =>
          async () => {
            host.calls.push(method);
            // A runner that never rests would spin here without yielding: the book
            // stops being ready after many calls, so such a runner fails the count.
            if (method === "status") return { ready: host.calls.length < 500, company: { packId: "ke" } };
            if (method === "stockMoves" || method === "etimsDocs") return [];
            if (method === "getBusinessProfile") return { taxId: PIN, vatRegistered: true };
            return null;
          },
      },
    ),
);
vi.mock("@/engine/client", () => ({ db: engine, backgroundDb: engine }));
vi.mock("./client", () => ({
  etimsAgent: new Proxy(
    {},
    {
      get: (_, method: string) =>
        async () => {
          host.calls.push(`etims.${method}`);
          return { configured: true, tin: PIN, sdcId: "SDC-1", bhfId: "00", keysMissing: false, offline: { blocked: false }, outbox: { queued: 0 } };
        },
    },
  ),
}));
vi.mock("@/host/desktop", () => ({ isDesktopHost: () => true, isMobileHost: () => false }));
vi.mock("@/device/businesses", () => ({ activeBusiness: () => ({ bookId: null }), businessStore: { list: () => [{}] }, isCloudBook: () => false }));
vi.mock("@/engine/hosts/cloud-tickets", () => ({ cloudTicket: async () => null, ticketCanSign: () => false }));

describe("the page's eTIMS runner", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    host.calls.length = 0;
  });
  afterEach(() => vi.useRealTimers());

  it("rests through an idle minute once a device is set up: one pass and its reads, then nothing", async () => {
    const { startEtimsOutbox } = await import("./etims-services");
    startEtimsOutbox();
    await vi.advanceTimersByTimeAsync(60_000);
    const passes = host.calls.filter((method) => method === "status").length;
    expect(passes).toBe(1);
    // The pass's own reads, and the book's status read once for it.
    expect(host.calls.length).toBeLessThanOrEqual(10);
    const before = host.calls.length;
    await vi.advanceTimersByTimeAsync(60_000);
    expect(host.calls.length - before).toBe(0);
  });
});
