import { describe, expect, it } from "vitest";
import type { MoneyFormatter } from "@/kit";
import { overOwedProblem, payrollChoices, salariesWarning, withPayrollChoices, type PayrollDueRow } from "./payroll-choices";

// Whole shillings as the book writes them; the core's own formatter is not what is tested here.
const money = Object.assign((minor: number) => `KSh ${(minor / 100).toLocaleString("en")}`, { locale: "en-KE" }) as unknown as MoneyFormatter;
const due = (runId: string | null, kind: string, outstanding: number, extra: Partial<PayrollDueRow["payee"]> = {}, name = "Everyone"): PayrollDueRow => ({
  runId,
  period: "2026-05",
  label: "May 2026",
  dueDate: "2026-06-09",
  payee: { kind, ...extra },
  name,
  outstanding,
});
const dues = [
  due("r1", "everyone", 6_000_000),
  due("r1", "employee", 4_000_000, { employeeId: "e1" }, "Achieng Otieno"),
  due("r1", "employee", 0, { employeeId: "e2" }, "Kamau Njoroge"),
  due(null, "liability", 900_000, { liability: "payePayable" }, "PAYE"),
  due(null, "allStatutory", 900_000, {}, "All statutory"),
];
const staff = [
  { id: "e1", data: { name: "Achieng Otieno", active: true } },
  { id: "e2", data: { name: "Kamau Njoroge", active: false } },
  { id: "e3", data: { name: "Wanjiru Kamau", endDate: "2026-04-30" } },
];

describe("payroll choices", () => {
  const choices = payrollChoices(dues, staff, money, "2026-05-29");

  it("offers what each run and payee still owes, then an advance to each employee in service", () => {
    expect(choices.map((choice) => [choice.label, choice.description, choice.owed])).toEqual([
      ["Net pay, everyone · May 2026", "KSh 60,000 owed · due 9 Jun", 6_000_000],
      ["Net pay · Achieng Otieno", "May 2026 · KSh 40,000 owed", 4_000_000],
      ["PAYE · May 2026", "KSh 9,000 owed · due 9 Jun", 900_000],
      ["Salary advance · Achieng Otieno", "Recovered from the next pay", null],
    ]);
    expect(new Set(choices.map((choice) => choice.key)).size).toBe(choices.length);
  });

  it("merges the choices into Payroll, or makes the group right after Business costs", () => {
    const costs = { label: "Business costs", options: [{ value: "rent", label: "Rent" }] };
    const personal = { label: "Personal", options: [{ value: "d", label: "Drawings" }] };
    expect(withPayrollChoices([costs, personal], choices).map((group) => [group.label, group.options.length])).toEqual([
      ["Business costs", 1],
      ["Payroll", 4],
      ["Personal", 1],
    ]);
    const payroll = { label: "Payroll", options: [{ value: "net", label: "Net salaries payable" }] };
    expect(withPayrollChoices([costs, payroll], choices)[1]?.options.map((option) => option.label).at(-1)).toBe("Net salaries payable");
    expect(withPayrollChoices([costs], [])).toEqual([costs]);
  });

  it("warns against paying owed net pay as Salaries, and asks a note above what is owed", () => {
    expect(salariesWarning({ role: "salaries" }, choices, dues, money)).toEqual({ text: "KSh 60,000 net pay is still owed for May 2026. Paying it as Salaries books it twice.", key: choices[0]!.key });
    expect(salariesWarning({ role: "rent" }, choices, dues, money)).toBeNull();
    expect(salariesWarning({ role: "salaries" }, choices, [], money)).toBeNull();
    expect(overOwedProblem(choices[0], 6_000_001, "", money)).toBe("Above the KSh 60,000 owed. Add a note.");
    expect([overOwedProblem(choices[0], 6_000_001, "Bonus", money), overOwedProblem(choices[0], 6_000_000, "", money), overOwedProblem(choices[3], 9_999_999, "", money)]).toEqual([null, null, null]);
  });
});
