// Seeding the tax tests share: entries posted by account code, a user signed in
// on the fake service whose KRA gateway the screens call, and bills paid with
// income tax withheld so certificates exist to file.
import assert from "node:assert/strict";

/** Posts a manual entry of `[code, amount]` lines on `date`; answers the posted entry. */
export async function entryPoster(call) {
  const accounts = await call("listAccounts");
  const id = (code) => accounts.find((account) => account.code === code).id;
  return (date, memo, lines) =>
    call("postEntry", [{ date, memo, source: "manual", lines: lines.map(([code, amount]) => ({ accountId: id(code), amount })) }]);
}

/** A fresh fake with `email` signed in on the desktop, so the KRA gateway answers. */
export async function signedInOnFake(harness, email, name) {
  const fake = harness.webService;
  await fake.reset();
  fake.addUser({ email, name });
  harness.host.auth.token = fake.signIn(email).token;
}

/** Two professional-fee bills, one from a supplier without a PIN, paid in March 2026 with 5% withheld. */
export async function paidWithholdingBills(call) {
  await call("setModuleEnabled", ["purchases", true]);
  await call("setModuleEnabled", ["withholding", true]);
  await call("saveWithholdingSettings", [{ vatAgent: true, incomeCodes: ["professional_resident"] }]);
  const accounts = await call("listAccounts");
  const account = (code) => accounts.find((each) => each.code === code).id;
  const paidBill = async (supplier, amount, date, requestKey) => {
    const contact = await call("upsertContact", [supplier]);
    const bill = await call("createBill", [
      {
        contactId: contact.id,
        issueDate: "2026-03-02",
        lines: [{ accountId: account("6990"), description: "Audit fee", quantity: 1, unitPrice: amount, taxClass: "exempt", taxRateBps: 0 }],
      },
    ]);
    await call("setBillWithholding", [{ billId: bill.id, elections: [{ code: "professional_resident" }] }]);
    await call("issueBill", [bill.id]);
    const withheld = amount / 20;
    const payment = await call("recordBillPayment", [
      { contactId: contact.id, date, moneyAccountId: account("1020"), amount: amount - withheld, allocations: [{ billId: bill.id, amount }], requestKey },
    ]);
    assert.equal(payment.withholdingAmount, withheld, "the payment withholds 5%");
  };
  await paidBill({ name: "Acme Ltd", kind: "supplier", taxId: "P051234567X" }, 1_000_000, "2026-03-05", "pay-acme");
  await paidBill({ name: "Bee <b>Farm</b>", kind: "supplier" }, 400_000, "2026-03-09", "pay-bee");
}
