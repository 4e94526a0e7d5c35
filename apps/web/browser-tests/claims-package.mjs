// The extension several browser tests install: claims whose task pays each one out
// of the till as an expense dated `date`, once a person gives it the OK, signed with
// `key`.
import { blockPackage, signPackage } from "../../../tests/ext-packages/packages.mjs";

export function claimsPackage(key, date) {
  const manifest = {
    manifest: 1, id: "x.claims", version: "1.0.0", catalogue: 44, name: "Claims", summary: "Claims paid out by the till.", place: "Money",
    scopes: ["expenses.record@1"],
    permissions: [{ id: "x.claims.edit", label: "Enter claims" }],
    roleDefaults: { Owner: ["*"] },
    records: [{
      type: "x.claims.claim", label: { one: "Claim", many: "Claims" },
      permissions: { view: "x.claims.edit", edit: "x.claims.edit" },
      fields: [{ key: "amount", type: "money", class: "general", label: "Amount", material: true }],
      dims: { branch: "none", department: "none", project: "none" }, retention: "P2Y", display: "amount",
    }],
    slots: [
      { id: "till", kind: "ref<money.account>", label: "Paid from", required: true },
      { id: "spent", kind: "ref<money.account>", label: "Spent on", required: true },
    ],
    workflows: [{
      id: "pay", label: "Pay the claim", trigger: { record: "x.claims.claim", created: true },
      steps: [{ id: "expense", call: "expenses.record@1", onError: "stop",
        args: { accountId: "$slot.spent", paidFrom: "$slot.till", date, amount: "$record.amount", description: "Claim" } }],
      limits: { steps: 1, postings: 1, value: "1000.00" },
    }],
  };
  return JSON.stringify(signPackage(blockPackage(manifest), key));
}
