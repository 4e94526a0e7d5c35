// @vitest-environment node
// The months and years the iTax files view offers, the ones it opens on, the stretches
// a worksheet reads and the file names, over the real core module's date rules.
import { serveBuiltModules, TEST_MODULE_URLS } from "@/wasm/test-modules";

vi.mock("@/wasm/asset-urls", () => TEST_MODULE_URLS);

const { core, loadCoreModule } = await import("@/wasm/core");
const { defaultMonth, defaultReturnYear, itaxFileName, monthOptions, yearOptions } = await import("./periods");
const { segmentSpans } = await import("./files");

beforeAll(async () => {
  serveBuiltModules();
  await loadCoreModule();
});
afterAll(() => vi.unstubAllGlobals());

describe("month options", () => {
  it("offer this month up to today and the five before it, newest first", () => {
    const options = monthOptions("2026-03-10", "2025-01-01", "en-KE");
    expect(options.map((option) => option.label)).toEqual([
      "March 2026 (this month)",
      "February 2026",
      "January 2026",
      "December 2025",
      "November 2025",
      "October 2025",
    ]);
    expect(options[0]).toMatchObject({ id: "2026-03-01", name: "March 2026", period: { from: "2026-03-01", to: "2026-03-10" }, full: { from: "2026-03-01", to: "2026-03-31" }, current: true });
    expect(options[1]).toMatchObject({ period: { from: "2026-02-01", to: "2026-02-28" }, current: false });
    expect(options[3]!.full).toEqual({ from: "2025-12-01", to: "2025-12-31" });
  });

  it.each([
    ["2026-02-28", 2],
    ["2026-02-01", 2],
    ["2026-03-01", 1],
    ["2026-05-01", 1],
  ])("drop the months that ended before books starting %s, keeping %i", (booksStart, count) => {
    expect(monthOptions("2026-03-10", booksStart, "en-KE")).toHaveLength(count);
  });

  const months = () => monthOptions("2026-03-10", null, "en-KE");
  // The 20th of the next month, as the Kenyan returns are due.
  const dueOf = (full: { to: string }) => core.addDays(core.periodFor("month", core.addDays(full.to, 1)).from, 19);

  it.each([
    ["2026-03-10", "2026-02-01"],
    ["2026-03-20", "2026-02-01"],
    ["2026-03-21", "2026-03-01"],
  ])("open on the oldest month not yet due on %s", (today, id) => {
    expect(defaultMonth(months(), today, dueOf)?.id).toBe(id);
  });

  it("open on this month when no working gives a due date", () => {
    expect(defaultMonth(months(), "2026-03-10", () => undefined)?.id).toBe("2026-03-01");
  });
});

describe("years of the income tax return", () => {
  it("offer this year up to today and the years before it that the books reach", () => {
    const years = yearOptions("2026-03-10", "2024-07-01");
    expect(years.map((year) => [year.label, year.period])).toEqual([
      ["2026", { from: "2026-01-01", to: "2026-03-10" }],
      ["2025", { from: "2025-01-01", to: "2025-12-31" }],
      ["2024", { from: "2024-01-01", to: "2024-12-31" }],
    ]);
  });

  it.each([
    ["2026-01-01", "2020-01-01", "2025"],
    ["2026-06-30", "2020-01-01", "2025"],
    ["2026-07-01", "2020-01-01", "2026"],
    ["2026-03-10", "2026-01-01", "2026"],
  ])("on %s with books from %s open on %s", (today, booksStart, label) => {
    expect(defaultReturnYear(today, yearOptions(today, booksStart))?.label).toBe(label);
  });
});

describe("worksheet stretches", () => {
  it.each([
    [{ from: "2026-03-01", to: "2026-03-31" }, [{ from: "2025-04-01", to: "2026-02-28" }, { from: "2026-03-01", to: "2026-03-31" }]],
    [{ from: "2025-01-01", to: "2025-12-31" }, [{ from: "2025-01-01", to: "2025-12-31" }]],
    [{ from: "2024-01-01", to: "2024-12-31" }, [{ from: "2024-01-01", to: "2024-01-01" }, { from: "2024-01-02", to: "2024-12-31" }]],
  ])("of %o", (period, spans) => {
    expect(segmentSpans(period, core.addDays)).toEqual(spans);
  });
});

it("names a file by its stem and period", () => {
  expect(itaxFileName("vat3-section-b-sales", { from: "2026-03-01", to: "2026-03-31" })).toBe("tavoro-vat3-section-b-sales-2026-03-01-to-2026-03-31.csv");
});
