// The contract form: a version's terms round-trip through the form, blanks go back as
// the engine reads them, the engine's hard limits are caught at their fields, and each
// status offers only its own steps.
import { blankContractForm, checkContractForm, contractFormOf, contractInputOf, contractSteps, newestContract } from "./contract-rules";
import type { EmployeeContract } from "./contract-types";

const DEFAULTS = { today: "2026-01-05", employeeName: "Achieng Otieno", employerName: "Duka", employerPostalAddress: "P.O. Box 1" };

function version(n: number, fields: Partial<EmployeeContract> = {}): EmployeeContract {
  const input = contractInputOf({ ...blankContractForm(DEFAULTS), kind: "fixed_term", endDate: "2026-12-31", probationMonths: "3", collectiveAgreements: "Hotel workers CBA\n\n Shop CBA ", remuneration: 3_000_000 }, "e1", `c${n}`);
  return { id: `c${n}`, version: n, input, status: "draft", issuedAt: null, signedAt: null, signedAttachmentId: null, employeeAckAt: null, ackMethod: null, warnings: [], ...fields };
}

it("sends a version's terms back as they were read, with blanks as the engine's nulls", () => {
  const contract = version(1);
  expect(contract.input).toMatchObject({
    kind: "fixed_term",
    startDate: "2026-01-05",
    endDate: "2026-12-31",
    probationMonths: 3,
    noticeDays: null,
    particulars: { employerName: "Duka", employeeName: "Achieng Otieno", age: null, sex: null, startDate: "2026-01-05", remuneration: 3_000_000, collectiveAgreements: ["Hotel workers CBA", "Shop CBA"], overseasTerms: null, writtenProbationClause: null },
  });
  expect(contractInputOf(contractFormOf(contract), "e1", "c1")).toEqual(contract.input);
  // A new version starts from the newest one's terms but is a new draft.
  expect(contractInputOf(contractFormOf(contract), "e1", null).id).toBeNull();
});

it.each([
  ["no start date", { startDate: "" }, { startDate: "Choose the start date" }],
  ["probation of 13 months", { probationMonths: "13" }, { probationMonths: "Probation is at most 12 months" }],
  ["probation of 12 months", { probationMonths: "12" }, {}],
  ["probation in words", { probationMonths: "six" }, { probationMonths: "Enter a whole number" }],
  ["notice of 366 days", { noticeDays: "366" }, { noticeDays: "Notice is at most 365 days" }],
  ["an end before the start", { endDate: "2026-01-04" }, { endDate: "The end date must be on or after the start date" }],
  ["an end on the start day", { endDate: "2026-01-05" }, {}],
  ["21 collective agreements", { collectiveAgreements: Array.from({ length: 21 }, (_, i) => `CBA ${i}`).join("\n") }, { collectiveAgreements: "Too many collective agreements" }],
  // Missing particulars are the engine's warnings, not the form's refusals.
  ["every particular blank", { employerName: "", jobDescription: "", remuneration: 0 }, {}],
])("checks %s", (_, change, errors) => {
  expect(checkContractForm({ ...blankContractForm(DEFAULTS), ...change })).toEqual(errors);
});

it.each([
  ["draft", { edit: true, issue: true, sign: false }],
  ["issued", { edit: false, issue: false, sign: true }],
  ["signed", { edit: false, issue: false, sign: true }],
  ["superseded", { edit: false, issue: false, sign: false }],
] as const)("offers a %s version its own steps", (status, steps) => {
  expect(contractSteps(version(1, { status }))).toEqual(steps);
});

it("starts a new version from the newest, whatever its status", () => {
  expect(newestContract([version(2, { status: "superseded" }), version(3), version(1, { status: "signed" })])?.version).toBe(3);
  expect(newestContract([])).toBeNull();
});
