import type { ApprovalPolicy } from "@/approval-common/approval-records";
import { draftOf, newDraft, orderPolicies, policyInput, previewPolicy, type PolicyDraft } from "./policy-rules";

// KES-like reading: whole units with commas, two decimals at most.
const read = (text: string) => (/^\d[\d,]*(\.\d{1,2})?$/.test(text) ? Math.round(Number(text.replace(/,/g, "")) * 100) : null);

const policy: ApprovalPolicy = {
  id: "p1",
  docKind: "payment_run",
  minAmount: 5_000_000,
  branchId: "b-west",
  steps: [{ kind: "role", id: "Owner" }, { kind: "manager" }, { kind: "person", id: "u-7" }],
  allowSelf: false,
  active: true,
};

describe("the rule a dialog holds and what the engine is sent", () => {
  it("a saved rule comes back unchanged through its draft", () => {
    const draft = draftOf(policy, (minor) => (minor / 100).toLocaleString("en-KE"));
    expect(draft.over).toBe("50,000");
    expect(policyInput(draft, read)).toEqual({ ...policy, branchId: "b-west" });
  });

  it.each([
    ["empty is every amount", "", 0],
    ["spaces are empty", "   ", 0],
    ["commas and cents", "1,234.56", 123_456],
  ])("the minimum: %s", (_, over, minAmount) => {
    const input = policyInput({ ...newDraft("bill", true), over }, read);
    expect(input).toMatchObject({ minAmount });
  });

  it("an amount that does not read is held back before the engine is asked", () => {
    expect(policyInput({ ...newDraft("bill", true), over: "ten" }, read)).toEqual({ problem: "Enter the amount as a number, like 50,000." });
  });

  it("manager and HR steps carry no id, a new rule no id and no empty branch", () => {
    const draft: PolicyDraft = { ...newDraft("leave_request", false), steps: [{ kind: "manager", who: "left over" }, { kind: "hr_group", who: "" }] };
    const input = policyInput(draft, read);
    expect(input).toEqual({ docKind: "leave_request", minAmount: 0, steps: [{ kind: "manager" }, { kind: "hr_group" }], allowSelf: false, active: true });
    // The sentence reader takes a whole policy: a new one is named "preview".
    expect(previewPolicy(input as Exclude<typeof input, { problem: string }>)).toMatchObject({ id: "preview" });
    expect(previewPolicy(input as Exclude<typeof input, { problem: string }>)).not.toHaveProperty("branchId");
  });

  it("rules switched off sort after those switched on, the engine's order kept otherwise", () => {
    const rows = [
      { ...policy, id: "a", active: false },
      { ...policy, id: "b" },
      { ...policy, id: "c", active: false },
      { ...policy, id: "d" },
    ];
    expect(orderPolicies(rows).map((row) => row.id)).toEqual(["b", "d", "a", "c"]);
  });
});
