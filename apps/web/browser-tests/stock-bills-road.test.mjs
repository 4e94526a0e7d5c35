// Stock bought on credit, in Chromium through the real engine, on a VAT-registered
// Kenyan book: "Stock in" owed to a supplier with the cost typed before VAT becomes a
// bill that Bills lists, a payment run offers and a payment settles, the stock valued at
// the typed cost and the VAT claimed; then a bill with an item line raises the item's
// stock, and an order of the item brings its goods in when they are received.
// Screenshots go to build/web-screenshots/stock-bills-*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import { harnessForFile, pageOnSetUpBook, screenshots, waitUntil } from "./helpers.mjs";
import { approveSendAndReceive, pickSupplier, purchasesOn, toasted } from "./purchases-seeds.mjs";

const shot = screenshots("stock-bills");

// 09:00 in Nairobi on 16 March 2026: the book's today is 2026-03-16.
const harness = await harnessForFile({ clock: "2026-03-16T06:00:00Z" });

const SUPPLIER = "Mchele Wholesalers";

async function prepare(call) {
  await purchasesOn(call);
  await call("setBusinessProfile", [{ vatRegistered: true, taxId: "P051234567X" }]);
  await call("saveStockItem", [{ name: "Rice 5kg", openingQuantity: 0, cost: 60_000, date: "2026-03-16" }]);
  await call("upsertContact", [{ name: SUPPLIER, kind: "supplier" }]);
}

test("stock in on credit is a bill that is paid; a bill's item line brings stock in", async () => {
  const { page, call } = await pageOnSetUpBook(harness, "/stock/", { viewport: { width: 1280, height: 900 }, prepare });
  await page.getByRole("heading", { level: 1, name: "Stock" }).waitFor({ timeout: 20_000 });
  const rice = async () => (await call("stockItems", [{ search: "Rice" }]))[0];

  await page.getByRole("button", { name: "Stock in" }).click();
  const dialog = page.getByRole("dialog");
  await dialog.getByRole("heading", { name: "Stock in: Rice 5kg" }).waitFor();
  await dialog.getByLabel("How many", { exact: true }).fill("100");
  // The cost's label says which figure it is, and follows the switch.
  await dialog.getByLabel("What you paid for each, before VAT", { exact: true }).fill("650");
  await dialog.getByRole("combobox", { name: "Supplier" }).click();
  await page.getByRole("option", { name: SUPPLIER }).click();
  const included = dialog.getByRole("switch", { name: "Cost includes VAT" });
  assert.equal(await included.getAttribute("aria-checked"), "true", "a supplier turns the switch on");
  await dialog.getByLabel("What you paid for each, with VAT", { exact: true }).waitFor();
  await dialog.getByText("KSh 8,965.52 goes to Input VAT at 16%; stock is valued without it.").waitFor();
  await included.click();
  await dialog.getByLabel("What you paid for each, before VAT", { exact: true }).waitFor();
  await dialog.getByText("KSh 10,400 of VAT at 16% is added and goes to Input VAT; stock is valued at this cost.").waitFor();
  assert.match(await dialog.getByRole("combobox", { name: "Paid from" }).innerText(), /Not paid yet/);
  await shot(page, "stock-in");
  await dialog.getByRole("button", { name: "Save" }).click();
  await dialog.waitFor({ state: "hidden", timeout: 10_000 });
  await waitUntil(async () => (await rice()).quantity === 100);
  assert.equal((await rice()).cost, 65_000, "stock is valued at the cost typed before VAT");
  const [bill] = await call("listBills");
  assert.deepEqual([bill.status, bill.subtotal, bill.tax, bill.total], ["open", 6_500_000, 1_040_000, 7_540_000]);
  assert.equal(bill.input.lines[0].itemId, (await rice()).id);

  // Bills lists it, a payment run offers it, and a payment settles it.
  await page.goto("/bills");
  await page.getByRole("heading", { level: 1, name: "Bills" }).waitFor();
  const row = page.getByRole("row", { name: new RegExp(bill.number) });
  await row.waitFor();
  assert.match((await row.innerText()).replace(/\s+/g, " "), new RegExp(`${SUPPLIER}.*KSh ?75,400`));
  await shot(page, "bills");
  await page.goto("/bills/runs/new?dueBy=2026-12-31");
  await page.getByRole("table", { name: "Bills due" }).getByText(bill.number).waitFor();
  await page.goto(`/bills/pay?contactId=${bill.input.contactId}&bill=${bill.id}`);
  await page.getByRole("table", { name: "Bills to pay" }).getByText(bill.number).waitFor({ timeout: 20_000 });
  await page.getByRole("button", { name: "Record payment" }).click();
  await toasted(page, "Payment recorded");
  assert.equal((await call("getBill", [bill.id])).status, "paid");

  // A bill whose line is the item: named and priced from the item, its goods counted in.
  await page.goto("/bills/new");
  await page.getByRole("heading", { level: 1, name: "New bill" }).waitFor();
  await pickSupplier(page, SUPPLIER);
  const line = page.getByRole("listitem", { name: "Line 1" });
  const picker = line.getByRole("combobox", { name: "Account or item" });
  await picker.click();
  await picker.fill("Rice");
  await page.getByRole("option", { name: /Rice 5kg/ }).click();
  assert.equal(await line.getByLabel("Description").inputValue(), "Rice 5kg");
  await line.getByLabel("Quantity").fill("4");
  await shot(page, "item-bill");
  await page.getByRole("button", { name: "Issue bill" }).click();
  await toasted(page, "Bill issued");
  await waitUntil(async () => (await rice()).quantity === 104);

  // An order of the item: its receipt brings the goods in before any bill.
  await page.goto("/bills/orders/new");
  await page.getByRole("heading", { level: 1, name: "New purchase order" }).waitFor();
  await pickSupplier(page, SUPPLIER);
  const ordered = page.getByRole("listitem", { name: "Line 1" });
  const item = ordered.getByRole("combobox", { name: "Account or item" });
  await item.click();
  await item.fill("Rice");
  await page.getByRole("option", { name: /Rice 5kg/ }).click();
  await ordered.getByLabel("Quantity").fill("6");
  const receive = await approveSendAndReceive(page);
  await receive.getByLabel(/Rice 5kg/).fill("6");
  await receive.getByRole("button", { name: "Receive", exact: true }).click();
  await toasted(page, "Goods received");
  await waitUntil(async () => (await rice()).quantity === 110);
  assert.deepEqual(page.problems, []);
});
