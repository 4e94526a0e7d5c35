// @vitest-environment node
// The reports' period maths over the real core and helper modules: presets, picked
// dates, the comparison periods and their labels, the months the chart asks for, trends.
import { serveBuiltModules, TEST_MODULE_URLS } from "@/wasm/test-modules";

vi.mock("@/wasm/asset-urls", () => TEST_MODULE_URLS);

const { loadCoreModule } = await import("@/wasm/core");
const { loadHelpers } = await import("@/wasm/helpers");
const { comparisonPeriod, monthsInPeriod, periodText, reportPeriod, reportTrend } = await import("./periods");

beforeAll(async () => {
  serveBuiltModules();
  await Promise.all([loadCoreModule(), loadHelpers()]);
});
afterAll(() => vi.unstubAllGlobals());

describe("the period of the address", () => {
  it.each([
    ["no preset is this month so far", {}, "2024-03-10", "01-01", ["this-month", "2024-03-01", "2024-03-10"]],
    ["last month in a leap year", { preset: "last-month" }, "2024-03-01", "01-01", ["last-month", "2024-02-01", "2024-02-29"]],
    ["the calendar quarter so far", { preset: "this-quarter" }, "2024-05-20", "01-01", ["this-quarter", "2024-04-01", "2024-05-20"]],
    ["a financial year from July", { preset: "this-year" }, "2024-03-10", "07-01", ["this-year", "2023-07-01", "2024-03-10"]],
    ["last financial year", { preset: "last-year" }, "2024-03-10", "07-01", ["last-year", "2022-07-01", "2023-06-30"]],
    ["picked dates", { preset: "custom", from: "2024-01-15", to: "2024-03-10" }, "2024-04-01", "01-01", ["custom", "2024-01-15", "2024-03-10"]],
    ["picking without dates runs this month so far", { preset: "custom" }, "2024-04-09", "01-01", ["custom", "2024-04-01", "2024-04-09"]],
    ["an unknown preset is this month", { preset: "next-year" }, "2024-04-09", "01-01", ["this-month", "2024-04-01", "2024-04-09"]],
  ])("%s", (_name, search, today, start, [preset, from, to]) => {
    expect(reportPeriod(search, today, start)).toEqual({ preset, from, to });
  });

  it("writes a preset with its dates in brackets and picked dates alone", () => {
    expect(periodText({ preset: "last-month", from: "2024-02-01", to: "2024-02-29" })).toBe("Last month (1 Feb 2024 – 29 Feb 2024)");
    expect(periodText({ preset: "this-year", from: "2023-07-01", to: "2024-03-10" }, "07-01")).toBe("This financial year (1 Jul 2023 – 10 Mar 2024)");
    expect(periodText({ preset: "custom", from: "2024-01-15", to: "2024-03-10" })).toBe("15 Jan 2024 – 10 Mar 2024");
  });
});

describe("the comparison period", () => {
  it.each([
    ["picked dates compare with as many days before", "custom", "2024-01-15", "2024-03-10", "2023-11-20", "2024-01-14", "vs the period before"],
    ["one picked day compares with the day before", "custom", "2024-03-01", "2024-03-01", "2024-02-29", "2024-02-29", "vs the period before"],
    ["last month seen on 1 March 2024 (February 1–29)", "last-month", "2024-02-01", "2024-02-29", "2024-01-01", "2024-01-31", "vs the month before"],
    ["a whole month ends at its month's end", "this-month", "2024-03-01", "2024-03-31", "2024-02-01", "2024-02-29", "vs last month"],
    ["a month so far keeps its day", "this-month", "2024-03-01", "2024-03-15", "2024-02-01", "2024-02-15", "vs last month"],
    ["a day past the shorter month's end is its last day", "this-month", "2023-03-01", "2023-03-30", "2023-02-01", "2023-02-28", "vs last month"],
    ["29 February as today is a whole month", "this-month", "2024-02-01", "2024-02-29", "2024-01-01", "2024-01-31", "vs last month"],
    ["a quarter moves three months", "this-quarter", "2024-04-01", "2024-05-20", "2024-01-01", "2024-02-20", "vs last quarter"],
    ["a year so far moves twelve months", "this-year", "2024-01-01", "2024-02-29", "2023-01-01", "2023-02-28", "vs last year"],
    ["a whole year compares with the year before", "last-year", "2023-07-01", "2024-06-30", "2022-07-01", "2023-06-30", "vs the year before"],
  ] as const)("%s", (_name, preset, from, to, compareFrom, compareTo, label) => {
    expect(comparisonPeriod({ preset, from, to })).toEqual({ from: compareFrom, to: compareTo, label });
  });
});

describe("months of the chart", () => {
  it.each([
    ["one day", "2024-03-10", "2024-03-10", 1],
    ["a year from July", "2023-07-01", "2024-06-30", 12],
    ["across a year's turn", "2023-12-31", "2024-01-01", 2],
    ["twelve years ask for the most the engine gives", "2012-01-01", "2023-12-31", 120],
  ])("%s: %s to %s is %d months", (_name, from, to, months) => {
    expect(monthsInPeriod(from, to)).toBe(months);
  });
});

describe("trends", () => {
  it.each([
    ["nothing against nothing has no trend", 0, 0, false, null],
    ["earned up is good", 15_000, 10_000, false, { direction: "up", percent: 50, change: 5_000, good: true }],
    ["spent up is bad", 15_000, 10_000, true, { direction: "up", percent: 50, change: 5_000, good: false }],
    ["spent down is good", 5_000, 10_000, true, { direction: "down", percent: -50, change: -5_000, good: true }],
    ["against zero the change is money", 7_500, 0, false, { direction: "up", percent: null, change: 7_500, good: true }],
    ["a loss shrinking against a negative value goes up", -5_000, -10_000, false, { direction: "up", percent: 50, change: 5_000, good: true }],
    ["unchanged is flat and neither good nor bad", 300, 300, false, { direction: "flat", percent: 0, change: 0, good: null }],
    ["the percentage is rounded", 1_001, 3_000, false, { direction: "down", percent: -67, change: -1_999, good: false }],
  ])("%s", (_name, current, previous, goodWhenDown, expected) => {
    expect(reportTrend(current, previous, goodWhenDown)).toEqual(expected);
  });
});
