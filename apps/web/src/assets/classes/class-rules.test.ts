import { describe, expect, it } from "vitest";
import { computers } from "../test-rows";
import { checkClassForm, classForm, classInput, freeCode, guessAccounts, missingAccounts, readPercentBps, type ClassForm } from "./class-rules";

describe("percentages", () => {
  it.each([
    ["25", 2500],
    [" 12.5 % ", 1250],
    ["0", 0],
    ["100%", 10000],
    ["33.333", 3333],
    ["100.5", null],
    ["-1", null],
    ["", null],
    ["ten", null],
  ])("%j reads %s basis points", (text, bps) => expect(readPercentBps(text)).toBe(bps));
});

const filled = (extra: Partial<ClassForm>): ClassForm => ({ ...classForm(null, { costAccount: "a", accumulatedAccount: "b", expenseAccount: "c", gainLossAccount: "d" }), name: "Vehicles", ...extra });

describe("the class form", () => {
  it("a new class starts as straight line over 60 months, 25% a year and no residual", () => {
    expect(classForm(null)).toMatchObject({ method: "straight_line", life: "60", rate: "25", residual: "0" });
  });

  it.each([
    ["a full form", filled({}), {}],
    ["no name", filled({ name: " " }), { name: "Enter a name." }],
    ["a life of 0 months", filled({ life: "0" }), { life: "1 to 1,200 months." }],
    ["a life of 1,201 months", filled({ life: "1201" }), { life: "1 to 1,200 months." }],
    ["a part month", filled({ life: "12.5" }), { life: "1 to 1,200 months." }],
    ["a life is not asked of reducing balance", filled({ method: "reducing_balance", life: "" }), {}],
    ["a reducing rate above 100%", filled({ method: "reducing_balance", rate: "120" }), { rate: "0 to 100%." }],
    ["a residual that does not read", filled({ residual: "abc" }), { residual: "0 to 100%." }],
    ["an account missing", filled({ accounts: { costAccount: "a", accumulatedAccount: "", expenseAccount: "c", gainLossAccount: "d" } }), { accumulatedAccount: "Choose an account." }],
  ])("%s", (_name, form, errors) => expect(checkClassForm(form)).toEqual(errors));

  it("sends straight line with the class's own rate, and reducing balance with the typed rate", () => {
    const saved = { ...computers, annualRateBps: 1500 };
    expect(classInput({ ...classForm(saved), name: " Computers ", life: "48", residual: "5%" }, saved)).toEqual({ ...saved, name: "Computers", lifeMonths: 48, residualBps: 500 });
    expect(classInput(filled({ method: "reducing_balance", rate: "30", life: "" }), null)).toMatchObject({ id: null, method: "reducing_balance", lifeMonths: 0, annualRateBps: 3000 });
    expect(classInput(filled({}), null)).toMatchObject({ method: "straight_line", lifeMonths: 60, annualRateBps: 0 });
  });
});

describe("a first class's accounts", () => {
  const chart = [
    { id: "bank", code: "1010", name: "Bank", type: "asset" },
    { id: "acc", code: "1650", name: "Accumulated depreciation", type: "asset" },
    { id: "old", code: "1500", name: "Office equipment", type: "asset", archived: true },
    { id: "veh", code: "1610", name: "Motor vehicles", type: "asset" },
    { id: "dep", code: "6900", name: "Depreciation expense", type: "expense" },
    { id: "loss", code: "4900", name: "Gain on disposal", type: "income" },
  ];

  it("are found by their names in the chart, archived accounts left out", () => {
    expect(guessAccounts(chart)).toEqual({ costAccount: "veh", accumulatedAccount: "acc", expenseAccount: "dep", gainLossAccount: "loss" });
  });

  it("the disposal account falls back to the depreciation expense", () => {
    expect(guessAccounts(chart.filter((a) => a.id !== "loss")).gainLossAccount).toBe("dep");
    expect(guessAccounts([])).toEqual({ costAccount: "", accumulatedAccount: "", expenseAccount: "", gainLossAccount: "" });
  });

  it("new accounts take the first free code near their base, never the same one twice", () => {
    const taken = (...codes: number[]) => new Set(codes.map(String));
    expect(freeCode(1600, taken())).toBe("1600");
    expect(freeCode(1600, taken(1600, 1610))).toBe("1620");
    expect(freeCode(1600, taken(...Array.from({ length: 10 }, (_, i) => 1600 + i * 10)))).toBe("1601");
    expect(freeCode(1600, taken(...Array.from({ length: 1000 }, (_, i) => 1600 + i)))).toBe("2600");
    const missing = missingAccounts({ costAccount: "", accumulatedAccount: "acc", expenseAccount: "", gainLossAccount: "" }, [
      ...chart,
      { id: "x", code: "6910", name: "Repairs", type: "expense" },
    ]);
    expect(missing.map((m) => [m.role, m.code, m.name, m.type])).toEqual([
      ["costAccount", "1600", "Fixed assets at cost", "asset"],
      ["expenseAccount", "6920", "Depreciation", "expense"],
      ["gainLossAccount", "6930", "Gain or loss on disposal", "expense"],
    ]);
  });
});
