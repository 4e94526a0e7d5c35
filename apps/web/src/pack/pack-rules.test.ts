// The pack's plain rules: labels, slugs and the file name, the summary's month, the
// ageing date and the periods a pack may cover.
// @vitest-environment node
import { packAsAt, packFileName, packLabel, packPeriodLabel, packPeriodProblem, packSlug, PERIOD_TOO_LONG, summaryPeriodEnd } from "./pack-rules";

vi.mock("@/wasm/core", () => import("@/kit/test/fake-core"));

describe("the pack's label", () => {
  it.each([
    ["2024-01-01", "2024-01-31", "January 2024"],
    ["2024-02-01", "2024-02-29", "February 2024"],
    ["2023-02-01", "2023-02-28", "February 2023"],
    ["2024-01-05", "2024-02-04", "2024-01-05 to 2024-02-04"],
    ["2024-01-01", "2024-01-30", "2024-01-01 to 2024-01-30"],
    ["2024-01-02", "2024-01-31", "2024-01-02 to 2024-01-31"],
    ["2024-01-01", "2024-02-29", "2024-01-01 to 2024-02-29"],
    ["2023-01-01", "2024-01-31", "2023-01-01 to 2024-01-31"],
  ])("%s to %s is %j", (from, to, label) => {
    expect(packLabel(from, to)).toBe(label);
  });
});

describe("the reports' period subtitle", () => {
  it("carries the dates after a month's name, and a label of dates only once", () => {
    expect(packPeriodLabel("January 2024", "2024-01-01", "2024-01-31")).toBe("January 2024 (2024-01-01 to 2024-01-31)");
    expect(packPeriodLabel("2024-01-05 to 2024-02-04", "2024-01-05", "2024-02-04")).toBe("2024-01-05 to 2024-02-04");
  });
});

describe("slugs and the file name", () => {
  it.each([
    ["Mama Mboga Stores", "mama-mboga-stores"],
    ["  A/B Traders & Sons Ltd. ", "a-b-traders-sons-ltd"],
    ["Café Ünïcode", "caf-n-code"],
    ["---", "books"],
    ["مطعم", "books"],
    ["", "books"],
  ])("%j becomes %j", (name, expected) => {
    expect(packSlug(name)).toBe(expected);
  });

  it("names the product, the business and the period's end", () => {
    expect(packFileName("Mama Mboga Stores", "2024-01-31")).toBe("tavoro-mama-mboga-stores-for-accountant-2024-01-31.zip");
    expect(packFileName("!!!", "2024-03-15")).toBe("tavoro-books-for-accountant-2024-03-15.zip");
  });
});

describe("the summary's month end", () => {
  it.each([
    ["2024-01-31", "2024-01-31"],
    ["2024-03-15", "2024-02-29"],
    ["2023-03-15", "2023-02-28"],
    ["2024-02-29", "2024-02-29"],
    ["2024-02-28", "2024-01-31"],
    ["2024-01-01", "2023-12-31"],
    ["2024-12-31", "2024-12-31"],
  ])("a pack ending %s carries the summary of %s", (to, end) => {
    expect(summaryPeriodEnd(to)).toBe(end);
  });
});

describe("the ageing date and the period's length", () => {
  it("reads ageing at the period's end, or today when the period ends later", () => {
    expect(packAsAt("2024-01-31", "2024-03-01")).toBe("2024-01-31");
    expect(packAsAt("2024-03-31", "2024-03-10")).toBe("2024-03-10");
  });

  it.each([
    ["2024-01-01", "2024-12-31", null],
    ["2024-03-01", "2025-02-28", null],
    ["2024-03-01", "2025-03-01", PERIOD_TOO_LONG],
    ["2024-01-01", "2025-01-01", PERIOD_TOO_LONG],
    ["2024-02-29", "2025-02-28", null],
    ["2024-02-29", "2025-03-01", PERIOD_TOO_LONG],
    ["2024-01-31", "2024-01-30", PERIOD_TOO_LONG],
    ["2024-01-31", "2024-01-31", null],
  ])("%s to %s: %s", (from, to, problem) => {
    expect(packPeriodProblem(from, to)).toBe(problem);
  });
});
