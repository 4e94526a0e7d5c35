import {
  activeDimensions,
  autoDefaultValue,
  dimensionChoices,
  EMPTY_DIMENSIONS,
  fromDimensionFilter,
  normalizeDimensions,
  readLastChoice,
  restrictScope,
  sameDimensions,
  scopeSummary,
  scopeToFilter,
  scopeToReportOptions,
  toDimensionFilter,
  type Dimension,
} from "./dimensions";

const dim = (id: string, kind: Dimension["kind"], code: string, extra: Partial<Dimension> = {}): Dimension => ({
  id,
  kind,
  code,
  name: id.toUpperCase(),
  archived: false,
  isDefault: false,
  ...extra,
});

const ALL = [
  dim("nrb", "branch", "B2", { isDefault: true }),
  dim("msa", "branch", "B1"),
  dim("ksm", "branch", "B3", { archived: true }),
  dim("ops", "department", "D1"),
  dim("hr", "department", "D2", { archived: true }),
  dim("p10", "project", "P10"),
  dim("p9", "project", "P9"),
];

describe("dimension values", () => {
  it("keeps only set keys, compares all three and converts to the engine's filter and back", () => {
    expect(normalizeDimensions({ branch: "nrb", department: null, project: null })).toEqual({ branch: "nrb" });
    expect(normalizeDimensions(EMPTY_DIMENSIONS)).toBeUndefined();
    expect(sameDimensions({ branch: "a" }, { branch: "a", department: null, project: null })).toBe(true);
    expect(sameDimensions({ branch: "a" }, { branch: "a", project: "p" })).toBe(false);
    expect(toDimensionFilter({ project: "p9" })).toEqual({ branchId: null, departmentId: null, projectId: "p9" });
    expect(toDimensionFilter(EMPTY_DIMENSIONS)).toBeUndefined();
    expect(fromDimensionFilter({ branchId: "nrb" })).toEqual({ branch: "nrb", department: null, project: null });
  });

  it("groups the active ones by kind in code order, a restricted member keeping their branches", () => {
    const active = activeDimensions(ALL, null);
    expect(active.branch.map((d) => d.id)).toEqual(["msa", "nrb"]);
    expect(active.department.map((d) => d.id)).toEqual(["ops"]);
    expect(active.project.map((d) => d.id)).toEqual(["p10", "p9"]);
    expect(activeDimensions(ALL, ["nrb"]).branch.map((d) => d.id)).toEqual(["nrb"]);
  });

  it.each([
    [null, EMPTY_DIMENSIONS],
    ["not json", EMPTY_DIMENSIONS],
    ['{"branch": 5, "department": "ops"}', { branch: null, department: "ops", project: null }],
  ])("reads the stored last choice %j", (stored, value) => {
    expect(readLastChoice(stored)).toEqual(value);
  });

  it.each([
    ["no last choice: the default branch", ALL, EMPTY_DIMENSIONS, { branch: "nrb", department: null, project: null }],
    ["one branch and no default: that branch", [dim("solo", "branch", "B1"), dim("ops", "department", "D1")], EMPTY_DIMENSIONS, { branch: "solo", department: null, project: null }],
    ["the last choice while active", ALL, { branch: "msa", department: "ops", project: null }, { branch: "msa", department: "ops", project: null }],
    ["a last choice since archived", ALL, { branch: "ksm", department: "hr", project: null }, { branch: "nrb", department: null, project: null }],
  ])("fills a new document's kinds: %s", (_, dimensions, last, filled) => {
    const active = activeDimensions(dimensions, null);
    expect(autoDefaultValue(EMPTY_DIMENSIONS, ["branch", "department", "project"], active, last)).toEqual(filled);
  });

  it("keeps an archived current value among the choices, marked", () => {
    const choices = dimensionChoices("department", "hr", activeDimensions(ALL, null), ALL, "None");
    expect(choices).toEqual([
      { value: "__none__", label: "None" },
      { value: "hr", label: "HR (archived)" },
      { value: "ops", label: "OPS" },
    ]);
  });
});

describe("report scope", () => {
  it("forces a restricted member's scope to their branches", () => {
    expect(restrictScope({ filter: { kind: "project", id: "p9" }, split: "branch" }, ["msa", "nrb"])).toEqual({
      filter: { kind: "branch", id: "msa" },
      split: null,
    });
    expect(restrictScope({ filter: { kind: "branch", id: "nrb" }, split: "project" }, ["msa", "nrb"])).toEqual({
      filter: { kind: "branch", id: "nrb" },
      split: "project",
    });
    const free = { filter: null, split: "branch" as const };
    expect(restrictScope(free, null)).toBe(free);
  });

  it("converts to report options, a filter alone and a summary", () => {
    const scope = { filter: { kind: "department" as const, id: "ops" }, split: "project" as const };
    expect(scopeToReportOptions(scope)).toEqual({ filter: { departmentId: "ops" }, byDimension: "project" });
    expect(scopeToReportOptions({ filter: null, split: null })).toBeUndefined();
    expect(scopeToFilter(scope)).toEqual({ branchId: null, departmentId: "ops", projectId: null });
    expect(scopeSummary(scope, ALL)).toBe("Department: OPS · By project");
    expect(scopeSummary({ filter: { kind: "branch", id: "nrb" }, split: null }, ALL, true)).toBe("Location: NRB");
    expect(scopeSummary({ filter: null, split: null }, ALL)).toBe("");
  });
});
