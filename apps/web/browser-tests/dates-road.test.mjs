// Dates outside the books' span, through the real engine on a shop whose books start
// on 1 January 2026, picked in the set-up wizard: an invoice dated before the start is
// refused with a sentence at its date, nothing made, and one dated years ahead is
// asked about; a bill typed ten years ahead is asked about before it posts, and once
// kept it is voided on its own date, where its reversal nets it to nothing. Every date
// field is the kit's picker, showing its day as the lists do.
// Screenshots go to build/web-screenshots/dates-road-*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import { harnessForFile, next, screenshots } from "./helpers.mjs";
import { pickAccount, pickSupplier, purchasesOn, toasted } from "./purchases-seeds.mjs";
import { pickDate } from "./sales-helpers.mjs";

const shot = screenshots("dates-road");

// 09:00 in Nairobi on 16 March 2026.
const harness = await harnessForFile({ clock: "2026-03-16T06:00:00Z" });

/** A shop made through the set-up wizard with its books starting on the day picked in the wizard's date field. */
async function shopStartingOn(day, shown) {
  const page = await harness.openPage("/setup");
  await page.setViewportSize({ width: 1280, height: 900 });
  await page.getByRole("heading", { level: 1, name: "Set up your business" }).waitFor({ timeout: 20_000 });
  await page.getByLabel("Business name").fill("Mama Mboga Stores");
  await page.getByLabel("What does it do?").selectOption("shop");
  await page.getByRole("radio", { name: "Just me" }).check();
  await next(page, "What does your business use?");
  await next(page, "Your money");
  await page.getByRole("radio", { name: "Pick a date" }).check();
  await pickDate(page, page, "Start date", day);
  assert.equal((await page.getByRole("button", { name: "Start date" }).innerText()).trim(), shown);
  assert.equal(await page.locator("input[type=date]").count(), 0, "the kit's picker, not the browser's own");
  await shot(page, "wizard-start");
  await next(page, "Invoice and tax details");
  await page.getByRole("checkbox", { name: /I agree to the/ }).check();
  await page.getByRole("button", { name: "Create business" }).click();
  await page.waitForURL((url) => url.pathname === "/", { timeout: 20_000 });
  const businessId = await page.evaluate(() => globalThis.sessionStorage.getItem("tavoro.business"));
  return { page, call: async (method, args = []) => (await harness.books.request(businessId, method, args)).result };
}

test("an invoice dated before the books start is refused; a bill typed years ahead is asked about, kept and voided", async () => {
  const { page, call } = await shopStartingOn("2026-01-01", "1 Jan 2026");
  assert.equal((await call("company")).startDate, "2026-01-01");
  await purchasesOn(call);
  await call("upsertContact", [{ name: "Wanjiru Traders", kind: "customer" }]);
  await call("upsertContact", [{ name: "Usafi Cleaners", kind: "supplier" }]);

  // Before the books start: the sentence at the issue date, no invoice made.
  await page.goto("/invoices/new");
  await page.getByRole("heading", { level: 1, name: "New invoice" }).waitFor({ timeout: 20_000 });
  const form = page.getByRole("form", { name: "New invoice" });
  const customer = form.getByRole("combobox", { name: "Customer" });
  await customer.click();
  await customer.fill("Wanjiru");
  await page.getByRole("option", { name: "Wanjiru Traders" }).click();
  const sale = form.locator("[data-slot=sale-line]").first();
  await sale.getByLabel(/what was sold/).fill("Maize flour 2kg");
  await sale.getByLabel("Quantity").fill("2");
  await sale.getByLabel("Price", { exact: true }).fill("250");
  await pickDate(page, form, "Issue date", "2025-12-15");
  assert.equal((await form.getByRole("button", { name: "Issue date", exact: true }).innerText()).trim(), "15 Dec 2025");
  await form.getByRole("button", { name: "Issue invoice" }).click();
  const sentence = "Your books start on 1 Jan 2026. Use that date or a later one; what came before belongs in the opening balances.";
  const said = form.locator("[data-slot=field]").filter({ hasText: "Issue date" }).getByText(sentence);
  await said.waitFor();
  assert.deepEqual(await call("listInvoices", [{}]), [], "nothing was made");
  await shot(page, "invoice-before-start");
  // Years ahead the invoice is asked about; going back to change it sends nothing.
  await pickDate(page, form, "Issue date", "2035-03-16");
  await form.getByRole("button", { name: "Issue invoice" }).click();
  const asked = page.getByRole("dialog", { name: "Is this date right?" });
  await asked.getByText("This is dated 16 Mar 2035, more than a year from today. Check the year before it goes into your books.").waitFor();
  await asked.getByRole("button", { name: "Change the date" }).click();
  await asked.waitFor({ state: "detached" });
  assert.deepEqual(await call("listInvoices", [{}]), [], "still nothing made");

  // Ten years ahead: asked before it posts; kept, it issues.
  await page.goto("/bills/new");
  await page.getByRole("heading", { level: 1, name: "New bill" }).waitFor({ timeout: 20_000 });
  await pickSupplier(page, "Usafi Cleaners");
  const line = page.getByRole("listitem", { name: "Line 1" });
  await pickAccount(page, line, "6990", /6990/);
  await line.getByLabel("Description").fill("Cleaning");
  await line.getByLabel("Unit price").fill("800");
  await pickDate(page, page, "Bill date", "2036-03-16");
  await pickDate(page, page, "Due date", "2036-03-16");
  await page.getByRole("button", { name: "Issue bill" }).click();
  const question = page.getByRole("dialog", { name: "Is this date right?" });
  await question.getByText("This is dated 16 Mar 2036, more than a year from today. Check the year before it goes into your books.").waitFor();
  await shot(page, "bill-far-ahead");
  await question.getByRole("button", { name: "Keep this date" }).click();
  await toasted(page, "Bill issued");
  const [bill] = await call("listBills");
  assert.equal(bill.status, "open");
  assert.equal(bill.input.issueDate, "2036-03-16");

  // The void starts on the bill's own date, in the picker every form uses.
  await page.getByRole("heading", { level: 1, name: new RegExp(bill.number) }).waitFor({ timeout: 20_000 });
  await page.getByRole("button", { name: "Void", exact: true }).click();
  const voiding = page.getByRole("dialog", { name: `Void ${bill.number}` });
  assert.equal((await voiding.getByRole("button", { name: "Reversal date" }).innerText()).trim(), "16 Mar 2036");
  assert.equal(await voiding.getByText(/YYYY-MM-DD/).count(), 0);
  assert.equal(await page.locator("input[type=date]").count(), 0, "the evidence dates are the kit's picker too");
  await voiding.getByLabel("Reason").fill("Typed the wrong year");
  await shot(page, "bill-void");
  await voiding.getByRole("button", { name: "Void bill" }).click();
  await toasted(page, `${bill.number} voided`);
  assert.equal((await call("getBill", [bill.id])).status, "void");
  assert.deepEqual(page.problems, []);
});
