import { daysText } from "@/kit/days";
import { awayOn, awayRows, blankTypeForm, checkTypeForm, leaveInput, blankLeaveForm, monthDates, parseDays, shiftMonth, tiersText, typeFormOf, typeInputOf } from "./leave-rules";
import type { LeaveCalendarEntry } from "./leave-types";
import { LEAVE_WORDS } from "./leave-words";

it.each([
  ["12.5", 12_500],
  [".5", 500],
  ["12.", 12_000],
  ["-1.25", -1_250],
  [" 21 ", 21_000],
  ["1.2345", null],
  ["1,5", null],
  ["+3", null],
  ["", null],
  ["-", null],
])("reads %j as %j thousandths", (text, milli) => {
  expect(parseDays(text)).toBe(milli);
});

it.each([
  [7_000, "7"],
  [7_500, "7.5"],
  [-250, "-0.25"],
  [1_234_567, "1,234.567"],
])("writes %j thousandths as %j", (milli, text) => {
  expect(daysText(milli)).toBe(text);
});

it("reads a leave type into its form and back unchanged, and asks a note only under the floor", () => {
  const sick = {
    id: "lt:ke.sick", packKey: "ke.sick", name: "Sick leave", unit: "working_days" as const, entitlementMilli: 14_000, accrual: "none" as const,
    payTiers: [{ daysMilli: 7_000, payBps: 10_000 }, { daysMilli: 7_000, payBps: 5_000 }], eligibleAfterMonths: 2, carryOverMaxMilli: null, expiryMonths: null,
    requiresDocument: true, minNoticeDays: 0, statutoryMinMilli: 14_000, healthClass: true, pausesAccrual: false, showTypeToTeam: false, archived: false,
  };
  expect(typeInputOf(typeFormOf(sick))).toEqual(sick);
  expect(tiersText(sick.payTiers, sick.unit)).toBe("7 days at full pay, then 7 days at half pay");

  const below = { ...typeFormOf(sick), entitlement: "10" };
  expect(checkTypeForm(below, LEAVE_WORDS)).toEqual({ overrideNote: LEAVE_WORDS.noteRequired });
  expect(checkTypeForm({ ...below, archived: true }, LEAVE_WORDS)).toEqual({});
  expect(typeInputOf({ ...below, overrideNote: " Agreed with the union " }).overrideNote).toBe("Agreed with the union");

  const bad = { ...blankTypeForm(), entitlement: "367", minNoticeDays: "366", tiers: [{ days: "7", payPercent: "101" }] };
  expect(Object.keys(checkTypeForm(bad, LEAVE_WORDS)).sort()).toEqual(["entitlement", "minNoticeDays", "name", "tiers[0].payPercent"]);
});

it("sends a request only once it can be counted, with the employee only when HR records it", () => {
  const form = { ...blankLeaveForm("2026-03-02", "e1"), typeId: "lt:ke.annual", endDate: "2026-03-06", overrideNote: "  " };
  expect(leaveInput(form, true)).toEqual({
    employeeId: "e1", typeId: "lt:ke.annual", startDate: "2026-03-02", endDate: "2026-03-06", halfStart: false, halfEnd: false, reason: "", attachmentId: null, expectedReturnDate: null, overrideNote: null,
  });
  expect(leaveInput(form, false)).not.toHaveProperty("employeeId");
  expect(leaveInput({ ...form, endDate: "2026-03-01" }, false)).toBeNull();
  expect(leaveInput({ ...form, employeeId: "" }, true)).toBeNull();
  const sick = { ...form, typeId: "lt:ke.sick", attachmentId: "att-1", expectedReturnDate: "2026-03-09" };
  expect(leaveInput(sick, false)).toMatchObject({ attachmentId: "att-1", expectedReturnDate: "2026-03-09" });
});

it("lays the month's leave out per person", () => {
  const person = (id: string, name: string) => ({ id, name, staffNumber: null, jobTitle: null, dims: {}, managerId: null, active: true, workEmail: null, workPhone: null, startDate: "2025-01-01" });
  const entries: LeaveCalendarEntry[] = [
    { employee: person("e1", "Achieng"), startDate: "2026-01-28", endDate: "2026-02-03", label: "Annual leave" },
    { employee: person("e2", "Kamau"), startDate: "2026-02-10", endDate: "2026-02-10", label: "Leave (pending)" },
    { employee: person("e1", "Achieng"), startDate: "2026-02-20", endDate: "2026-02-21", label: "Study leave" },
  ];
  const [achieng, kamau] = awayRows(entries);
  expect([achieng!.name, kamau!.name]).toEqual(["Achieng", "Kamau"]);
  expect(["2026-02-03", "2026-02-04", "2026-02-21"].map((date) => awayOn(achieng!, date))).toEqual(["Annual leave", null, "Study leave"]);
  expect(monthDates("2028-02")).toHaveLength(29);
  expect([shiftMonth("2026-01", -1), shiftMonth("2026-12", 1)]).toEqual(["2025-12", "2027-01"]);
});
