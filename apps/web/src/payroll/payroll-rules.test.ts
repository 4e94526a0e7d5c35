import { checkLineEdit, employeeForm, employeeInput, figureAmount, firstPaymentDay, leftToPay, lineEdit, monthEnd, newRunInput, paidFromFor, unitsMilli } from "./payroll-rules";
import type { Employee, PayrollLine } from "./payroll-types";
import { newPayItemId } from "./settings/settings-rules";

const house = { id: "house", name: "House allowance", kind: "earning", treatment: "ordinary", taxable: true, pensionable: true, shif: null, ahl: null, accountId: null, active: true } as const;
const overtime = { ...house, id: "overtime:2026-12", name: "Overtime" };
const generated = { basicPay: 5_000_000, basicUnitsMilli: null, items: [{ definition: overtime, rate: 100_000, unitsMilli: 1000 }], overrides: [], hrNote: null };

function line(): PayrollLine {
  return {
    id: "l1",
    runId: "r1",
    employee: { id: "e1", data: {} as never, warnings: [] },
    input: generated,
    basicAmount: 5_000_000,
    itemAmounts: [100_000],
    calculated: { paye: 584_585, nssf: { tierI: 54_000, tierII: 246_000, employee: 300_000, employer: 300_000 }, shif: 137_500, ahl: { employee: 75_000, employer: 75_000 }, employer: { nita: 5000 } } as never,
    result: {} as never,
    voluntaryDeductions: 0,
    warnings: [],
    hrSnapshot: { fingerprint: "f", generated },
  };
}

describe("a new run's request", () => {
  const base = { period: "2026-06", payDate: "2026-07-05", kind: "regular" as const, periodStart: "2026-06-29", periodEnd: "2026-07-05" };
  it.each([
    ["a monthly run pays its month, whatever days the form still holds", "monthly", {}, {}],
    ["a daily run pays the days given, across the month's end", "daily", {}, { periodStart: "2026-06-29", periodEnd: "2026-07-05" }],
    ["a weekly run without its first day leaves the engine to count back from the pay date", "weekly", { periodStart: "" }, { periodEnd: "2026-07-05" }],
    ["a weekly run without either day is the week ending on the pay date", "weekly", { periodStart: "", periodEnd: "" }, {}],
  ] as const)("%s", (_, frequency, change, days) => {
    expect(newRunInput({ ...base, frequency, ...change })).toEqual({ period: "2026-06", frequency, payDate: "2026-07-05", kind: "regular", ...days });
  });
});

describe("a line's edits", () => {
  type Edit = ReturnType<typeof lineEdit>;
  it.each([
    ["an untouched line reads as it stands", (e: Edit) => e, []],
    ["basic pay that does not read as money", (e: Edit) => ({ ...e, basicPay: null }), ["Enter the basic pay"]],
    ["days paid that do not read", (e: Edit) => ({ ...e, units: "21,5" }), ["Enter days or periods like 1 or 21.5"]],
    [
      "an override without its figure or amount",
      (e: Edit) => ({ ...e, overrides: [{ figure: "" as const, amount: 1, reason: "a" }, { figure: "paye" as const, amount: null, reason: "b" }] }),
      ["Choose the figure and enter the amount of each override"],
    ],
    // The engine says whether a raise of HR-fed pay needs its note and an override its reason.
    ["a raise without a note and an override without a reason go to the engine", (e: Edit) => ({ ...e, basicPay: 5_200_000, overrides: [{ figure: "paye" as const, amount: 1, reason: " " }] }), []],
  ])("%s", (_, change, problems) => {
    expect(checkLineEdit(change(lineEdit(line()))).problems).toEqual(problems);
  });

  it("sends what was typed: units in thousandths, trimmed note and reasons", () => {
    const edit = { ...lineEdit(line()), units: "21.5", hrNote: "  Joined mid-month ", overrides: [{ figure: "shif" as const, amount: 150_000, reason: " Ruling " }] };
    const { input, problems } = checkLineEdit(edit);
    expect(problems).toEqual([]);
    expect(input).toEqual({ basicPay: 5_000_000, basicUnitsMilli: 21_500, items: generated.items, overrides: [{ figure: "shif", amount: 150_000, reason: "Ruling" }], hrNote: "Joined mid-month" });
  });

  it("a note of spaces is sent as no note", () => {
    expect(checkLineEdit({ ...lineEdit(line()), hrNote: "   " }).input.hrNote).toBeNull();
  });

  it.each([
    ["", null],
    ["1", 1000],
    ["0.5", 500],
    ["1.2345", Number.NaN],
    ["two", Number.NaN],
  ])("days %j read as %s thousandths", (typed, milli) => {
    expect(unitsMilli(typed)).toBe(milli);
  });

  it("an override shows beside the figure the calculation worked out", () => {
    expect([figureAmount(line(), "paye"), figureAmount(line(), "nssfTierII"), figureAmount(line(), "nita"), figureAmount(line(), "ownerOccupiedInterest")]).toEqual([584_585, 246_000, 5000, null]);
  });
});

describe("an employee's record from the form", () => {
  const stored: Employee = {
    id: "e1",
    warnings: [],
    data: {
      dims: { branch: "b1" }, id: null, name: "Achieng", surname: null, otherNames: null, kraPin: null, identityNumber: null, nssfNumber: null, shaNumber: null,
      phone: null, email: null, paymentMethod: { kind: "mpesa", number: "••• 678" }, employmentType: "permanent", frequency: "monthly", startDate: "2026-01-01",
      endDate: null, jobTitle: null, resident: true, disabilityExemption: false, disabilityExpiry: null, basicPay: 5_000_000, recurringItems: [], customFields: { staffGrade: "B" }, active: true,
      nextOfKin: [{ name: "Otieno", relationship: "brother", phone: "0700" }],
    },
  };

  it("keeps what the form does not show and the numbers the reply held back", () => {
    const form = { ...employeeForm(stored, "2026-12-30"), name: " Achieng Otieno ", basicPay: 5_200_000 };
    const saved = employeeInput(form, stored);
    expect(saved).toMatchObject({ id: "e1", name: "Achieng Otieno", basicPay: 5_200_000, dims: { branch: "b1" }, customFields: { staffGrade: "B" }, nextOfKin: stored.data.nextOfKin });
    // A masked M-PESA number left alone goes back as the reply gave it, which the save reads as unchanged.
    expect(saved.paymentMethod).toEqual({ kind: "mpesa", number: "••• 678" });
  });

  it("a new person gets every member the save needs", () => {
    const form = { ...employeeForm(null, "2026-12-30"), name: "Kamau", kraPin: " A123456789B ", basicPay: 3_500_000, method: "bank" as const, bank: "KCB", bankBranch: "Moi Avenue", bankAccount: "1100" };
    const saved = employeeInput(form, null);
    expect(saved).toMatchObject({ id: null, name: "Kamau", kraPin: "A123456789B", startDate: "2026-12-30", basicPay: 3_500_000, active: true, recurringItems: [], customFields: {} });
    expect(saved.paymentMethod).toEqual({ kind: "bank", bank: "KCB", branch: "Moi Avenue", account: "1100", accountName: null });
    expect(Object.keys(saved)).toHaveLength(24);
  });
});

it.each([
  ["2026-02", "2026-02-28"],
  ["2028-02", "2028-02-29"],
  ["2026-12", "2026-12-31"],
])("the pay date a run for %s offers is %s", (period, end) => {
  expect(monthEnd(period)).toBe(end);
});

it("a new pay item's id never takes a listed one's place", () => {
  expect(newPayItemId("Lunch allowance", new Set(["basic"]))).toBe("custom:lunch_allowance");
  expect(newPayItemId("Lunch  allowance!", new Set(["custom:lunch_allowance"]))).toBe("custom:lunch_allowance_2");
  expect(newPayItemId("—", new Set())).toBe("custom:item");
});

describe("paying a recorded run", () => {
  const places = [
    { id: "cash", role: "cash" },
    { id: "kcb", role: "bank" },
    { id: "mpesa", role: "mobileMoney" },
  ];

  it.each([
    [{ kind: "mpesa", number: "0712345678" } as const, "mpesa"],
    [{ kind: "bank", bank: "KCB", branch: "", account: "1", accountName: null } as const, "kcb"],
    [{ kind: "cash" } as const, "cash"],
    [null, "cash"],
  ])("offers the account the pay method %o uses", (method, account) => {
    expect(paidFromFor(places, method)).toBe(account);
  });

  it("falls back to the first account when none of that kind is open, and none without accounts", () => {
    expect(paidFromFor([{ id: "kcb", role: "bank" }], { kind: "mpesa", number: "07" })).toBe("kcb");
    expect(paidFromFor([], { kind: "cash" })).toBe("");
  });

  it("dates a payment no earlier than the day the run is in the books", () => {
    expect(firstPaymentDay({ postingDate: "2026-05-31", payDate: "2026-05-31" }, "2026-05-29")).toBe("2026-05-31");
    expect(firstPaymentDay({ postingDate: "2026-05-31", payDate: "2026-05-31" }, "2026-06-02")).toBe("2026-06-02");
    // Posted at the period end, a run is still paid on its own earlier pay date.
    expect(firstPaymentDay({ postingDate: "2026-05-31", payDate: "2026-05-27" }, "2026-05-20")).toBe("2026-05-27");
  });

  it("sums what is still owed and names who is owed it", () => {
    const balances = [
      { label: "Amina Wanjiru", outstanding: 0 },
      { label: "PAYE", outstanding: 1_000 },
      { label: "NITA", outstanding: 50 },
    ];
    expect(leftToPay(balances)).toEqual({ total: 1_050, payees: ["PAYE", "NITA"] });
    expect(leftToPay([])).toEqual({ total: 0, payees: [] });
  });
});
