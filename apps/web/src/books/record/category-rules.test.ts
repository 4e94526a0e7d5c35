import { describe, expect, it } from "vitest";
import { firstFreeCode } from "@/books/account-codes";
import type { Account } from "@/books/record/categories";
import {
  CATEGORY_GROUPS,
  groupAccounts,
  nameProblem,
  NAME_HINT,
  NAME_TAKEN,
  NAME_TOO_LONG,
  newCategoryArgs,
  RANGE_FULL,
  type CategoryGroupId,
} from "./category-rules";

const account = (code: string, name: string, extra: Partial<Account> = {}): Account => ({
  id: `a${code}`,
  code,
  name,
  type: "income",
  ...extra,
});

const group = (id: CategoryGroupId) => CATEGORY_GROUPS.find((each) => each.id === id)!;

const CHART: Account[] = [
  account("1010", "Cash box", { type: "asset", role: "cash" }),
  account("1020", "M-PESA", { type: "asset", role: "mobileMoney" }),
  account("1030", "Old bank", { type: "asset", role: "bank", archived: true }),
  account("1200", "Customers owe us", { type: "asset", role: "receivables" }),
  account("4000", "Sales"),
  account("4100", "Service income"),
  account("4200", "Old income", { archived: true }),
  account("4300", "Interest earned on till", { role: "mobileMoney" }),
  account("6000", "Rent", { type: "expense" }),
  account("6100", "Airtime", { type: "expense" }),
  account("5000", "Cost of goods sold", { type: "expense", role: "costOfSales" }),
  account("6900", "Other expenses (to review)", { type: "expense", role: "uncategorizedExpense" }),
];

describe("groupAccounts", () => {
  it.each([
    ["in", ["Sales", "Service income"]],
    // An account reads as the record form names it: one name for it everywhere.
    ["out", ["Airtime", "Other costs (sort out later)", "Rent", "Stock bought to sell"]],
    ["money", ["Cash box", "Interest earned on till", "M-PESA"]],
  ] as const)("the %s group lists non-archived accounts by name", (id, names) => {
    expect(groupAccounts(group(id), CHART).map((each) => each.name)).toEqual(names);
  });
});

describe("firstFreeCode", () => {
  const codes = (...taken: string[]) => taken.map((code) => account(code, `Name ${code}`));
  it.each([
    ["in", codes(), "4500"],
    ["in", codes("4500", "4501"), "4502"],
    ["in", codes("4500", "4502"), "4501"],
    // Archived accounts keep their codes.
    ["in", [account("4500", "Gone", { archived: true })], "4501"],
    // Codes are text: a padded code does not hold 4500.
    ["in", codes("04500", "4500.0"), "4500"],
    ["out", codes("7000"), "7001"],
    ["money", codes("1040", "1041", "4500"), "1042"],
    ["money", codes(...Array.from({ length: 59 }, (_, i) => String(1040 + i))), "1099"],
    ["money", codes(...Array.from({ length: 60 }, (_, i) => String(1040 + i))), null],
  ] as const)("the %s group with %j taken gives %j", (id, taken, code) => {
    expect(firstFreeCode(group(id), taken)).toBe(code);
  });
});

describe("nameProblem", () => {
  const chart = [
    account("4000", "Sales"),
    account("6200", "matatu fare", { type: "expense" }),
    account("4200", "Old income", { archived: true }),
    account("5000", "Cost of goods sold", { type: "expense" }),
  ];
  it.each([
    ["Hair products", null],
    ["  Go ", null],
    ["x", NAME_HINT],
    ["  x  ", NAME_HINT],
    ["", NAME_HINT],
    ["a".repeat(60), null],
    [` ${"a".repeat(60)} `, null],
    ["a".repeat(61), NAME_TOO_LONG],
    // Names are unique across groups, ignoring case and surrounding spaces.
    ["Matatu Fare", NAME_TAKEN],
    ["  SALES ", NAME_TAKEN],
    ["Old income", null],
    // The name an account is shown under holds it too.
    ["stock bought to sell", NAME_TAKEN],
  ] as const)("%j gives %j", (name, problem) => {
    expect(nameProblem(name, chart)).toBe(problem);
  });
});

describe("newCategoryArgs", () => {
  it("gives the group's type, the trimmed name and a role only to money accounts", () => {
    expect(newCategoryArgs(group("in"), "  Hair products ", "bank", CHART)).toEqual({ code: "4500", name: "Hair products", type: "income" });
    expect(newCategoryArgs(group("out"), "Matatu fare", "bank", CHART)).toEqual({ code: "7000", name: "Matatu fare", type: "expense" });
    expect(newCategoryArgs(group("money"), "Second till", "mobileMoney", CHART)).toEqual({
      code: "1040",
      name: "Second till",
      type: "asset",
      role: "mobileMoney",
    });
  });

  it("tells when the group's range is full", () => {
    const full = Array.from({ length: 400 }, (_, i) => account(String(4500 + i), `Income ${i}`));
    expect(newCategoryArgs(group("in"), "One more", "bank", full)).toEqual({ full: RANGE_FULL });
  });
});
