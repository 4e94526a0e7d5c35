import { describe, expect, it } from "vitest";
import type { Account } from "@/books";
import { automaticPlan, categoryGroups, directionOfName, groupTotals, signedAmount, totalsOf, type Plans, type SheetCategoryGroup } from "./category-plan";

// The readers' key in small: lower case, runs of other characters one space.
const keyOf = (text: string) =>
  text
    .toLowerCase()
    .replace(/[^\p{L}\p{N}]+/gu, " ")
    .trim();

const account = (id: string, code: string, name: string, type: Account["type"], role?: string, archived = false): Account => ({ id, code, name, type, role: role ?? null, archived });
const CHART: Account[] = [
  account("cash", "1000", "Cash on hand", "asset", "cash"),
  account("capital", "3000", "Owner's capital", "equity", "ownerCapital"),
  account("drawings", "3100", "Owner's drawings", "equity", "ownerDrawings"),
  account("sales", "4000", "Sales", "income", "sales"),
  account("other-in", "4900", "Other income (to review)", "income", "uncategorizedIncome"),
  account("rent", "6000", "Rent", "expense"),
  account("transport", "6300", "Transport & fuel", "expense"),
  account("old", "6400", "Hair products", "expense", undefined, true),
  account("other-out", "6990", "Other expenses (to review)", "expense", "uncategorizedExpense"),
];

const group = (name: string, moneyIn = 0, moneyOut = 0): SheetCategoryGroup => ({ key: keyOf(name), name, count: 1, moneyIn, moneyOut, total: moneyIn + moneyOut });

describe("the direction of a sheet category's name", () => {
  it.each([
    ["Sales", "in"],
    ["Cash sale", "in"],
    ["Goods sold", "in"],
    ["Daily takings", "in"],
    ["Loan received", "in"],
    ["M-PESA deposits", "in"],
    ["Owner capital", "in"],
    ["Rent", "out"],
    ["Salesman wages", "out"],
    ["Receiving bay repairs", "out"],
    ["", "out"],
  ] as const)("%s reads as money %s", (name, direction) => {
    expect(directionOfName(name, keyOf)).toBe(direction);
  });
});

describe("the automatic category plan", () => {
  const context = (signFromCategory: boolean, remembered: Record<string, string> = {}) => ({ signFromCategory, accounts: CHART, remembered, keyOf });
  const cases: { name: string; sign: boolean; moneyIn?: number; moneyOut?: number; remembered?: Record<string, string>; expected: { choice: string; direction: string }; why?: string }[] = [
    { name: "Sales", sign: true, expected: { choice: "sales", direction: "in" } },
    { name: "Rent", sign: true, expected: { choice: "rent", direction: "out" } },
    { name: "Transport", sign: true, expected: { choice: "transport", direction: "out" }, why: "a shared word" },
    { name: "Hair products", sign: true, expected: { choice: "new", direction: "out" }, why: "the archived account is not offered" },
    { name: "Misc", sign: false, moneyIn: 500, moneyOut: 100, expected: { choice: "new", direction: "in" }, why: "more in than out" },
    { name: "Rent", sign: false, moneyIn: 0, moneyOut: 100, remembered: { rent: "transport" }, expected: { choice: "transport", direction: "out" } },
    { name: "Rent", sign: false, moneyOut: 100, remembered: { rent: "old" }, expected: { choice: "rent", direction: "out" }, why: "a remembered account since archived" },
    { name: "Owner money", sign: true, remembered: { "owner money": "capital" }, expected: { choice: "capital", direction: "in" }, why: "the account's own direction wins" },
    { name: "Sales returns", sign: true, remembered: { "sales returns": "drawings" }, expected: { choice: "drawings", direction: "out" } },
  ];
  it.each(cases)("$name → $expected.choice ($why)", ({ name, sign, moneyIn = 0, moneyOut = 0, remembered, expected }) => {
    expect(automaticPlan(group(name, moneyIn, moneyOut), context(sign, remembered))).toEqual(expected);
  });

  it("leaves rows without a category to review, grouped last", () => {
    const rows = [
      { category: null, amount: -100 },
      { category: "Rent", amount: -300 },
      { category: " rent ", amount: -200 },
      { category: "Sales", amount: 900 },
    ];
    const groups = categoryGroups(rows, keyOf);
    expect(groups.map((each) => [each.key, each.count, each.moneyIn, each.moneyOut, each.total])).toEqual([
      ["rent", 2, 0, 500, 500],
      ["sales", 1, 900, 0, 900],
      ["", 1, 0, 100, 100],
    ]);
    expect(automaticPlan(groups[2]!, context(false)).choice).toBe("none");
    const plans = { rent: { choice: "rent", direction: "out" as const }, sales: { choice: "sales", direction: "in" as const } };
    expect(rows.map((row) => signedAmount({ ...row, amount: Math.abs(row.amount) }, plans, true, keyOf))).toEqual([-100, -300, -200, 900]);
  });

  // The check step's totals come from the groups, the rows staying where they were read.
  it.each<{ name: string; signFromCategory: boolean; plans: Plans }>([
    { name: "the rows' own signs", signFromCategory: false, plans: {} },
    { name: "each group's direction", signFromCategory: true, plans: { rent: { choice: "rent", direction: "out" as const }, sales: { choice: "new", direction: "in" as const } } },
    { name: "a group turned the other way", signFromCategory: true, plans: { rent: { choice: "new", direction: "in" as const }, "": { choice: "none", direction: "in" as const } } },
  ])("sums the groups to the rows' totals by $name", ({ signFromCategory, plans }) => {
    const rows = [
      { category: null, amount: -100 },
      { category: "Rent", amount: -300 },
      { category: " rent ", amount: 250 },
      { category: "Sales", amount: 900 },
      { category: "Sales", amount: 0 },
      { category: "  ", amount: 75 },
    ];
    const expected = totalsOf(rows.map((row) => signedAmount(row, plans, signFromCategory, keyOf)));
    expect(groupTotals(categoryGroups(rows, keyOf), plans, signFromCategory)).toEqual(expected);
    expect(expected.moneyIn + expected.moneyOut).toBeGreaterThan(0);
  });
});
