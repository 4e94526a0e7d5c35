import { beforeEach, describe, expect, it, vi } from "vitest";
import { createWebService } from "@/online/web-service";
import { ATTRIBUTION_KEY, claimAttribution, cleanAttribution, resetAttributionForTests } from "./attribution";
import { REFERRAL_KEY } from "./referral-store";
import { memoryStore } from "../testing/memory-store";

function serviceReplying(body: unknown) {
  const fetch = vi.fn(async (_url: string, _init?: RequestInit) => Response.json(body));
  return { fetch, service: createWebService({ originSetting: "https://app.tavoro.example", fetch, isDesktop: () => true, invoke: async () => null }) };
}

beforeEach(() => resetAttributionForTests());

describe("attribution claim", () => {
  it("sends nothing without consent or outside the app host", async () => {
    for (const [inApp, consent] of [[true, false], [false, true]] as const) {
      const { fetch, service } = serviceReplying({});
      await claimAttribution({ inAppHost: () => inApp, consented: () => consent, installReferrer: async () => null, store: memoryStore(), service });
      expect(fetch).not.toHaveBeenCalled();
    }
  });

  it("keeps the cleaned reply and records its referral code", async () => {
    const store = memoryStore();
    const { fetch, service } = serviceReplying({ rewardCode: " wanjiku ", rewardKind: "supplier", externalId: "nothex", fbc: "fb.1.1700000000000.abc" });
    await claimAttribution({ inAppHost: () => true, consented: () => true, installReferrer: async () => `tavoro_code=${"a".repeat(32)}`, store, service, now: () => 1_000 });
    expect(JSON.parse(String(fetch.mock.calls[0]?.[1]?.body))).toEqual({ consent: true, code: "a".repeat(32) });
    expect(JSON.parse(store.items.get(ATTRIBUTION_KEY) ?? "")).toEqual({ fbc: "fb.1.1700000000000.abc", rewardCode: "WANJIKU", rewardKind: "supplier" });
    expect(JSON.parse(store.items.get(REFERRAL_KEY) ?? "")).toMatchObject({ code: "WANJIKU", kind: "supplier" });
  });

  it("drops values of the wrong form or length", () => {
    expect(cleanAttribution({ externalId: "a".repeat(64), rewardToken: "b".repeat(47), rewardCode: "ab", other: "x" })).toEqual({ externalId: "a".repeat(64) });
  });
});
