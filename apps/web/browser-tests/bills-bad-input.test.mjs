// Bad input on the bill screens, through the real engine: one bill paid from two windows
// (the second gets the engine's refusal and no second payment is made), a supplier the
// book does not know, a bill dated in a locked month and a negative quantity — each
// refused in the engine's own words with nothing half-saved and nothing typed lost.
// Screenshots go to build/web-screenshots/bills-bad-*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import { harnessForFile, pageOnSetUpBook, screenshots } from "./helpers.mjs";
import { choose, pickAccount, purchasesOn, toasted } from "./purchases-seeds.mjs";

const shot = screenshots("bills-bad");

// 09:00 in Nairobi on 16 March 2026.
const harness = await harnessForFile({ clock: "2026-03-16T06:00:00Z" });

/** A second window on the same book as `page`. */
async function secondWindow(page, pathname) {
  const storage = await page.evaluate(() => ({ list: localStorage.getItem("tavoro.businesses"), last: localStorage.getItem("tavoro.business.last"), id: JSON.parse(localStorage.getItem("tavoro.businesses"))[0].id }));
  const other = await harness.openPage("/");
  await other.evaluate(({ list, id }) => {
    localStorage.setItem("tavoro.businesses", list);
    localStorage.setItem("tavoro.business.last", id);
    sessionStorage.setItem("tavoro.business", id);
  }, storage);
  await other.goto(pathname);
  return other;
}

async function fillLine(page, { quantity = "1", price }) {
  const line = page.getByRole("listitem", { name: "Line 1" });
  await pickAccount(page, line, "6990", /6990/);
  await line.getByLabel("Description").fill("Cleaning");
  await line.getByLabel("Quantity").fill(quantity);
  await line.getByLabel("Unit price").fill(price);
  await choose(line, page, "Tax", "Exempt");
  return line;
}

test("bills: paid twice from two windows, an unknown supplier, a locked month and a negative quantity", async () => {
  const { page, call } = await pageOnSetUpBook(harness, "/bills");
  await page.setViewportSize({ width: 1280, height: 900 });
  await purchasesOn(call);
  const accounts = await call("listAccounts");
  const supplier = await call("upsertContact", [{ name: "Usafi Cleaners", kind: "supplier" }]);
  const bill = await call("createBill", [
    { contactId: supplier.id, issueDate: "2026-03-02", lines: [{ accountId: accounts.find((each) => each.code === "6990").id, description: "March cleaning", quantity: 1, unitPrice: 800_000, taxClass: "exempt", taxRateBps: 0 }] },
  ]);
  await call("issueBill", [bill.id]);

  // Both windows are ready to pay the same bill; the second one's payment is refused.
  const pay = `/bills/pay?contactId=${supplier.id}&bill=${bill.id}`;
  await page.goto(pay);
  const other = await secondWindow(page, pay);
  await other.setViewportSize({ width: 1280, height: 900 });
  for (const each of [page, other]) await each.getByRole("table", { name: "Bills to pay" }).getByText(bill.number).waitFor({ timeout: 20_000 });
  await page.getByRole("button", { name: "Record payment" }).click();
  await toasted(page, "Payment recorded");
  await other.getByRole("button", { name: "Record payment" }).click();
  const refusal = other.locator("[data-slot=engine-refusal]");
  await refusal.waitFor();
  assert.equal((await refusal.innerText()).trim(), "Choose an open bill for this supplier.");
  assert.equal(await other.getByLabel("Reference").isEditable(), true, "the form stays as it was");
  await shot(other, "paid-twice");
  const payments = await call("listSupplierPayments", [supplier.id]);
  assert.equal(payments.length, 1, "one payment, not two");
  assert.equal((await call("getBill", [bill.id])).status, "paid");
  await other.close();

  // A supplier the book does not know: the engine's sentence, no bill made.
  await page.goto("/bills/new?contactId=no-such-supplier");
  await page.getByRole("heading", { level: 1, name: "New bill" }).waitFor();
  await fillLine(page, { price: "1,500" });
  await page.getByRole("button", { name: "Issue bill" }).click();
  await page.locator("[data-slot=engine-refusal]").getByText("Contact not found").waitFor();
  assert.equal((await call("listBills")).length, 1, "no bill was made");
  await shot(page, "unknown-supplier");

  // A negative quantity: refused by the engine, the line kept as typed.
  await page.goto(`/bills/new?contactId=${supplier.id}`);
  await page.getByRole("heading", { level: 1, name: "New bill" }).waitFor();
  const line = await fillLine(page, { quantity: "-2", price: "1,500" });
  await page.getByRole("button", { name: "Issue bill" }).click();
  const negative = page.locator("[data-slot=engine-refusal]");
  await negative.waitFor();
  const said = (await negative.innerText()).trim();
  assert.ok(said.length > 0 && !/couldn't use those details/.test(said), `the engine's own sentence: ${said}`);
  assert.equal(await line.getByLabel("Quantity").inputValue(), "-2");
  assert.equal((await call("listBills")).length, 1, "no bill was made");
  await shot(page, "negative-quantity");

  // A date in a locked month: the post is refused; moved to an open day, the same bill issues.
  await call("setLockDate", ["2026-02-28", "February done"]);
  await line.getByLabel("Quantity").fill("2");
  await page.getByLabel("Bill date").fill("2026-02-10");
  await page.getByLabel("Due date").fill("2026-02-10");
  await page.getByRole("button", { name: "Issue bill" }).click();
  await page.locator("[data-slot=engine-refusal]").getByText(/Your books are closed up to 28 Feb 2026/).waitFor();
  assert.deepEqual((await call("listBills")).map((each) => each.status).sort(), ["draft", "paid"], "kept as a draft, not posted");
  await shot(page, "locked-month");
  await page.getByLabel("Bill date").fill("2026-03-10");
  await page.getByLabel("Due date").fill("2026-03-20");
  await page.getByRole("button", { name: "Issue bill" }).click();
  await toasted(page, "Bill issued");
  assert.deepEqual((await call("listBills")).map((each) => each.status).sort(), ["open", "paid"], "the same bill issued, no second one");
  assert.deepEqual(page.problems ?? [], []);
});
