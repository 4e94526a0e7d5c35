// KRA's supplier invoices and the item mapping on a VAT-registered Kenyan book, in
// Chromium through the real engine, with the desktop's eTIMS commands answered by the
// harness's scripted fake: "Check KRA now" stores two pages of invoices and matches
// one to the expense already recorded, one is accepted as a bill and told to KRA once
// KRA can be reached, one is rejected, and an item sold is mapped to KRA's class and
// registered, its code kept in the books.
// Screenshots go to build/web-screenshots/etims-*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import { harnessForFile, pageOnSetUpBook, screenshots } from "./helpers.mjs";
import { entryPoster } from "./tax-seeds.mjs";

const shot = screenshots("etims");
const harness = await harnessForFile();
const etims = harness.host.etims;

const today = new Intl.DateTimeFormat("en-CA", { timeZone: "Africa/Nairobi" }).format(new Date());
const day = `${today.slice(0, 7)}-01`;
const line = (name, quantity, total) => ({ name, quantity, unitPrice: Math.round(total / quantity), total, taxType: "B" });

const RUBIS = {
  id: "P051234567X-00-RB-77",
  supplierName: "Rubis Energy Kenya",
  supplierPin: "P051234567X",
  invoiceNumber: "RB-77",
  date: day,
  total: 1_160_000,
  tax: 160_000,
  lines: [line("Diesel", 10, 1_160_000)],
};
const DUKA = {
  id: "P052222222B-00-DB-0042",
  supplierName: "Duka <b>Bora</b> Ltd",
  supplierPin: "P052222222B",
  invoiceNumber: "DB-0042",
  date: day,
  total: 23_200,
  tax: 3_200,
  lines: [line("Sugar 2kg", 2, 23_200)],
};
const STRANGER = {
  id: "P053333333C-00-X1",
  supplierName: "Faraway Traders",
  supplierPin: "P053333333C",
  invoiceNumber: "X1",
  date: day,
  total: 58_000,
  tax: 8_000,
  lines: [line("Cement", 1, 58_000)],
};

test("supplier invoices from KRA are checked, matched, accepted as a bill, rejected and told to KRA", async (t) => {
  const { page, businessId, call } = await pageOnSetUpBook(harness, "/");
  const served = (await harness.books.request(businessId, "etimsPurchases", [])).ok;
  if (!served) return t.skip("the books do not keep KRA's supplier invoices yet");
  await call("setBusinessProfile", [{ taxId: "P000111222Q", vatRegistered: true }]);
  await call("setModuleEnabled", ["purchases", true]);
  const post = await entryPoster(call);
  const diesel = await post(day, "Diesel for the van", [["6300", 1_000_000], ["1300", 160_000], ["1000", -1_160_000]]);
  await call("patchPurchaseEvidence", [diesel.id, { supplierName: "Rubis Energy", supplierTaxId: "P051234567X" }]);

  etims.script({
    pages: [
      { items: [RUBIS, DUKA], nextCursor: "20260520000001", lastUpdated: new Date().toISOString(), since: "20260520000000" },
      { items: [STRANGER] },
    ],
  });

  await page.setViewportSize({ width: 1280, height: 1000 });
  await page.goto("/tax?view=shield");
  const section = page.getByRole("region", { name: "Supplier invoices from KRA" });
  await section.waitFor({ timeout: 20_000 });
  await section.getByRole("button", { name: "Check KRA now" }).click();
  await section.getByText("updated just now · 1 of 3 match an expense you recorded").waitFor({ timeout: 20_000 });
  assert.equal(await call("getMeta", ["etims.purchases.since"]), "20260520000000");
  const cursors = harness.host.calls.filter((each) => each.command === "etims_purchases").map((each) => each.args.cursor ?? null);
  assert.ok(cursors.includes("20260520000001"), "the second page is read from the first page's cursor");

  const stored = await call("etimsPurchases");
  assert.equal(stored.find((row) => row.id === RUBIS.id).matchedEntryId, diesel.id, "KRA's diesel invoice matches the diesel expense");
  const rubisRow = section.locator("[data-slot=kra-purchase]").filter({ hasText: "Rubis Energy Kenya" });
  await rubisRow.getByText("Matches an expense").waitFor();
  await rubisRow.getByRole("button", { name: "Not this one" }).waitFor();
  // A supplier name from KRA is shown as text, never as markup.
  const dukaRow = section.locator("[data-slot=kra-purchase]").filter({ hasText: "Duka <b>Bora</b> Ltd" });
  await dukaRow.getByText("No matching expense").waitFor();
  await shot(page, "purchases-1280");

  // KRA can't be reached when the acceptance is told: the books keep the answer.
  etims.failNext("etims_accept_purchase", { code: "KRA_UNAVAILABLE", message: "KRA's eTIMS isn't answering." });
  await dukaRow.getByRole("button", { name: "Accept" }).click();
  const dialog = page.getByRole("dialog", { name: "Accept Duka <b>Bora</b> Ltd's invoice" });
  await dialog.getByText("Records this purchase and tells KRA you accept it.").waitFor();
  await dialog.getByText("Sugar 2kg × 2").waitFor({ timeout: 20_000 });
  await dialog.getByRole("button", { name: "Accept" }).click();
  await dialog.getByText("Choose an item, or Not stock").waitFor();
  await dialog.getByRole("combobox", { name: "Your item for Sugar 2kg" }).click();
  await page.getByRole("option", { name: "Not stock" }).click();
  await dialog.getByText(/^KSh\s?0(\.00)? to stock · KSh\s?200(\.00)? other · KSh\s?32(\.00)? VAT$/).waitFor();
  await dialog.getByRole("combobox", { name: "Paid from" }).click();
  await page.getByRole("option", { name: "Not paid yet (supplier)" }).click();
  await dialog.getByRole("combobox", { name: "Category for what isn't stock" }).waitFor();
  await shot(page, "accept-1280");
  await dialog.getByRole("button", { name: "Accept" }).click();

  const saved = page.getByText(/^Saved as bill BILL-\d{4}, to pay from Bills$/);
  await saved.waitFor({ timeout: 20_000 });
  const bills = (await call("listBills")).filter((bill) => bill.etimsPurchaseId === DUKA.id);
  assert.equal(bills.length, 1, "the accepted invoice is one bill");
  assert.equal(await saved.innerText(), `Saved as bill ${bills[0].number}, to pay from Bills`);
  await page.getByText("Saved. KRA hasn't heard yet: use Tell KRA when you're online.").waitFor({ timeout: 20_000 });
  await dukaRow.getByText("KRA not told yet").waitFor();

  await dukaRow.getByRole("button", { name: "Tell KRA" }).click();
  await page.getByText("Accepted. KRA has your answer.").waitFor({ timeout: 20_000 });
  await dukaRow.getByText("Accepted", { exact: true }).waitFor();
  const told = etims.accepted.get(DUKA.id).input;
  assert.equal(told.accept, true);
  assert.equal(told.date, day);
  assert.deepEqual(told.purchase.lines, DUKA.lines);
  assert.equal((await call("etimsPurchases")).find((row) => row.id === DUKA.id).kraState, "sent");

  const strangerRow = section.locator("[data-slot=kra-purchase]").filter({ hasText: "Faraway Traders" });
  await strangerRow.getByRole("button", { name: "Not mine" }).click();
  await page.getByText("Rejected. KRA has your answer.").waitFor({ timeout: 20_000 });
  await strangerRow.getByText("Rejected", { exact: true }).waitFor();
  assert.equal(etims.accepted.get(STRANGER.id).input.accept, false);

  // Unlinked by the user, the diesel invoice stays unmatched through the next check.
  await rubisRow.getByRole("button", { name: "Not this one" }).click();
  await rubisRow.getByText("No matching expense").waitFor({ timeout: 20_000 });
  const asked = page.waitForRequest((request) => request.url().endsWith("/ipc/etims_purchases"));
  await section.getByRole("button", { name: "Check KRA now" }).click();
  await asked;
  // The button reads "Check KRA now" again once the fetch and the matching are done.
  await section.getByRole("button", { name: "Check KRA now" }).waitFor({ timeout: 20_000 });
  await section.getByText(/· 1 of 3 match an expense you recorded$/).waitFor({ timeout: 20_000 });
  const unlinked = (await call("etimsPurchases")).find((row) => row.id === RUBIS.id);
  assert.deepEqual([unlinked.matchedEntryId, unlinked.matchedBy], [null, "user"]);
  await rubisRow.getByText("No matching expense").waitFor();

  await shot(page, "answered-1280");
  await page.setViewportSize({ width: 390, height: 900 });
  await section.scrollIntoViewIfNeeded();
  await shot(page, "purchases-390");
  assert.deepEqual(page.problems, []);
});

test("a line of KRA's invoice answered as a new item opens the stock item form, and the item it saves takes the line", async (t) => {
  const { page, businessId, call } = await pageOnSetUpBook(harness, "/");
  if (!(await harness.books.request(businessId, "etimsPurchases", [])).ok) return t.skip("the books do not keep KRA's supplier invoices yet");
  await call("setBusinessProfile", [{ taxId: "P000111222Q", vatRegistered: true }]);
  await call("setModuleEnabled", ["purchases", true]);
  await call("setModuleEnabled", ["stock", true]);
  etims.script({ pages: [{ items: [STRANGER], lastUpdated: new Date().toISOString(), since: "20260520000000" }] });

  await page.setViewportSize({ width: 1280, height: 1000 });
  await page.goto("/tax?view=shield");
  const section = page.getByRole("region", { name: "Supplier invoices from KRA" });
  await section.getByRole("button", { name: "Check KRA now" }).click({ timeout: 20_000 });
  const row = section.locator("[data-slot=kra-purchase]").filter({ hasText: "Faraway Traders" });
  await row.getByRole("button", { name: "Accept" }).click({ timeout: 20_000 });
  const dialog = page.getByRole("dialog", { name: "Accept Faraway Traders's invoice" });
  await dialog.getByRole("combobox", { name: "Your item for Cement" }).click({ timeout: 20_000 });
  await page.getByRole("option", { name: "New item: Cement" }).click();

  const form = page.getByRole("dialog", { name: "Add a stock item" });
  assert.equal(await form.getByRole("textbox", { name: "Name" }).inputValue(), "Cement", "named after KRA's line");
  await shot(page, "new-item-form");
  await form.getByRole("button", { name: "Save" }).click();
  await page.getByText("Cement saved").waitFor();
  await form.waitFor({ state: "detached" });
  const cement = (await call("stockItems")).find((item) => item.name === "Cement");
  assert.ok(cement, "the item is in the books");
  await dialog.getByRole("combobox", { name: "Your item for Cement" }).filter({ hasText: "Cement" }).waitFor();
  await dialog.getByText(/^KSh\s?500(\.00)? to stock · KSh\s?0(\.00)? other · KSh\s?80(\.00)? VAT$/).waitFor();
  await shot(page, "new-item-chosen");
  await dialog.getByRole("button", { name: "Accept" }).click();
  await dialog.waitFor({ state: "detached", timeout: 20_000 });
  assert.equal((await call("stockItems")).find((item) => item.id === cement.id).quantity, 1, "the cement KRA invoiced is in stock");
  assert.deepEqual(page.problems, []);
});

test("a check KRA does not answer says so and keeps the list; a check with none says KRA has none yet", async (t) => {
  const { page, businessId, call } = await pageOnSetUpBook(harness, "/");
  const served = (await harness.books.request(businessId, "etimsPurchases", [])).ok;
  if (!served) return t.skip("the books do not keep KRA's supplier invoices yet");
  await call("setBusinessProfile", [{ taxId: "P000111222Q", vatRegistered: true }]);
  etims.script({ pages: [{ items: [] }] });
  const unanswered = { code: "KRA_UNAVAILABLE", message: "KRA's eTIMS isn't answering." };

  // Opening the section checks KRA by itself, quietly: unanswered, it stays unchecked.
  etims.failNext("etims_purchases", unanswered);
  const quietCheck = page.waitForResponse((response) => response.url().endsWith("/ipc/etims_purchases"));
  await page.setViewportSize({ width: 1280, height: 1000 });
  await page.goto("/tax?view=shield");
  const section = page.getByRole("region", { name: "Supplier invoices from KRA" });
  await quietCheck;
  await section.getByText("Not checked yet.").waitFor({ timeout: 20_000 });

  etims.failNext("etims_purchases", unanswered);
  await section.getByRole("button", { name: "Check KRA now" }).click();
  await page.getByText("KRA's eTIMS isn't answering.").waitFor({ timeout: 20_000 });
  await section.getByRole("button", { name: "Check KRA now" }).waitFor({ timeout: 20_000 });
  await section.getByText("Not checked yet.").waitFor();
  assert.equal(await call("getMeta", ["etims.purchases.updated"]), null, "a check KRA did not answer is not a check");
  await shot(page, "purchases-unanswered-1280");

  await section.getByRole("button", { name: "Check KRA now" }).click();
  await section.getByText("KRA has no supplier invoices for your PIN yet.").waitFor({ timeout: 20_000 });
  await section.getByText("updated just now").waitFor();
  assert.deepEqual(await call("etimsPurchases"), []);
  await shot(page, "purchases-none-1280");
  assert.deepEqual(page.problems, []);
});

test("an item sold is mapped to KRA's class and registered, its code kept in the books", async (t) => {
  const { page, businessId, call } = await pageOnSetUpBook(harness, "/");
  const served = (await harness.books.request(businessId, "etimsItems", [])).ok;
  if (!served) return t.skip("the books do not keep the item catalogue yet");
  await call("setBusinessProfile", [{ taxId: "P000111222Q", vatRegistered: true }]);
  etims.script({ itemCode: "KE2NTKG0000001", device: { tin: "P000111222Q" } });
  const invoice = await call("createInvoice", [
    {
      customerName: "Wanjiru Kamau",
      issueDate: day,
      dueDate: day,
      lines: [
        { description: "Sugar 2kg", quantity: 1, unitPrice: 23_200, taxRateBps: 1600 },
        { description: "Exercise books", quantity: 10, unitPrice: 5_000, taxRateBps: 0, taxClass: "zero_rated" },
      ],
    },
  ]);
  assert.ok(invoice?.id, "the invoice is made");

  await page.setViewportSize({ width: 1280, height: 1000 });
  await page.goto("/settings/etims");
  const card = page.locator("[data-slot=etims-items]");
  await card.getByText("What you sell").waitFor({ timeout: 20_000 });
  const item = card.locator("[data-slot=etims-item]").filter({ hasText: "Sugar 2kg" });
  await item.getByText("Suggested").waitFor();
  await item.getByText("Not chosen yet · VAT 16%").waitFor();
  // A zero-rated line is proposed as it was sold, not at the standard rate.
  await card.locator("[data-slot=etims-item]").filter({ hasText: "Exercise books" }).getByText("Not chosen yet · Zero-rated (0%)").waitFor();
  await shot(page, "items-1280");

  await item.getByRole("button", { name: "Change Sugar 2kg" }).click();
  const dialog = page.getByRole("dialog", { name: "Sugar 2kg on eTIMS" });
  await dialog.getByRole("button", { name: "Save" }).click();
  await dialog.getByText("Choose what this is on eTIMS.").waitFor();
  await dialog.getByRole("combobox", { name: "Kind of item" }).click();
  await page.getByRole("option", { name: /^Food and groceries/ }).click();
  await dialog.getByRole("searchbox", { name: "KRA category" }).fill("sugar");
  await dialog.getByRole("radio", { name: /Sugar and sugar products/ }).check();
  await shot(page, "item-dialog-1280");
  await dialog.getByRole("button", { name: "Save" }).click();
  await dialog.waitFor({ state: "hidden", timeout: 20_000 });

  await item.getByText("Sugar and sugar products · VAT 16%").waitFor({ timeout: 20_000 });
  await item.getByText("KE2NTKG0000001").waitFor();
  const [kept] = await call("etimsItems");
  assert.equal(kept.key, "sugar 2kg");
  assert.equal(kept.itemClassCode, "50161800");
  assert.equal(kept.itemCode, "KE2NTKG0000001");
  assert.equal(kept.categoryId, "food");
  assert.deepEqual(etims.registered.at(-1).input, { name: "Sugar 2kg", itemClassCode: "50161800", packagingUnit: "NT", quantityUnit: "KG", taxType: "B", kind: "goods", unitPrice: 0 });

  await page.setViewportSize({ width: 390, height: 900 });
  await shot(page, "items-390");
  assert.deepEqual(page.problems, []);
});
