// Bad input on the bill screens, through the real engine: one bill paid from two windows
// (the second gets the engine's refusal and no second payment is made), a supplier the
// book does not know, a bill dated in a locked month and a negative quantity — each
// refused in the engine's own words with nothing half-saved and nothing typed lost; then
// an order matching tolerance past 100% and a purchase lines file the engine refuses.
// Screenshots go to build/web-screenshots/bills-bad-*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import { harnessForFile, pageOnSetUpBook, screenshots, waitUntil } from "./helpers.mjs";
import { choose, pickAccount, purchasesOn, toasted } from "./purchases-seeds.mjs";
import { pickDate } from "./sales-helpers.mjs";

const shot = screenshots("bills-bad");

// 09:00 in Nairobi on 16 March 2026.
const harness = await harnessForFile({ clock: "2026-03-16T06:00:00Z" });

/** A second window on the same book as `page`. */
async function secondWindow(page, pathname) {
  const id = await page.evaluate(() => JSON.parse(localStorage.getItem("tavoro.businesses"))[0].id);
  return harness.openPage(pathname, { business: id });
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
  await pickDate(page, page, "Bill date", "2026-02-10");
  await pickDate(page, page, "Due date", "2026-02-10");
  await page.getByRole("button", { name: "Issue bill" }).click();
  await page.locator("[data-slot=engine-refusal]").getByText(/Your books are closed up to 28 Feb 2026/).waitFor();
  assert.deepEqual((await call("listBills")).map((each) => each.status).sort(), ["draft", "paid"], "kept as a draft, not posted");
  await shot(page, "locked-month");
  await pickDate(page, page, "Bill date", "2026-03-10");
  await pickDate(page, page, "Due date", "2026-03-20");
  await page.getByRole("button", { name: "Issue bill" }).click();
  await toasted(page, "Bill issued");
  assert.deepEqual((await call("listBills")).map((each) => each.status).sort(), ["open", "paid"], "the same bill issued, no second one");

  // Order matching: a price tolerance past 100% is refused in the engine's words beside
  // the field that was changed, and nothing is stored; a good pair is kept.
  await page.goto("/bills?tab=orders");
  await page.getByRole("button", { name: "Order matching" }).click();
  const matching = page.getByRole("dialog", { name: "Order matching" });
  const quantity = matching.getByRole("textbox", { name: "Quantity tolerance" });
  const price = matching.getByRole("textbox", { name: "Price tolerance" });
  await price.waitFor();
  // A zero waits as the placeholder, to be typed over.
  assert.deepEqual([await quantity.getAttribute("placeholder"), await quantity.inputValue(), await price.inputValue()], ["0", "", "1"], "the engine's defaults");
  await price.fill("100.01");
  await matching.getByRole("button", { name: "Save" }).click();
  await matching.getByText("Use a non-negative quantity tolerance and a price tolerance up to 100%").waitFor();
  assert.equal(await price.getAttribute("aria-invalid"), "true", "the sentence stands by the price");
  assert.equal(await quantity.getAttribute("aria-invalid"), null);
  assert.deepEqual(await call("purchaseMatchSettings"), { quantityTolerance: 0, priceToleranceBps: 100 }, "nothing stored");
  await shot(page, "matching-refused");
  await quantity.fill("two");
  await matching.getByText("Enter a number, such as 0 or 2.5").waitFor();
  await quantity.fill("1.5");
  await price.fill("2.5");
  await matching.getByRole("button", { name: "Save" }).click();
  await toasted(page, "Order matching saved");
  await matching.waitFor({ state: "detached" });
  assert.deepEqual(await call("purchaseMatchSettings"), { quantityTolerance: 1.5, priceToleranceBps: 250 });

  // Purchase lines from a CSV: a file the engine refuses saves nothing and stays in the
  // dialog; the corrected file makes its draft bill, the supplier found by name.
  await page.goto("/bills?tab=draft");
  await page.getByRole("button", { name: "Import" }).click();
  const importing = page.getByRole("dialog", { name: "Import bills" });
  harness.host.files.nextChoice = { name: "layout.csv" };
  await importing.getByRole("button", { name: "Download the blank layout" }).click();
  await waitUntil(() => harness.host.files.written.has("layout.csv"));
  const [headings] = (await call("exportPurchaseLines", [false])).split("\r\n");
  assert.equal(Buffer.from(harness.host.files.written.get("layout.csv")).toString("utf8").replace(/^\uFEFF/, ""), `${headings}\r\n`);
  assert.equal(headings.split(",").length, 21);
  const row = (description, includesVat) => ["IMP-1", "usafi cleaners", "U-77", "2026-03-12", "2026-03-31", "6990", "", description, "2", "150000", "", "exempt", "0", includesVat, "", "", "", "", "", "", ""].join(",");
  const send = async (button, lines) => {
    const picked = page.waitForEvent("filechooser");
    await importing.getByRole("button", { name: button }).click();
    await (await picked).setFiles({ name: "bills.csv", mimeType: "text/csv", buffer: Buffer.from([headings, ...lines, ""].join("\r\n")) });
    await importing.getByText("2 rows for 1 draft bill.").waitFor();
    await importing.getByRole("button", { name: "Import", exact: true }).click();
  };
  const before = (await call("listBills")).length;
  await send("Choose a CSV file", [row("Windows", "false"), row("Carpets", "yes")]);
  await importing.locator("[data-slot=import-refusal]").getByText("PriceIncludesVat must be true or false").waitFor();
  assert.equal((await call("listBills")).length, before, "no bill was made");
  await shot(page, "import-refused");
  await send("Choose another file", [row("Windows", "false"), row("Carpets", "false")]);
  await toasted(page, "1 draft bill imported");
  await importing.waitFor({ state: "detached" });
  const imported = (await call("listBills")).filter((each) => each.input.supplierNumber === "U-77");
  assert.deepEqual(
    imported.map((each) => [each.status, each.input.contactId, each.input.lines.map((line) => line.description)]),
    [["draft", supplier.id, ["Windows", "Carpets"]]],
  );

  // The same layout on the orders tab makes a draft order, and the orders' export is the
  // engine's own file of their lines.
  await page.getByRole("tab", { name: "Purchase orders" }).click();
  await page.getByRole("button", { name: "Import" }).click();
  const ordering = page.getByRole("dialog", { name: "Import purchase orders" });
  const chosen = page.waitForEvent("filechooser");
  await ordering.getByRole("button", { name: "Choose a CSV file" }).click();
  await (await chosen).setFiles({ name: "orders.csv", mimeType: "text/csv", buffer: Buffer.from([headings, row("Windows", "false").replace(",U-77,", ",,"), ""].join("\r\n")) });
  await ordering.getByText("1 row for 1 draft purchase order.").waitFor();
  await ordering.getByRole("button", { name: "Import", exact: true }).click();
  await toasted(page, "1 draft purchase order imported");
  await page.locator("[data-slot=bills-count]").getByText("1 order", { exact: true }).waitFor();
  const [order] = await call("listPurchaseOrders");
  assert.deepEqual([order.status, order.input.contactId, order.input.date], ["draft", supplier.id, "2026-03-12"]);
  harness.host.files.nextChoice = { name: "orders-out.csv" };
  await page.getByRole("button", { name: "Export" }).click();
  await page.getByRole("dialog", { name: /^Export purchase orders/ }).getByRole("button", { name: "Download" }).click();
  await waitUntil(() => harness.host.files.written.has("orders-out.csv"));
  assert.equal(Buffer.from(harness.host.files.written.get("orders-out.csv")).toString("utf8"), `\uFEFF${await call("exportPurchaseLines", [true])}`);
  assert.deepEqual(page.problems ?? [], []);
});

test("a new bill: its VAT and total before it is issued, only what is bought on offer, and leaving it asks first", async () => {
  const { page, call } = await pageOnSetUpBook(harness, "/bills");
  await page.setViewportSize({ width: 1280, height: 900 });
  await purchasesOn(call);
  const supplier = await call("upsertContact", [{ name: "Unga Distributors", kind: "supplier" }]);
  await page.goto(`/bills/new?contactId=${supplier.id}`);
  await page.getByRole("heading", { level: 1, name: "New bill" }).waitFor({ timeout: 20_000 });
  const line = page.getByRole("listitem", { name: "Line 1" });

  // The money that pays a bill, what customers owe and the VAT it claims are nothing bought.
  const picker = line.getByRole("combobox", { name: "Account" });
  await picker.click();
  await page.getByRole("option").first().waitFor();
  const offered = await page.getByRole("option").allInnerTexts();
  // Cash on hand, M-PESA, the bank account, what customers owe and the two VAT assets, by their codes.
  for (const never of ["1000", "1010", "1020", "1100", "1300", "1310"]) {
    assert.ok(!offered.some((option) => new RegExp(`\\b${never}\\b`).test(option)), `account ${never} is not offered as something bought`);
  }
  assert.ok(offered.some((option) => /\b6000\b/.test(option)), "a cost is offered");
  assert.ok(offered.some((option) => /\b1200\b/.test(option)), "stock is offered");
  await shot(page, "new-bill-accounts");
  await page.keyboard.press("Escape");

  await pickAccount(page, line, "6000", /6000/);
  await line.getByLabel("Description").fill("Shop rent");
  await line.getByLabel("Unit price").fill("34,000");
  const totals = page.locator("[data-slot=bill-totals]");
  await totals.getByText("KSh 39,440.00").waitFor();
  assert.match(await totals.innerText(), /Before VAT\s+KSh 34,000\.00\s+VAT\s+KSh 5,440\.00\s+Total\s+KSh 39,440\.00/);
  await shot(page, "new-bill-totals");

  // Leaving through the navigation asks; staying keeps every field as typed.
  await page.getByRole("link", { name: "Invoices" }).first().click();
  const asked = page.getByRole("dialog", { name: "Leave without saving?" });
  await asked.waitFor();
  await shot(page, "new-bill-leave");
  await asked.getByRole("button", { name: "Stay" }).click();
  await asked.waitFor({ state: "detached" });
  assert.equal(await line.getByLabel("Description").inputValue(), "Shop rent");
  assert.equal(new URL(page.url()).pathname, "/bills/new");
  await page.getByRole("link", { name: "Invoices" }).first().click();
  await page.getByRole("dialog", { name: "Leave without saving?" }).getByRole("button", { name: "Leave" }).click();
  await page.waitForURL(/\/invoices/);
  assert.equal((await call("listBills")).length, 0, "nothing was saved");
  assert.deepEqual(page.problems, []);
});
