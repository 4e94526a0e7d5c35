import { describe, expect, it } from "vitest";
import { REFERRAL_KEY, readReferral, recordReferral } from "./referral-store";
import { memoryStore } from "../testing/memory-store";

const DAY = 86_400_000;
const NOW = Date.UTC(2026, 11, 18);

describe("referral code store", () => {
  it.each([
    [" abc-12 ", "ABC-12"],
    ["AB", null],
    ["has space", null],
    ["X".repeat(33), null],
  ])("records %j as %j", (typed, kept) => {
    const store = memoryStore();
    recordReferral(typed, "link", NOW, store);
    expect(readReferral(NOW, store)?.code ?? null).toBe(kept);
  });

  it("keeps a code 60 days and drops it after", () => {
    const store = memoryStore();
    recordReferral("WANJIKU", "supplier", NOW - 60 * DAY, store);
    expect(readReferral(NOW, store)).toEqual({ code: "WANJIKU", at: NOW - 60 * DAY, kind: "supplier" });
    recordReferral("WANJIKU", "supplier", NOW - 61 * DAY, store);
    expect(readReferral(NOW, store)).toBeNull();
    expect(store.items.has(REFERRAL_KEY)).toBe(false);
  });

  it.each([["not json"], [JSON.stringify({ code: "ok-code", at: NOW, kind: "link" })], [JSON.stringify({ code: "OKCODE", at: NOW, kind: "email" })]])(
    "reads malformed %s as nothing",
    (raw) => {
      const store = memoryStore();
      store.setItem(REFERRAL_KEY, raw);
      expect(readReferral(NOW, store)).toBeNull();
    },
  );
});
