import { describe, expect, it } from "vitest";
import {
  budgetFamilies,
  changeBps,
  createArgs,
  currentFinancialYear,
  defaultCreateYear,
  defaultReportBudget,
  defaultStart,
  familyCaption,
  financialYearLabel,
  fiscalMonths,
  fullYear,
  lastYearsBudget,
  monthPeriod,
  newerVersion,
  startAfterYearChange,
  versionLabel,
  type Budget,
} from "./budget-model";

function version(over: Partial<Budget> & Pick<Budget, "id">): Budget {
  return {
    familyId: over.id,
    name: "Operating budget",
    year: 2026,
    version: 1,
    versionSeries: "",
    approvalEpoch: 0,
    status: "draft",
    fiscalStart: "01-01",
    lines: [],
    note: null,
    ...over,
  };
}

describe("budget families", () => {
  it("lists the latest version with the revision count and an older approved version, by year then name", () => {
    const families = budgetFamilies([
      version({ id: "a1", familyId: "a", version: 1, status: "approved", approvalEpoch: 1 }),
      version({ id: "a2", familyId: "a", version: 2 }),
      version({ id: "b1", familyId: "b", name: "Capital plan", year: 2026 }),
      version({ id: "c1", familyId: "c", name: "Aardvark", year: 2025 }),
    ]);
    expect(families.map((family) => family.familyId)).toEqual(["b", "a", "c"]);
    const a = families[1]!;
    expect(a.latest.id).toBe("a2");
    expect(a.approved?.id).toBe("a1");
    expect(familyCaption(a)).toBe("v2 · 2 revisions · Approved v1");
    // One version that is itself approved says nothing more.
    expect(familyCaption(budgetFamilies([version({ id: "x", status: "approved" })])[0]!)).toBe("v1");
  });

  it("names a newer revision only from an older one", () => {
    const list = [version({ id: "a1", familyId: "a" }), version({ id: "a2", familyId: "a", version: 2 })];
    const families = budgetFamilies(list);
    expect(newerVersion(list[0]!, families)?.id).toBe("a2");
    expect(newerVersion(list[1]!, families)).toBeNull();
  });
});

describe("financial years", () => {
  it.each([
    [2025, "01-01", "FY 2025"],
    [2025, "07-01", "FY 2025/26"],
    [2099, "04-01", "FY 2099/00"],
  ])("labels %i from %s as %s", (year, start, label) => {
    expect(financialYearLabel(year, start)).toBe(label);
  });

  it.each([
    ["2026-06-30", "07-01", 2025],
    ["2026-07-01", "07-01", 2026],
    ["2026-01-01", undefined, 2026],
    ["2026-03-14", "03-15", 2025],
  ])("puts %s with a start of %s in the year %i", (today, start, year) => {
    expect(currentFinancialYear(today, start)).toBe(year);
  });

  it("runs twelve months from the start month, each month from day D to the day before the next day D", () => {
    expect(fiscalMonths(2025, "07-15")).toEqual([
      "2025-07", "2025-08", "2025-09", "2025-10", "2025-11", "2025-12",
      "2026-01", "2026-02", "2026-03", "2026-04", "2026-05", "2026-06",
    ]);
    expect(fiscalMonths(101, "01-01")[0]).toBe("0101-01");
    expect(monthPeriod("07-15", "2025-03")).toEqual({ from: "2025-03-15", to: "2025-04-14" });
    expect(monthPeriod("01-31", "2025-02")).toEqual({ from: "2025-02-28", to: "2025-03-30" });
    expect(monthPeriod("01-01", "2024-02")).toEqual({ from: "2024-02-01", to: "2024-02-29" });
    expect(fullYear({ year: 2025, fiscalStart: "07-01" })).toEqual({ from: "2025-07-01", to: "2026-06-30" });
  });
});

describe("the create dialog", () => {
  it.each([
    ["", 0],
    ["5", 500],
    ["12.5", 1_250],
    ["-10 %", -1_000],
    ["+0.01", 1],
    ["-100", -10_000],
    ["10000", 1_000_000],
    ["12.345", null],
    ["10001", null],
    ["-100.01", null],
    ["five", null],
    ["1,5", null],
  ])("reads a change of %j as %j basis points", (text, bps) => {
    expect(changeBps(text)).toBe(bps);
  });

  const lastYear = [
    version({ id: "p1", familyId: "p", name: "Plan", year: 2025, version: 1, status: "approved" }),
    version({ id: "p2", familyId: "p", name: "Plan", year: 2025, version: 2 }),
    version({ id: "q1", familyId: "q", name: "Another", year: 2025 }),
    version({ id: "n1", familyId: "n", name: "Now", year: 2026 }),
  ];
  const families = budgetFamilies(lastYear);

  it("starts from last year's approved budget, moves a year on when this year has one, and re-decides on a change of year", () => {
    // Among the families of the year before, the first one with an approved version wins.
    expect(lastYearsBudget(families, 2026)?.id).toBe("p1");
    expect(lastYearsBudget(families, 2025)).toBeNull();
    expect(defaultCreateYear(families, 2026)).toBe(2027);
    expect(defaultCreateYear(families, 2024)).toBe(2024);
    expect(defaultStart(families, 2026)).toBe("budget");
    expect(defaultStart(families, 2028)).toBe("actuals");
    expect(startAfterYearChange("budget", families, 2028)).toBe("actuals");
    expect(startAfterYearChange("blank", families, 2026)).toBe("blank");
  });

  it("sends the trimmed name, the source and the change, and refuses a bad name or percentage", () => {
    expect(createArgs({ name: "  Plan B ", year: 2026, start: "budget", change: "12.5" }, families)).toEqual({
      ok: true,
      args: { name: "Plan B", year: 2026, fromActuals: false, changeBps: 1_250, branch: null, fromBudget: "p1" },
    });
    expect(createArgs({ name: "Plan", year: 2026, start: "actuals", change: "" }, families)).toMatchObject({
      args: { fromActuals: true, changeBps: 0, fromBudget: null },
    });
    // A blank start sends no change, whatever is typed.
    expect(createArgs({ name: "Plan", year: 2026, start: "blank", change: "oops" }, families)).toMatchObject({
      args: { fromActuals: false, changeBps: 0, fromBudget: null },
    });
    expect(createArgs({ name: "   ", year: 2026, start: "blank", change: "" }, families)).toEqual({ ok: false, field: "name", message: "Enter a name." });
    expect(createArgs({ name: "Plan", year: 2026, start: "actuals", change: "12.345" }, families)).toEqual({
      ok: false,
      field: "change",
      message: "Enter a percentage like 5 or -10.",
    });
  });
});

describe("the report's first budget", () => {
  it("takes the current year's first approved version, else its first family's latest, else any family's", () => {
    const families = budgetFamilies([
      version({ id: "a1", familyId: "a", name: "A", year: 2026 }),
      version({ id: "b1", familyId: "b", name: "B", year: 2026, status: "approved" }),
      version({ id: "b2", familyId: "b", name: "B", year: 2026, version: 2 }),
      version({ id: "c1", familyId: "c", name: "C", year: 2024, status: "approved" }),
      version({ id: "c2", familyId: "c", name: "C", year: 2024, version: 2 }),
    ]);
    expect(defaultReportBudget(families, 2026)?.id).toBe("b1");
    expect(defaultReportBudget(budgetFamilies([version({ id: "a1", familyId: "a", year: 2026 })]), 2026)?.id).toBe("a1");
    expect(defaultReportBudget(families, 2030)?.id).toBe("a1");
    expect(defaultReportBudget(families.slice(2), 2030)?.id).toBe("c1");
    expect(defaultReportBudget([], 2026)).toBeNull();
  });

  it("labels drafts and approved versions", () => {
    expect(versionLabel(version({ id: "x", version: 2, fiscalStart: "07-01", year: 2025 }))).toBe("Operating budget · FY 2025/26 · v2 (draft)");
    expect(versionLabel(version({ id: "x", status: "approved" }))).toBe("Operating budget · FY 2026 · v1");
  });
});
