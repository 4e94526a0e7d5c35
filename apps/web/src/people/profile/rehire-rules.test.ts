// The rehire event's data: the new spell's values as a hire sets them, the pay only from
// someone who may set it, and the engine's refusals at the fields they name.
import type { EmployeeProfile } from "../people-types";
import { rehireData, rehireFormOf, rehireRefusalField } from "./rehire-rules";

const LEAVER: EmployeeProfile = {
  directory: { id: "e1", name: "Amina Wekesa", staffNumber: null, jobTitle: "Cashier", dims: {}, managerId: null, active: false, workEmail: null, workPhone: null, startDate: "2025-01-06" },
  state: { employeeId: "e1", asOf: "2026-06-18", status: "exited", job: { title: "Cashier", employmentType: "fixed_term" }, pay: { kind: "value", value: { basicPay: 4_000_000, recurringItems: [] } } },
  fields: { frequency: { kind: "value", value: "weekly" } },
  userId: null,
  invitedEmail: null,
  warnings: [],
};

it("starts from the last spell's job and pay, on today", () => {
  expect(rehireFormOf(LEAVER, "2026-06-18")).toEqual({
    effectiveDate: "2026-06-18", jobTitle: "Cashier", employmentType: "fixed_term", contractEnd: "", probationEnd: "", managerId: "", basicPay: 4_000_000, frequency: "weekly", note: "",
  });
  const hidden = { ...LEAVER, state: { ...LEAVER.state, pay: { kind: "hidden" as const } }, fields: { frequency: { kind: "hidden" as const } } };
  expect(rehireFormOf(hidden, "2026-06-18")).toMatchObject({ basicPay: null, frequency: "monthly" });
});

it.each([
  ["the pay, from one who may set it", true, { jobTitle: "Cashier", employmentType: "fixed_term", basicPay: 4_000_000, frequency: "weekly" }],
  ["no pay, from one who may not", false, { jobTitle: "Cashier", employmentType: "fixed_term" }],
])("sends %s", (_, setsPay, data) => {
  expect(rehireData(rehireFormOf(LEAVER, "2026-06-18"), setsPay)).toEqual(data);
});

it("sends what the new spell sets, trimmed, and leaves out what it ends", () => {
  const form = { ...rehireFormOf(LEAVER, "2026-06-18"), jobTitle: "  Head cashier ", managerId: "e2", contractEnd: "2027-06-17", probationEnd: "2026-09-17" };
  expect(rehireData(form, false)).toEqual({ jobTitle: "Head cashier", employmentType: "fixed_term", managerId: "e2", contractEnd: "2027-06-17", probationEnd: "2026-09-17" });
  expect(rehireData({ ...form, jobTitle: " ", managerId: "", contractEnd: "" }, false)).toEqual({ employmentType: "fixed_term", probationEnd: "2026-09-17" });
});

it.each([
  ["Rehire is only for someone who has left. To correct a wrong exit, reverse the exit event.", "effectiveDate"],
  ["Choose a date on or before 31 Dec 9998.", "effectiveDate"],
  ["Basic pay cannot be negative.", "basicPay"],
  ["Employee not found.", null],
])("the refusal %j stands at %s", (message, field) => {
  expect(rehireRefusalField(message)).toBe(field);
});
