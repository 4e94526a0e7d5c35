// @vitest-environment node
import { serveBuiltModules, TEST_MODULE_URLS } from "./test-modules";

vi.mock("./asset-urls", () => TEST_MODULE_URLS);

const {
  addMonthsClamped,
  dueOccurrences,
  firstIndexOnOrAfter,
  helperRequest,
  HlcClock,
  isHlc,
  loadHelpers,
  newNodeId,
  nextOccurrence,
  occurrenceDate,
  resumeIndex,
} = await import("./helpers");

describe("book helpers module (the real build)", () => {
  beforeAll(async () => {
    expect(() => helperRequest("isBusinessId", ["abcd2345"])).toThrow(
      "The engine could not start. Reload the app and try again.",
    );
    serveBuiltModules();
    await loadHelpers();
  });
  afterAll(() => vi.unstubAllGlobals());

  it("names a business's books and reads the business back from its worker", () => {
    expect(helperRequest("isBusinessId", ["k7x2m4q9w3e5r6t8"])).toBe(true);
    expect(helperRequest("isBusinessId", ["K7X2"])).toBe(false);
    const layout = helperRequest<{ workerName: string; folder: string }>("booksLayout", ["k7x2m4q9w3e5r6t8"]);
    expect(layout.folder).toBe("tavoro-books/k7x2m4q9w3e5r6t8");
    expect(helperRequest("businessIdFromWorkerName", [layout.workerName])).toBe("k7x2m4q9w3e5r6t8");
    expect(helperRequest("businessIdFromWorkerName", ["dedicated-worker"])).toBeNull();
    expect(() => helperRequest("booksLayout", ["../escape"])).toThrow("Choose a valid business and try again.");
    expect(helperRequest("isLocalMetaKey", ["backup.secret"])).toBe(true);
    expect(helperRequest("isLocalMetaKey", ["company"])).toBe(false);
  });

  it("round-trips clock stamps", () => {
    const stamp = helperRequest<string>("encodeHlc", [1_700_000_000_123, 42, "ab12cd34"]);
    expect(stamp).toBe("001700000000123.000042.ab12cd34");
    expect(helperRequest("parseHlc", [stamp])).toEqual({ node: "ab12cd34", ms: 1_700_000_000_123, counter: 42 });
    expect(isHlc(stamp)).toBe(true);
    expect(isHlc(stamp.replace("ab", "AB"))).toBe(false);
    expect(isHlc(stamp.slice(1))).toBe(false);
    expect(isHlc(42)).toBe(false);
    expect(() => helperRequest("encodeHlc", [1, 1_000_000, "ab12cd34"])).toThrow("Invalid sync clock");
  });

  it("ticks and observes like the engine's clock", () => {
    let now = 5_000;
    const clock = new HlcClock("ab12cd34", () => now);
    expect(clock.tick()).toBe("000000000005000.000000.ab12cd34");
    expect(clock.tick()).toBe("000000000005000.000001.ab12cd34");
    now = 4_000; // the device clock stepped back: stamps still grow
    expect(clock.tick()).toBe("000000000005000.000002.ab12cd34");
    clock.observe("000000000009000.000007.zzzzzzzz");
    expect(clock.latest()).toBe("000000000009000.000007.ab12cd34");
    clock.observe("999999999999999.000000.zzzzzzzz"); // more than a day ahead: ignored
    clock.observe("not a stamp");
    expect(clock.tick()).toBe("000000000009000.000008.ab12cd34");
    expect(() => new HlcClock("AB12CD34")).toThrow("Invalid sync clock node");
  });

  it("draws node ids from the random source", () => {
    const node = newNodeId();
    expect(node).toMatch(/^[a-z0-9]{8}$/);
    expect(isHlc(`000000000000001.000000.${node}`)).toBe(true);
  });

  it("counts schedule dates from the start as the engine's repeating invoices do", () => {
    const monthly = { frequency: "monthly" as const, startDate: "2025-01-31" };
    expect([0, 1, 2, 3].map((i) => occurrenceDate(monthly, i))).toEqual([
      "2025-01-31",
      "2025-02-28",
      "2025-03-31",
      "2025-04-30",
    ]);
    const leap = { frequency: "yearly" as const, startDate: "2024-02-29" };
    expect(occurrenceDate(leap, 1)).toBe("2025-02-28");
    expect(occurrenceDate(leap, 4)).toBe("2028-02-29");
    expect(addMonthsClamped("2025-03-31", -1)).toBe("2025-02-28");
    expect(() => addMonthsClamped("9999-12-01", 1)).toThrow("Schedule date is out of range");

    const rent = { frequency: "monthly" as const, startDate: "2025-01-10" };
    expect(dueOccurrences(rent, "2025-04-15").map((o) => o.date)).toEqual([
      "2025-01-10",
      "2025-02-10",
      "2025-03-10",
      "2025-04-10",
    ]);
    expect(dueOccurrences(rent, "2025-04-15", 1)).toEqual([{ date: "2025-01-10", index: 0 }]);
    expect(nextOccurrence({ ...rent, nextIndex: 4 })).toEqual({ date: "2025-05-10", index: 4 });
    expect(nextOccurrence({ ...rent, nextIndex: 3, maxCount: 3, createdCount: 3 })).toBeNull();
    expect(firstIndexOnOrAfter({ frequency: "weekly", startDate: "2025-06-02" }, "2025-06-20")).toBe(3);
    expect(resumeIndex({ frequency: "monthly", startDate: "2025-01-15", nextIndex: 2 }, "2025-06-15")).toBe(5);
  });
});
