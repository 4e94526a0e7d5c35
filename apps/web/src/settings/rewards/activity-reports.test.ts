import { describe, expect, it, vi } from "vitest";
import { createWebService } from "@/online/web-service";
import { createActivityReporter, type RewardsActivityCounts } from "./activity-reports";

const COUNTS: RewardsActivityCounts = {
  lineage: "lin-1",
  draftInvoices: 2,
  signedInvoices: 1,
  statementImports: 0,
  reconciliations: 0,
  payrollDryRuns: 0,
};

function setup({ consent = true, pack = "ke", counts = COUNTS } = {}) {
  const bodies: Record<string, unknown>[] = [];
  const fetch = vi.fn(async (url: string, init?: RequestInit) => {
    const body = JSON.parse(String(init?.body ?? "{}")) as Record<string, unknown>;
    if (url.endsWith("/api/rewards/accounts")) return Response.json({ accounts: [{ id: "acct-1", lineage: "lin-1" }] });
    bodies.push(body);
    return Response.json({ ok: true });
  });
  const service = createWebService({ originSetting: "https://app.tavoro.example", fetch, isDesktop: () => false, invoke: async () => null });
  const timers: { run: () => void; ms: number }[] = [];
  let clock = 0;
  const state = { consent, counts };
  const reporter = createActivityReporter({
    consented: () => state.consent,
    online: () => true,
    packId: async () => pack,
    readActivity: async () => state.counts,
    service,
    now: () => clock,
    setTimer: (run, ms) => timers.push({ run, ms }),
  });
  const flush = async () => {
    timers.shift()?.run();
    await reporter.whenIdle();
  };
  return { reporter, fetch, bodies, timers, state, flush, advance: (ms: number) => (clock += ms) };
}

describe("rewards activity reports", () => {
  it("sends nothing at all without consent", async () => {
    const { reporter, fetch, timers } = setup({ consent: false });
    expect(reporter.afterCall("createInvoice")).toBe(false);
    expect(timers).toHaveLength(0);
    expect(fetch).not.toHaveBeenCalled();
  });

  it("asks nothing of a book of another pack", async () => {
    const { reporter, fetch, timers } = setup({ pack: "za" });
    reporter.afterCall("status");
    timers[0]?.run();
    await reporter.whenIdle();
    expect(fetch).not.toHaveBeenCalled();
  });

  it("reports each kind with a count once per count, one report at a time, a minute apart", async () => {
    const { reporter, bodies, timers, state, flush, advance } = setup();
    expect(reporter.afterCall("importStatement")).toBe(true);
    expect(reporter.afterCall("createInvoice")).toBe(false);
    expect(reporter.afterCall("listInvoices")).toBe(false);
    expect(timers[0]?.ms).toBe(1_000);
    await flush();
    expect(bodies.map((body) => body.requestId)).toEqual(["install:1", "first_draft_invoice:2", "first_invoice_signed:1", "etims_activated:1"]);
    expect(bodies[0]).toMatchObject({ accountId: "acct-1", country: "ke", consent: true });

    state.counts = { ...COUNTS, draftInvoices: 3 };
    advance(20_000);
    reporter.afterCall("createInvoice");
    expect(timers[0]?.ms).toBe(40_000);
    await flush();
    expect(bodies.slice(4).map((body) => body.requestId)).toEqual(["first_draft_invoice:3"]);
  });
});
