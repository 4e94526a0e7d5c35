import { describe, expect, it } from "vitest";
import type { MonthlySummary } from "@/wasm/importers";
import { monthlyJournals, monthlyRows, monthlySignFromCategory, monthlySwitchInput } from "./monthly";

const keyOf = (text: string) => text.trim().toLowerCase();
const ACCOUNTS: Record<string, string> = { sales: "acc-sales", rent: "acc-rent" };
const PLANS = {
  sales: { choice: "acc-sales", direction: "in" as const },
  rent: { choice: "acc-rent", direction: "out" as const },
  misc: { choice: "none", direction: "out" as const },
};

const journals = (rows: { month: string; category: string; amount: number }[], signFromCategory: boolean, today = "2026-12-31") =>
  monthlyJournals({ rows, accountOf: (category) => ACCOUNTS[keyOf(category)] ?? null, plans: PLANS, signFromCategory, keyOf, moneyAccountId: "cash", today, memo: "Monthly summary" });

describe("a monthly summary's journal entries", () => {
  it("signs each category by the plan when the sheet has no signs, one entry a month on its last day", () => {
    const rows = [
      { month: "2026-02", category: "Sales", amount: 500 },
      { month: "2026-01", category: "Sales", amount: 1000 },
      { month: "2026-01", category: "Rent", amount: 300 },
    ];
    expect(journals(rows, true)).toEqual([
      { month: "2026-01", date: "2026-01-31", memo: "Monthly summary: 2026-01", lines: [{ accountId: "cash", amount: 700 }, { accountId: "acc-sales", amount: -1000 }, { accountId: "acc-rent", amount: 300 }] },
      { month: "2026-02", date: "2026-02-28", memo: "Monthly summary: 2026-02", lines: [{ accountId: "cash", amount: 500 }, { accountId: "acc-sales", amount: -500 }] },
    ]);
  });

  it.each([
    { name: "a month whose only category goes to review", rows: [{ month: "2026-03", category: "Misc", amount: -50 }] },
    { name: "a month of amounts that cancel out", rows: [{ month: "2026-03", category: "Sales", amount: 80 }, { month: "2026-03", category: "Sales", amount: -80 }] },
  ])("leaves out $name", ({ rows }) => {
    expect(journals(rows, false)).toEqual([]);
  });

  it("dates a month not yet over today, and starts the switch at the earlier of its first month and the books' start", () => {
    const [april] = journals([{ month: "2026-04", category: "Rent", amount: -100 }], false, "2026-04-10");
    expect(april!.date).toBe("2026-04-10");
    expect(monthlySwitchInput([april!], "2026-05-01")).toMatchObject({ system: "sheet", switchDate: "2026-04-01", balancesDate: "2026-04-10", replaceOpening: false, sourceCompany: null, balances: [], history: [{ date: "2026-04-10", memo: "Monthly summary: 2026-04" }] });
    expect(monthlySwitchInput([april!], "2026-01-01").switchDate).toBe("2026-01-01");
    expect(monthlySwitchInput([april!], null).history[0]).not.toHaveProperty("month");
  });

  it("lets the sheet's signs decide unless every amount is plus with no direction", () => {
    const summary = (rows: MonthlySummary["rows"]): MonthlySummary => ({ layout: "monthCategoryRows", rows, issues: [] });
    expect(monthlySignFromCategory(summary([{ month: "2026-01", category: "Rent", amount: 100 }]))).toBe(true);
    expect(monthlySignFromCategory(summary([{ month: "2026-01", category: "Rent", amount: -100 }]))).toBe(false);
    const told = summary([{ month: "2026-01", category: "Rent", amount: 100, direction: "out" }]);
    expect(monthlySignFromCategory(told)).toBe(false);
    expect(monthlyRows(told)[0]!.amount).toBe(-100);
  });
});
