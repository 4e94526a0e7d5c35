import { describe, expect, it } from "vitest";
import {
  activationEventId,
  activationVerdict,
  CONSENT_KEY,
  registrationEventId,
  reportConversion,
  type ConversionDeps,
} from "./conversions";

describe("conversion ids", () => {
  it("are the first 16 bytes of the SHA-256 of the device or the business", async () => {
    expect(await registrationEventId("dev-1")).toBe("reg-4d74fae89c3baf1d1535a831a930400e");
    expect(await activationEventId("ke", "2026-12-01T08:00:00Z")).toBe("act-80064dc0c8eb3787f4678b68c302563f");
  });
});

const DAY = 24 * 3_600_000;

describe("activation", () => {
  it.each([
    ["20 entries", 1, { entries: 20 }, "active"],
    ["19 entries and 3 invoices", 1, { entries: 19, invoices: 3 }, "active"],
    ["19 entries, 2 invoices, 1 statement line", 6, { entries: 19, invoices: 2, statementLines: 1 }, "active"],
    ["19 entries and no other counts served", 1, { entries: 19 }, "not_yet"],
    ["set up 8 days ago", 8, { entries: 500 }, "too_late"],
  ])("%s: %s", async (_case, days, counts, verdict) => {
    const read: string[] = [];
    const count = (name: string, value?: number) =>
      value === undefined
        ? undefined
        : () => {
            read.push(name);
            return Promise.resolve(value);
          };
    const found = await activationVerdict(0, days * DAY, {
      entries: count("entries", counts.entries)!,
      invoices: count("invoices", (counts as { invoices?: number }).invoices),
      statementLines: count("statementLines", (counts as { statementLines?: number }).statementLines),
    });
    expect(found).toBe(verdict);
    if (verdict === "too_late") expect(read).toEqual([]);
    else if (counts.entries >= 20) expect(read).toEqual(["entries"]);
  });
});

function deps(consent: string | null) {
  const store = new Map<string, string>(consent === null ? [] : [[CONSENT_KEY, consent]]);
  const posts: { url: string; init: RequestInit }[] = [];
  const d: ConversionDeps = {
    storage: { getItem: (key) => store.get(key) ?? null, setItem: (key, value) => void store.set(key, value) },
    fetch: (url, init) => {
      posts.push({ url, init });
      return Promise.reject(new TypeError("offline"));
    },
    origin: "https://app.tavoro.example",
    page: () => "/home",
  };
  return { d, posts, store };
}

const REPORT = { name: "Activated", eventId: "act-1", deviceId: "dev-1", country: "KE", currency: "KES" } as const;

describe("conversion reports", () => {
  it.each([[null], ["denied"]])("with consent %s nothing is sent", async (consent) => {
    const { d, posts } = deps(consent);
    expect(await reportConversion(d, "activated", REPORT)).toBe(false);
    expect(posts).toHaveLength(0);
  });

  it("is sent once, kept alive, and a failure is ignored", async () => {
    const { d, posts, store } = deps("granted");
    expect(await reportConversion(d, "activated", REPORT)).toBe(true);
    expect(await reportConversion(d, "activated", REPORT)).toBe(false);
    expect(posts).toHaveLength(1);
    expect(posts[0]!.url).toBe("https://app.tavoro.example/api/events");
    expect(posts[0]!.init.keepalive).toBe(true);
    expect(JSON.parse(posts[0]!.init.body as string)).toEqual({
      events: [{ name: "Activated", eventId: "act-1" }],
      consent: true,
      deviceId: "dev-1",
      country: "KE",
      currency: "KES",
      page: "/home",
    });
    expect(store.get("tavoro.sent.activated")).toBe("true");
  });
});
