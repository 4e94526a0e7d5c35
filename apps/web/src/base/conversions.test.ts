import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  ActivationWatch,
  activationEventId,
  activationVerdict,
  activityEntries,
  activityInvoices,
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
    ["20 entries", 1, { entries: 20 }, "active", ["entries"]],
    ["19 entries and 3 invoices", 1, { entries: 19, invoices: 3 }, "active", ["entries", "invoices"]],
    ["19 entries, 2 invoices, 1 statement line", 6, { entries: 19, invoices: 2, statementLines: 1 }, "active", ["entries", "invoices", "statementLines"]],
    ["19 entries, 2 invoices and no posted line", 1, { entries: 19, invoices: 2 }, "not_yet", ["entries", "invoices", "statementLines"]],
    ["set up 8 days ago", 8, { entries: 500 }, "too_late", []],
  ])("%s: %s", async (_case, days, counts, verdict, read) => {
    const asked: string[] = [];
    const count = (name: string, value = 0) => (since?: string) => {
      asked.push(name);
      // Entries and invoices are read from the day the book was set up.
      if (name !== "statementLines") expect(since).toBe("2026-12-01");
      return Promise.resolve(value);
    };
    const setUpAt = Date.parse("2026-12-01T08:00:00Z");
    const found = await activationVerdict(setUpAt, setUpAt + days * DAY, {
      entries: count("entries", counts.entries),
      invoices: count("invoices", (counts as { invoices?: number }).invoices),
      statementLines: count("statementLines", (counts as { statementLines?: number }).statementLines),
    });
    expect(found).toBe(verdict);
    expect(asked).toEqual(read);
  });

  it("counts the invoices issued, partly paid or paid", () => {
    const statuses = ["draft", "issued", "partially_paid", "paid", "void"];
    expect(activityInvoices(statuses.map((status) => ({ status })))).toBe(3);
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

describe("entries that count for activation", () => {
  it("leave out opening balances, reversals and the entries they reversed", () => {
    const entries = [
      { id: "e1", source: "opening" },
      { id: "e2", source: "manual" },
      { id: "e3", source: "quick" },
      { id: "e4", source: "reversal", reversesId: "e3" },
      { id: "e5", source: "invoice", reversesId: null },
      { id: "e6", source: "payment" },
    ];
    expect(activityEntries(entries)).toBe(3);
    expect(activityEntries([])).toBe(0);
  });
});

describe("the activation watch", () => {
  const NOW = Date.parse("2026-12-05T08:00:00Z");
  const BOOK = { packId: "ke", currency: "KES", createdAt: "2026-12-01T08:00:00Z" };

  beforeEach(() => vi.useFakeTimers({ now: NOW }));
  afterEach(() => vi.useRealTimers());

  function watched(options: { consent?: string | null; book?: typeof BOOK | null; entries?: (since: string) => Promise<number> }) {
    const { d, posts, store } = deps(options.consent === undefined ? "granted" : options.consent);
    const entries = vi.fn(options.entries ?? (() => Promise.resolve(20)));
    const watch = new ActivationWatch({
      conversions: d,
      now: () => Date.now(),
      book: () => (options.book === undefined ? BOOK : options.book),
      counts: { entries, invoices: () => Promise.resolve(0), statementLines: () => Promise.resolve(0) },
      deviceId: () => "",
      setTimeout: (run, ms) => setTimeout(run, ms),
      clearTimeout: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
    });
    const refresh = async (times = 1) => {
      for (let n = 0; n < times; n += 1) {
        watch.countsRefreshed();
        await vi.advanceTimersByTimeAsync(500);
      }
      await vi.advanceTimersByTimeAsync(1_500);
      await watch.settled;
    };
    return { watch, posts, store, entries, refresh };
  }

  it("reports Activated once, 1.5 s after the last of several refreshes, with 20 qualifying entries", async () => {
    const { watch, posts, store, entries, refresh } = watched({});
    await refresh(3);
    expect(entries).toHaveBeenCalledTimes(1);
    expect(posts).toHaveLength(1);
    expect(JSON.parse(posts[0]!.init.body as string)).toEqual({
      events: [{ name: "Activated", eventId: "act-80064dc0c8eb3787f4678b68c302563f" }],
      consent: true,
      deviceId: "",
      country: "KE",
      currency: "KES",
      page: "/home",
    });
    expect(store.get("tavoro.sent.activated")).toBe("true");
    expect(watch.finished).toBe(true);
    await refresh();
    expect(entries).toHaveBeenCalledTimes(1);
    expect(posts).toHaveLength(1);
  });

  it("waits while the book has 19 entries and reports once it has 20", async () => {
    let count = 19;
    const { posts, refresh } = watched({ entries: () => Promise.resolve(count) });
    await refresh();
    expect(posts).toHaveLength(0);
    count = 20;
    await refresh();
    expect(posts).toHaveLength(1);
  });

  it("never reports a book set up 8 days ago, and stops reading it", async () => {
    const { watch, posts, entries, refresh } = watched({
      book: { ...BOOK, createdAt: new Date(NOW - 8 * DAY).toISOString() },
    });
    await refresh();
    expect(watch.finished).toBe(true);
    expect(entries).not.toHaveBeenCalled();
    expect(posts).toHaveLength(0);
  });

  it.each([
    ["no consent", { consent: null }],
    ["consent denied", { consent: "denied" }],
    ["no open book", { book: null }],
  ])("with %s reads and sends nothing, and keeps watching", async (_, options) => {
    const { watch, posts, entries, refresh } = watched(options);
    await refresh();
    expect(entries).not.toHaveBeenCalled();
    expect(posts).toHaveLength(0);
    expect(watch.finished).toBe(false);
  });

  it("stops without reading when this install already reported it", async () => {
    const { watch, store, entries, refresh } = watched({});
    store.set("tavoro.sent.activated", "true");
    await refresh();
    expect(entries).not.toHaveBeenCalled();
    expect(watch.finished).toBe(true);
  });

  it("tries a failed read again at the next refresh", async () => {
    let fail = true;
    const { posts, refresh } = watched({ entries: () => (fail ? Promise.reject(new Error("busy")) : Promise.resolve(25)) });
    await refresh();
    expect(posts).toHaveLength(0);
    fail = false;
    await refresh();
    expect(posts).toHaveLength(1);
  });
});
