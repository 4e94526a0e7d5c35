import { describe, expect, it } from "vitest";
import { monthToDate, registerFileName, reportQuery, staffCostLines, turnoverPercent } from "./report-rules";

describe("people reports", () => {
  it("asks for the chosen period, and the branch only when one is chosen", () => {
    expect(reportQuery({ from: "2024-01-15", to: "2024-03-10", branch: "" })).toEqual({ startDate: "2024-01-15", endDate: "2024-03-10" });
    expect(reportQuery({ from: "2024-01-01", to: "2024-01-31", branch: "b-1" })).toEqual({ startDate: "2024-01-01", endDate: "2024-01-31", dims: { branch: "b-1" } });
    expect(monthToDate("2024-03-19")).toEqual({ from: "2024-03-01", to: "2024-03-19", branch: "" });
  });

  it.each([
    [769, "7.69%"],
    [0, "0.00%"],
    [20_000, "200.00%"],
    [5, "0.05%"],
  ])("shows %i basis points as %s", (bps, shown) => {
    expect(turnoverPercent(bps)).toBe(shown);
  });

  it("takes the employer's contributions out of its cost, which holds the gross, and sums the rows", () => {
    const { lines, gross, contributions, total } = staffCostLines([
      { period: "2025-03", dims: { branch: "b-1" }, gross: 10_000_000, employerCost: 10_300_000 },
      { period: "2025-03", dims: {}, gross: 5_000_000, employerCost: 5_150_000 },
    ]);
    expect(lines.map((line) => line.contributions)).toEqual([300_000, 150_000]);
    expect([gross, contributions, total]).toEqual([15_000_000, 450_000, 15_450_000]);
    expect(staffCostLines([])).toEqual({ lines: [], gross: 0, contributions: 0, total: 0 });
    expect(registerFileName("2024-03-01")).toBe("employee-register-2024-03-01.csv");
  });
});
