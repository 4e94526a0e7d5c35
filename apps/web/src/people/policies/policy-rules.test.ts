// The policy shelf and the record a form saves: an issued row is replaced only once a
// later issued row names it, an issued policy changes as a new version, blanks stay out.
import { checkPolicyForm, policyFormOf, policyInput, policyStanding, type HrPolicy } from "./policy-rules";
import { POLICY_WORDS } from "./policy-words";

const policy = (id: string, fields: Partial<HrPolicy["input"]> = {}, issuedOn: string | null = "2026-01-10"): HrPolicy => ({
  id,
  input: { id, kind: "handbook", title: "Staff handbook", version: 1, supersedesId: null, bodyMd: "Hours", attachmentId: null, ...fields },
  issuedOn,
  archived: false,
  acknowledgedAt: null,
});

it.each([
  ["a draft", "p3", "draft"],
  ["an issued row a draft names", "p1", "current"],
  ["an issued row an issued row names", "p0", "replaced"],
  ["the newest issued row", "p2", "current"],
])("%s stands as %s", (_, id, standing) => {
  const all = [policy("p0"), policy("p1", { version: 2, supersedesId: "p0" }), policy("p2", { kind: "safety" }), policy("p3", { version: 3, supersedesId: "p1" }, null)];
  expect(policyStanding(all.find((row) => row.id === id)!, all)).toBe(standing);
});

it("edits a draft in place and starts a new version from an issued policy", () => {
  expect(policyFormOf(policy("p1", {}, null))).toMatchObject({ id: "p1", version: "1", supersedesId: null, bodyMd: "Hours" });
  expect(policyFormOf(policy("p1", { version: 4 }))).toMatchObject({ id: null, version: "5", supersedesId: "p1", bodyMd: "Hours" });
});

it.each([
  [{ title: "  ", version: "0", bodyMd: " " }, { title: POLICY_WORDS.titleRequired, version: POLICY_WORDS.versionWhole, bodyMd: POLICY_WORDS.bodyOrFile }],
  [{ version: "1.5" }, { version: POLICY_WORDS.versionWhole }],
  [{ bodyMd: "", attachmentId: "att-1" }, {}],
])("checks %j before the engine does", (fields, errors) => {
  const form = { ...policyFormOf(policy("p1", {}, null)), ...fields };
  expect(checkPolicyForm(form, POLICY_WORDS)).toEqual(errors);
});

it("saves only the members given, the title trimmed", () => {
  const form = { ...policyFormOf(policy("p1", {})), title: " Handbook ", bodyMd: "  " , attachmentId: "att-1" };
  expect(policyInput(form)).toEqual({ kind: "handbook", title: "Handbook", version: 2, supersedesId: "p1", attachmentId: "att-1" });
});
