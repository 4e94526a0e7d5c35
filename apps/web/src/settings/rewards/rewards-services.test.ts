import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { analyticsConsented, recordReferral as recordReferralHook, setReferralStore, storedReferralKind } from "@/base/telemetry";
import { createBooksSession, setAfterCallHook, type Transport } from "@/engine/client";
import { createWebService } from "@/online/web-service";
import { resetAttributionForTests } from "./attribution";
import { REFERRAL_KEY } from "./referral-store";
import { installRewardsServices, type RewardsServicesDeps } from "./rewards-services";

vi.mock("@/device/businesses", () => ({ activeBusiness: () => ({ id: "b", mode: "device" }) }));

const COUNTS = { lineage: "lin-1", draftInvoices: 1, signedInvoices: 0, statementImports: 0, reconciliations: 0, payrollDryRuns: 0 };

function setup(over: Partial<RewardsServicesDeps> = {}) {
  const paths: string[] = [];
  const fetch = vi.fn(async (url: string) => {
    paths.push(new URL(url).pathname);
    if (url.endsWith("/api/rewards/accounts")) return Response.json({ accounts: [{ id: "acct-1", lineage: "lin-1" }] });
    return Response.json({ ok: true });
  });
  const service = createWebService({ originSetting: "https://app.tavoro.example", fetch, isDesktop: () => true, invoke: async () => null });
  const timers: (() => void)[] = [];
  const services = installRewardsServices({
    consented: () => true,
    online: () => true,
    inAppHost: () => false,
    installReferrer: async () => null,
    packId: async () => "ke",
    readActivity: async () => COUNTS,
    service,
    setTimer: (run) => timers.push(run),
    ...over,
  });
  // The books of a device business whose every call succeeds.
  const transport: Transport = async (method) => (method === "status" ? { ready: true } : {});
  const books = createBooksSession({ kind: "native", businessId: "b", transport });
  const runTimers = async () => {
    while (timers.length) timers.shift()!();
    await services.whenIdle();
  };
  return { services, books, paths, timers, runTimers };
}

beforeEach(() => {
  resetAttributionForTests();
  localStorage.clear();
});

afterEach(() => {
  setAfterCallHook(null);
  setReferralStore(null);
});

describe("rewards services at boot", () => {
  it("answers 'not granted' while no consent is stored", () => {
    expect(analyticsConsented()).toBe(false);
  });

  it("with consent, the engine calls of the list schedule one report, which is sent", async () => {
    const { books, paths, timers, runTimers } = setup();
    await books.client.createInvoice!({});
    await books.client.status!();
    await books.client.listInvoices!();
    expect(timers).toHaveLength(1);
    await runTimers();
    expect(paths).toEqual(["/api/rewards/accounts", "/api/rewards/activity", "/api/rewards/activity"]);
  });

  it("without consent nothing is scheduled or sent", async () => {
    const { books, paths, timers, runTimers } = setup({ consented: () => false });
    await books.client.createInvoice!({});
    await books.client.status!();
    await runTimers();
    expect(timers).toHaveLength(0);
    expect(paths).toEqual([]);
  });

  it("claims attribution only inside the app host and with consent", async () => {
    const cases = [
      { inAppHost: true, consent: false, sent: [] },
      { inAppHost: false, consent: true, sent: [] },
      { inAppHost: true, consent: true, sent: ["/api/attribution/claim"] },
    ];
    for (const { inAppHost, consent, sent } of cases) {
      resetAttributionForTests();
      localStorage.clear();
      const { services, paths } = setup({ inAppHost: () => inAppHost, consented: () => consent });
      await services.claimed;
      expect(paths).toEqual(sent);
    }
  });

  it("hands the referral store down to the routing layer's hooks", () => {
    expect(storedReferralKind()).toBeNull();
    setup();
    expect(storedReferralKind()).toBeNull();
    recordReferralHook(" s-42 ", "supplier");
    expect(JSON.parse(localStorage.getItem(REFERRAL_KEY) ?? "")).toMatchObject({ code: "S-42", kind: "supplier" });
    expect(storedReferralKind()).toBe("supplier");
    // A code past its 60 days no longer counts as an arrival through it.
    localStorage.setItem(REFERRAL_KEY, JSON.stringify({ code: "S-42", at: Date.now() - 61 * 86_400_000, kind: "supplier" }));
    expect(storedReferralKind()).toBeNull();
  });
});
