// The record and contract the hire form sends: the contract's kind decides the record's
// employment type, the particulars follow the record, blanks stay out of the record.
import { ageOn, blankHireForm, checkHireForm, hireInput, hireRefusalField } from "./hire-rules";

const EMPLOYER = { name: "Duka", postalAddress: "P.O. Box 1" };
const form = (fields: Partial<ReturnType<typeof blankHireForm>> = {}) => ({ ...blankHireForm("2026-03-01"), name: "Wanjiru", basicPay: 3_000_000, ...fields });

it.each([
  ["permanent", "permanent"],
  ["fixed_term", "contract"],
  ["casual", "casual"],
  ["intern", "permanent"],
] as const)("a %s contract makes a %s record", (kind, type) => {
  expect(hireInput(form({ contractKind: kind }), EMPLOYER).employee.employmentType).toBe(type);
});

it.each([
  ["2000-03-01", "2026-03-01", 26],
  ["2000-03-02", "2026-03-01", 25],
  ["2012-06-15", "2025-06-14", 12],
])("born %s is %i on %s", (born, day, age) => {
  expect(ageOn(born, day)).toBe(age);
});

it("leaves blank details out of the record and writes the fixed term into the particulars", () => {
  const { employee, contract } = hireInput(form({ contractKind: "fixed_term", contractEnd: "2026-12-31", weeklyHours: "45", sex: "  ", kraPin: " " }), EMPLOYER);
  expect(employee).not.toHaveProperty("sex");
  expect(employee).toMatchObject({ kraPin: null, weeklyHours: 45, contractEnd: "2026-12-31", paymentMethod: { kind: "mpesa", number: "" } });
  expect(contract).toMatchObject({ endDate: "2026-12-31", particulars: { duration: "Until 2026-12-31", hoursOfWork: "45 hours a week", remuneration: 3_000_000 } });
});

it.each([
  ["probationMonths", "six"],
  ["noticeDays", "-1"],
  ["weeklyHours", "42.5"],
] as const)("refuses %s of %s before asking the engine", (key, text) => {
  expect(checkHireForm(form({ [key]: text }))).toEqual({ [key]: "Enter a whole number" });
});

it.each([true, false])("sends whether overtime is paid (%s), so a claim of a person paid for it needs no note", (paid) => {
  expect(hireInput(form({ overtimeEligible: paid }), EMPLOYER).employee.overtimeEligible).toBe(paid);
});

// The sentences of the engine's record and contract checks, as the form shows them.
it.each([
  ["Enter the employee's name.", "name"],
  ["Enter a non-negative amount.", "basicPay"],
  ["Staff numbers can be at most 30 characters.", "staffNumber"],
  ["Staff number S-1 is already used by another employee.", "staffNumber"],
  ["Date of birth must be before the start date.", "dateOfBirth"],
  ["Weekly hours must be from 1 to 168.", "weeklyHours"],
  ["Probation is at most 12 months.", "probationMonths"],
  ["Notice is at most 365 days.", "noticeDays"],
  ["The end date must be on or after the start date.", "contractEnd"],
  ["Enter a valid email address.", null],
  ["Too many next of kin or dependants.", null],
])("the refusal %j stands at %s", (message, field) => {
  expect(hireRefusalField(message)).toBe(field);
});
