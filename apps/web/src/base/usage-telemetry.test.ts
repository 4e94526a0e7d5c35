import { beforeEach, describe, expect, it, vi } from "vitest";
import {
  BUDGET_KEY,
  DISABLED_KEY,
  INSTALL_ID_KEY,
  QUEUE_KEY,
  UsageTelemetry,
  type UsageDeps,
} from "./usage-telemetry";

interface Harness {
  deps: UsageDeps;
  store: Map<string, string>;
  sent: { url: string; init: RequestInit }[];
  beacons: { url: string; body: Blob }[];
  events: EventTarget;
  answer: (status: number) => void;
}

function harness(store = new Map<string, string>()): Harness {
  let counter = 0;
  let status = 200;
  const sent: Harness["sent"] = [];
  const beacons: Harness["beacons"] = [];
  const events = new EventTarget();
  const deps: UsageDeps = {
    storage: {
      getItem: (key) => store.get(key) ?? null,
      setItem: (key, value) => void store.set(key, value),
      removeItem: (key) => void store.delete(key),
    },
    fetch: (url, init) => {
      sent.push({ url, init });
      return Promise.resolve(new Response("{}", { status }));
    },
    beacon: (url, body) => {
      beacons.push({ url, body });
      return true;
    },
    now: () => 1_000_000,
    // Ids whose first eight hex digits are divisible by 4, so sampling keeps them.
    uuid: () => `${(counter++ * 4).toString(16).padStart(8, "0")}-0000-4000-8000-000000000000`,
    online: () => true,
    platform: () => "web",
    userAgent: "Mozilla/5.0 (X11; Linux x86_64)",
    target: events as unknown as Window,
    visibility: () => "hidden",
    setInterval: () => 1,
    clearInterval: () => {},
    origin: "https://app.tavoro.example",
  };
  return { deps, store, sent, beacons, events, answer: (next) => (status = next) };
}

function bodyOf(init: RequestInit): { installId: string; events: { event: string }[] } {
  return JSON.parse(init.body as string);
}

describe("usage telemetry", () => {
  let h: Harness;
  beforeEach(() => {
    h = harness();
  });

  it("keeps events recorded before the start after the stored ones, with the common props", () => {
    const telemetry = new UsageTelemetry(h.deps);
    telemetry.setContext("ZA", "en-ZA");
    telemetry.setContext("XX", "fr-FR");
    telemetry.record("books_created");
    telemetry.start();
    expect(telemetry.pending.map((event) => event.event)).toEqual(["books_created", "app_opened"]);
    expect(telemetry.pending[1]!.props).toEqual({
      app_version: "0.3.0",
      platform: "web",
      os: "linux",
      route: "/",
      country_pack: "ZA",
      locale: "en-ZA",
    });
    expect(h.store.get(INSTALL_ID_KEY)).toMatch(/^[0-9a-f-]{36}$/);
    expect(JSON.parse(h.store.get(QUEUE_KEY)!)).toHaveLength(2);
  });

  it("records page views under the route template and refuses props off the schema", () => {
    const telemetry = new UsageTelemetry(h.deps);
    telemetry.start();
    telemetry.pageView("/invoices/$id");
    expect(telemetry.record("transaction_recorded", { kind: "refund" })).toBe(false);
    expect(telemetry.pending.at(-1)).toMatchObject({ event: "page_viewed", props: { route: "/invoices/:id" } });
  });

  it("posts the first 50 of 60 events without credentials or referrer and drops them on success", async () => {
    const telemetry = new UsageTelemetry(h.deps);
    telemetry.start();
    // The budget lets 20 through in an hour, so the queue is filled by restoring it.
    h.store.set(QUEUE_KEY, JSON.stringify(Array.from({ length: 60 }, () => telemetry.pending[0])));
    const restored = new UsageTelemetry(h.deps);
    restored.start();
    expect(restored.pending).toHaveLength(61);
    await restored.flush();
    const [request] = h.sent;
    expect(request!.url).toBe("https://app.tavoro.example/api/telemetry");
    expect(request!.init).toMatchObject({ method: "POST", credentials: "omit", referrerPolicy: "no-referrer" });
    expect(bodyOf(request!.init).events).toHaveLength(50);
    expect(restored.pending).toHaveLength(11);
  });

  it.each([
    [200, 0],
    [400, 0],
    [413, 0],
    [500, 1],
  ])("an answer %i leaves %i events queued", async (status, left) => {
    const telemetry = new UsageTelemetry(h.deps);
    telemetry.start();
    h.answer(status);
    await telemetry.flush();
    expect(telemetry.pending).toHaveLength(left);
  });

  it("keeps the events when the post fails or the browser is offline", async () => {
    const telemetry = new UsageTelemetry({ ...h.deps, fetch: () => Promise.reject(new TypeError("offline")) });
    telemetry.start();
    await telemetry.flush();
    expect(telemetry.pending).toHaveLength(1);
    const offline = new UsageTelemetry({ ...h.deps, online: () => false });
    offline.start();
    await offline.flush();
    expect(h.sent).toHaveLength(0);
  });

  it("sends by beacon as plain text when the page is hidden, keeping the queue", async () => {
    const telemetry = new UsageTelemetry(h.deps);
    telemetry.start();
    h.events.dispatchEvent(new Event("visibilitychange"));
    await vi.waitFor(() => expect(h.beacons).toHaveLength(1));
    expect(h.beacons[0]!.body.type).toBe("text/plain;charset=utf-8");
    expect(JSON.parse(await h.beacons[0]!.body.text()).events).toHaveLength(1);
    expect(telemetry.pending).toHaveLength(1);
  });

  it("drops the 21st event of an hour", () => {
    const telemetry = new UsageTelemetry(h.deps);
    telemetry.start();
    const kept = Array.from({ length: 20 }, () => telemetry.record("invoice_created"));
    expect(kept.filter(Boolean)).toHaveLength(19);
    expect(JSON.parse(h.store.get(BUDGET_KEY)!)).toHaveLength(20);
  });

  it("stops at once when another window switches it off, and leaves nothing stored", async () => {
    const telemetry = new UsageTelemetry(h.deps);
    telemetry.start();
    h.store.set(DISABLED_KEY, "true");
    h.events.dispatchEvent(Object.assign(new Event("storage"), { key: DISABLED_KEY, newValue: "true" }));
    expect(telemetry.record("invoice_created")).toBe(false);
    await telemetry.flush();
    expect(h.sent).toHaveLength(0);
    expect([...h.store.keys()]).toEqual([DISABLED_KEY]);
  });

  it("does nothing but empty the stored queue when started switched off", () => {
    const store = new Map([
      [DISABLED_KEY, "true"],
      [QUEUE_KEY, "[]"],
    ]);
    const telemetry = new UsageTelemetry(harness(store).deps);
    telemetry.start();
    expect(telemetry.record("app_opened")).toBe(false);
    expect([...store.keys()]).toEqual([DISABLED_KEY]);
  });
});
