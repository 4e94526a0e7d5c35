import { describe, expect, it } from "vitest";
import { leftText } from "@/kit/days";
import type { LeaveBalance, LeaveType } from "../leave/leave-types";
import type { ContractStatus, EmployeeContract } from "../contracts/contract-types";
import { approvalTitle, blankChangeForm, changesOf, contractToAcknowledge, letterWaiting, missingChangeFields, payYears, teamBalances, teamBalanceText, type ChangeForm } from "./me-rules";
import type { EmploymentLetter, LetterStatus, MyPayslip } from "./me-types";

const slip = (period: string): MyPayslip => ({ runId: `run-${period}`, period, payDate: `${period}-28`, netPay: 100 });
const letter = (status: LetterStatus): EmploymentLetter => ({
  id: status, employeeId: "e1", input: { addressee: "", purpose: "Bank" }, status, requestedAt: "2026-03-01T08:00:00Z", issuedOn: null, decidedBy: null, decidedAt: null, note: "",
});
const form = (fields: Partial<ChangeForm>): ChangeForm => ({ ...blankChangeForm(), ...fields });

describe("the employee's own screens", () => {
  it("says what is left in the leave type's unit", () => {
    expect(leftText(6_800)).toBe("6.8 days");
    expect(leftText(1_000, "working_days")).toBe("1 day");
    expect(leftText(2_600, "months")).toBe("2.6 months");
  });

  it("offers a P9 for each year with a payslip, newest first", () => {
    expect(payYears([slip("2026-02"), slip("2025-12"), slip("2026-01"), slip("2024-06")])).toEqual([2026, 2025, 2024]);
    expect(payYears([])).toEqual([]);
  });

  it("asks to acknowledge only the version in force, once", () => {
    const version = (n: number, status: ContractStatus, employeeAckAt: string | null = null) => ({ id: `c${n}`, version: n, status, employeeAckAt }) as EmployeeContract;
    const cases: [EmployeeContract[], string | null][] = [
      [[], null],
      [[version(1, "superseded"), version(2, "issued")], "c2"],
      [[version(2, "signed"), version(1, "superseded")], "c2"],
      [[version(1, "superseded"), version(2, "issued", "2026-05-01T08:00:00Z")], null],
      // An older version left unacknowledged is not asked about once a newer one is in force.
      [[version(1, "superseded"), version(2, "signed", "2026-05-01T08:00:00Z")], null],
    ];
    for (const [contracts, due] of cases) expect(contractToAcknowledge(contracts)?.id ?? null).toBe(due);
  });

  it("asks for another letter only once none waits for HR", () => {
    expect(letterWaiting([letter("issued"), letter("declined"), letter("withdrawn")])).toBe(false);
    expect(letterWaiting([letter("issued"), letter("requested")])).toBe(true);
  });

  it("names an approval HR has no words for as waiting for the person", () => {
    expect(approvalTitle({ label: "Pay change for Amina" }, "Waiting for you")).toBe("Pay change for Amina");
    expect(approvalTitle({ label: null }, "Waiting for you")).toBe("Waiting for you");
    expect(approvalTitle({ label: "  " }, "Waiting for you")).toBe("Waiting for you");
  });

  it.each([
    ["a phone number, trimmed", form({ choice: "personalPhone", value: " 0712 345678 " }), { personalPhone: "0712 345678" }],
    ["a home address", form({ choice: "address", value: "Plot 4, Thika Road" }), { address: "Plot 4, Thika Road" }],
    ["pay to M-PESA", form({ choice: "mpesa", value: "0722000111" }), { paymentMethod: { kind: "mpesa", number: "0722000111" } }],
    [
      "pay to a bank without an account name",
      form({ choice: "bank", bank: "KCB", branch: "Moi Avenue", account: "1100223344", accountName: " " }),
      { paymentMethod: { kind: "bank", bank: "KCB", branch: "Moi Avenue", account: "1100223344", accountName: null } },
    ],
  ])("a request for %s asks the record change it stands for", (_name, given, changes) => {
    expect(missingChangeFields(given)).toEqual([]);
    expect(changesOf(given)).toEqual(changes);
  });

  it("says which fields a request still needs", () => {
    expect(missingChangeFields(form({ choice: "personalEmail", value: "  " }))).toEqual(["value"]);
    expect(missingChangeFields(form({ choice: "bank", bank: "KCB", value: "ignored" }))).toEqual(["branch", "account"]);
  });
});

describe("a report's leave on the manager's team card", () => {
  const type = (id: string, name: string): LeaveType => ({
    id, packKey: null, name, unit: "working_days", entitlementMilli: 21_000, accrual: "monthly", payTiers: [], eligibleAfterMonths: 0,
    carryOverMaxMilli: null, expiryMonths: 6, requiresDocument: false, minNoticeDays: 0, statutoryMinMilli: 0, healthClass: false, pausesAccrual: false, showTypeToTeam: false, archived: false,
  });
  const balance = (typeId: string, availableMilli: number, expiring: [string, number][]): LeaveBalance => ({ typeId, accruedMilli: availableMilli, takenMilli: 0, adjustedMilli: 0, lapsedMilli: 0, availableMilli, expiring, lapses: [] });
  const TODAY = "2026-07-20";
  it.each([
    ["with expired days in what is left", balance("annual", 61_500, [["2026-06-30", 10_500], ["2027-06-30", 21_000]]), type("annual", "Annual leave"), "Annual leave: 61.5 days left, incl. 10.5 days expired"],
    ["expiring later, none expired yet", balance("annual", 21_000, [["2026-07-20", 3_000]]), type("annual", "Annual leave"), "Annual leave: 21 days left"],
    ["of a type the manager's screen does not know", balance("lt:x", 2_000, []), undefined, "lt:x: 2 days left"],
  ] as const)("says what is left %s", (_what, given, leaveType, text) => {
    expect(teamBalanceText(given, leaveType, TODAY)).toBe(text);
  });
  it("shows no balance of health leave", () => {
    const types = [type("annual", "Annual leave"), { ...type("sick", "Sick leave"), healthClass: true }, { ...type("maternity", "Maternity leave"), healthClass: true }];
    const given = [balance("annual", 21_000, []), balance("sick", 11_000, []), balance("maternity", 90_000, []), balance("lt:x", 2_000, [])];
    expect(teamBalances(given, types).map((shown) => shown.typeId)).toEqual(["annual", "lt:x"]);
  });
});
