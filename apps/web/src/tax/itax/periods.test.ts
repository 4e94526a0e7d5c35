// @vitest-environment node
// The years the iTax files view offers, the one it opens on, the stretches
// a worksheet reads and the file names, over the real core module's date rules.
import { serveBuiltModules, TEST_MODULE_URLS } from "@/wasm/test-modules";

vi.mock("@/wasm/asset-urls", () => TEST_MODULE_URLS);

const { core, loadCoreModule } = await import("@/wasm/core");
const { defaultReturnYear, itaxFileName, yearOptions } = await import("./periods");
const { segmentSpans } = await import("./files");

beforeAll(async () => {
  serveBuiltModules();
  await loadCoreModule();
});
afterAll(() => vi.unstubAllGlobals());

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
