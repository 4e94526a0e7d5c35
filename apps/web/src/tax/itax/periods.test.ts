// @vitest-environment node
// The years the iTax files view offers, the one it opens on and the file names,
// over the real core module's date rules.
import { serveBuiltModules, TEST_MODULE_URLS } from "@/wasm/test-modules";

vi.mock("@/wasm/asset-urls", () => TEST_MODULE_URLS);

const { loadCoreModule } = await import("@/wasm/core");
const { defaultReturnYear, itaxFileName, yearOptions } = await import("./periods");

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

it("names a file by its stem and period", () => {
  expect(itaxFileName("vat3-section-b-sales", { from: "2026-03-01", to: "2026-03-31" })).toBe("tavoro-vat3-section-b-sales-2026-03-01-to-2026-03-31.csv");
});
