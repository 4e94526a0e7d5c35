import { describe, expect, it } from "vitest";
import type { Dimension } from "@/kit";
import {
  codeConflict,
  codeProblem,
  draftProblem,
  importFailureText,
  importSummary,
  kindRows,
  locationHoldings,
  locationProblems,
  othersOfKind,
  statusLabel,
  suggestDimensionCode,
  suggestLocationCode,
} from "./dimension-rules";

const dim = (id: string, code: string, extra: Partial<Dimension> = {}): Dimension => ({
  id,
  kind: "branch",
  code,
  name: `Name of ${code}`,
  archived: false,
  isDefault: false,
  ...extra,
});

describe("suggestDimensionCode", () => {
  const taken = (...codes: string[]) => codes.map((code, i) => dim(`t${i}`, code));
  it.each([
    ["Nairobi", [], "NAI"],
    ["Nairobi CBD branch", [], "NCB"],
    ["Nairobi", taken("NAI"), "NAI2"],
    ["Nairobi", taken("nai", "NAI2 "), "NAI3"],
    ["Mombasa road / Kilifi, coast", [], "MRKC"],
    ["one two three four five", [], "OTTF"],
    ["Café 24", [], "C2"],
    ["  ", [], ""],
    ["Go", [], "GO"],
  ] as const)("%j with %j taken gives %j", (name, others, code) => {
    expect(suggestDimensionCode(name, others)).toBe(code);
  });

  it("keeps the plain code when every numbered one is taken", () => {
    const all = [dim("a", "NAI"), ...Array.from({ length: 998 }, (_, i) => dim(`n${i}`, `NAI${i + 2}`))];
    expect(suggestDimensionCode("Nairobi", all)).toBe("NAI");
  });

  it("looks only at the same kind, the edited value left out", () => {
    const all = [dim("a", "NAI", { kind: "project" }), dim("self", "NAI")];
    expect(suggestDimensionCode("Nairobi", othersOfKind(all, "branch", "self"))).toBe("NAI");
  });
});

describe("suggestLocationCode", () => {
  it.each([
    ["Westlands shop", [], "WESTLANDS"],
    ["Westlands shop", [dim("a", "westlands")], "WESTLANDS-2"],
    ["Westlands shop", [dim("a", "WESTLANDS"), dim("b", "WESTLANDS-2")], "WESTLANDS-3"],
    ["Škola Ñandú", [], "SKOLA"],
    ["Kahawa-Sukari Industrial", [], "KAHAWA"],
    ["Mjini Mkubwa Sana Ghala", [], "MJINI"],
    ["Internationalisation hub", [], "INTERNATIONA"],
    ["!!!", [], "LOC"],
    ["", [dim("a", "LOC")], "LOC-2"],
  ] as const)("%j with %j taken gives %j", (name, others, code) => {
    expect(suggestLocationCode(name, others)).toBe(code);
  });
});

describe("draftProblem", () => {
  const others = [dim("a", "NAI", { name: "Nairobi" })];
  it.each([
    [{ name: " ", code: "X" }, "Enter a name"],
    [{ name: "x".repeat(257), code: "X" }, "Keep the name under 256 characters"],
    [{ name: "x".repeat(256), code: "X" }, null],
    [{ name: "Thika", code: "  " }, "Enter a code"],
    [{ name: "Thika", code: "C".repeat(65) }, "Keep the code under 64 characters"],
    [{ name: "Thika", code: "nai " }, "Nairobi already uses nai"],
    [{ name: "Thika", code: "THK" }, null],
  ])("%j → %j", (draft, problem) => {
    expect(draftProblem(draft, others)).toBe(problem);
  });

  it("checks the code alone for the conflict shown while typing", () => {
    expect(codeProblem("NAI", others)).toBe("Nairobi already uses NAI");
    expect(codeProblem("NAI", [])).toBeNull();
    expect(codeConflict("  ", others)).toBeNull();
    expect(codeConflict("C".repeat(65), others)).toBeNull();
  });
});

describe("locationProblems", () => {
  it.each([
    [{ name: "", code: "" }, { name: "Give the location a name", code: "Enter a short code" }],
    [{ name: "Westlands", code: "westlands" }, { code: "Another location uses this code" }],
    [{ name: "Westlands", code: "WL" }, {}],
  ])("%j → %j", (draft, problems) => {
    expect(locationProblems(draft, [dim("a", "WESTLANDS")])).toEqual(problems);
  });
});

describe("kind rows and status", () => {
  it("sorts by code then id and puts archived ones apart", () => {
    const all = [
      dim("b", "B"),
      dim("z", "A"),
      dim("y", "A"),
      dim("x", "0", { archived: true }),
      dim("p", "P", { kind: "project" }),
    ];
    const rows = kindRows(all, "branch");
    expect(rows.active.map((row) => row.id)).toEqual(["y", "z", "b"]);
    expect(rows.archived.map((row) => row.id)).toEqual(["x"]);
  });

  it.each([
    [{}, "Active"],
    [{ isDefault: true }, "Default"],
    [{ archived: true, isDefault: true }, "Archived"],
  ])("%j reads %j", (extra, label) => {
    expect(statusLabel(dim("a", "A", extra))).toBe(label);
  });
});

describe("importSummary", () => {
  const before = [dim("a", "A"), dim("b", "B")];
  it.each([
    [[{ id: "n1" }, { id: "n2" }, { id: "a" }], "2 added, 1 updated"],
    [[{ id: "a" }, { id: "a" }], "1 updated"],
    [[{ id: "n1" }], "1 added"],
    [[], "Nothing changed"],
  ])("%j → %j", (answered, text) => {
    expect(importSummary(before, answered)).toBe(text);
  });
});

describe("importFailureText", () => {
  it.each([
    ["Use the template headers", "Use the exported file's columns: id, kind, code, name, archived, isDefault"],
    ["Each row needs six columns", "A row has missing or extra columns. Nothing was imported."],
    ["Choose branch, department or project", "Each row's type must be branch, department or project. Nothing was imported."],
    ["Use TRUE or false for archived and isDefault", "Use true or false for archived and isDefault. Nothing was imported."],
    ["This code is already used", "Two rows use the same code for the same type. Nothing was imported."],
    ["The file must be under 1 MB", "The file must be under 1 MB. Nothing was imported."],
    ["Check CSV quotes and separators.", "Check CSV quotes and separators. Nothing was imported."],
  ])("%j → %j", (message, text) => {
    expect(importFailureText(message)).toBe(text);
  });
});

describe("locationHoldings", () => {
  it("counts held items (below zero too), their value and the low ones per location", () => {
    const holdings = locationHoldings([
      { locationId: "w", onHand: 5, value: 1_000, lowStock: false },
      { locationId: "w", onHand: 1, value: 250, lowStock: true },
      { locationId: "w", onHand: 0, value: 0, lowStock: true },
      { locationId: "m", onHand: -2, value: -400, lowStock: true },
    ]);
    expect(holdings.get("w")).toEqual({ items: 2, value: 1_250, low: 2 });
    expect(holdings.get("m")).toEqual({ items: 1, value: -400, low: 1 });
    expect(holdings.get("x")).toBeUndefined();
  });
});
