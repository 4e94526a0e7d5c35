import { describe, expect, it } from "vitest";
import type { BudgetReportRow } from "../budget-reads";
import { percentText, periodChoices, reportView, varianceTone } from "./report-rules";

describe("the report's periods", () => {
  const july = { year: 2025, fiscalStart: "07-15" };

  it("offers only the full year before the year starts", () => {
    expect(periodChoices(july, "2025-07-14").map((choice) => choice.id)).toEqual(["full-year", "pick"]);
  });

  it("leaves out last month in the first month, and runs this month from its own start", () => {
    const choices = periodChoices(july, "2025-08-01");
    expect(choices.map((choice) => choice.id)).toEqual(["ytd", "this-month", "full-year", "pick"]);
    expect(choices[0]).toMatchObject({ from: "2025-07-15", to: "2025-08-01" });
    expect(choices[1]).toMatchObject({ from: "2025-07-15", to: "2025-08-01" });
  });

  it("takes the whole month before as last month, and caps today at the year's end", () => {
    const choices = periodChoices(july, "2025-10-20");
    expect(choices.find((choice) => choice.id === "last-month")).toMatchObject({ from: "2025-09-15", to: "2025-10-14" });
    expect(choices.find((choice) => choice.id === "this-month")).toMatchObject({ from: "2025-10-15", to: "2025-10-20" });
    const after = periodChoices(july, "2027-01-01");
    expect(after[0]).toMatchObject({ id: "ytd", from: "2025-07-15", to: "2026-07-14" });
    expect(after.find((choice) => choice.id === "full-year")).toMatchObject({ from: "2025-07-15", to: "2026-07-14" });
  });
});

describe("variance colour and percent", () => {
  it.each([
    ["expense", 2_500, "bad"],
    ["expense", -2_500, "good"],
    ["income", 2_500, "good"],
    ["income", -1, "bad"],
    ["net", -1, "bad"],
    ["net", 1, "good"],
    ["expense", 0, "neutral"],
    ["income", 0, "neutral"],
  ] as const)("a %s variance of %i is %s", (kind, variance, tone) => {
    expect(varianceTone(kind, variance)).toBe(tone);
  });

  it.each([
    [null, "—"],
    [Number.NaN, "—"],
    [Number.POSITIVE_INFINITY, "—"],
    [25, "+25%"],
    [9.96, "+10.0%"],
    [9.94, "+9.9%"],
    [-2.54, "\u22122.5%"],
    [-112.6, "\u2212113%"],
    [0, "+0.0%"],
  ])("writes %j as %j", (value, text) => {
    expect(percentText(value)).toBe(text);
  });
});

describe("the report's sections", () => {
  const row = (accountId: string, accountType: string, budget: number, actual: number): BudgetReportRow => ({
    accountId,
    code: accountId,
    name: accountId,
    accountType,
    budget,
    actual,
    variance: actual - budget,
    variancePercent: budget === 0 ? null : ((actual - budget) / Math.abs(budget)) * 100,
  });
  const rows = [row("sales", "income", 100_000, 90_000), row("idle", "income", 0, 0), row("rent", "expense", 10_000, 12_500), row("fuel", "expense", 0, 400)];

  it("hides rows with neither figure unless asked, and totals each section and the net", () => {
    const view = reportView(rows, false);
    expect(view.sections.map((section) => section.rows.map((r) => r.accountId))).toEqual([["sales"], ["rent", "fuel"]]);
    expect(reportView(rows, true).sections[0]!.rows).toHaveLength(2);
    expect(view.sections[1]!.total).toMatchObject({ budget: 10_000, actual: 12_900, variance: 2_900 });
    expect(view.sections[1]!.total.percent).toBeCloseTo(29);
    expect(view.net).toEqual({ budget: 90_000, actual: 77_100, variance: -12_900, percent: (-12_900 / 90_000) * 100 });
  });

  it("gives no percent for a section whose budget is zero", () => {
    expect(reportView([row("fuel", "expense", 0, 400)], false).sections[1]!.total.percent).toBeNull();
  });
});
