// Money in & out on a set-up Kenyan book, in Chromium through the real engine: the
// route's search cleaned on entry, the rows' categories (VAT set aside, transfers between
// the business's own accounts), pages of 100, cancelling a quick entry with its receipt
// or a statement line's entry and recording it again, and the owner's road: record money in and out, filter by
// account and period, change a category and undo, cancel and undo, attach a receipt
// and open it. Screenshots go to build/web-screenshots/money-in-out-*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import { harnessForFile, pageOnSetUpBook, receiptPng, screenshots, waitUntil } from "./helpers.mjs";

const shot = screenshots("money-in-out");

const harness = await harnessForFile({});

function isoDay(date) {
  return date.toISOString().slice(0, 10);
}

// The book's today in Nairobi, and a day of the month before.
const nairobiNow = new Date(Date.now() + 3 * 3_600_000);
const TODAY = isoDay(nairobiNow);
const LAST_MONTH = `${isoDay(new Date(Date.UTC(nairobiNow.getUTCFullYear(), nairobiNow.getUTCMonth() - 1, 10))).slice(0, 10)}`;

async function chartOf(call) {
  const accounts = await call("listAccounts");
  return (code) => accounts.find((account) => account.code === code).id;
}

async function choose(page, select, option) {
  await page.getByRole("combobox", { name: select, exact: true }).click();
  await page.getByRole("option", { name: option, exact: true }).click();
  await page.getByRole("listbox").waitFor({ state: "hidden" });
}

// The Undo of the toast that says `title`.
const undoOf = (page, title) => page.getByRole("status").filter({ hasText: title }).getByRole("button", { name: "Undo" });
// Screenshots show the screen, not the toasts of the steps before.
async function dismissToasts(page) {
  const close = page.getByRole("region", { name: "Notifications" }).getByRole("button", { name: "Close" });
  while ((await close.count()) > 0) await close.first().click();
}

const grid = (page) => page.getByRole("table", { name: "Money in & out" });
const count = (page) => page.locator("[data-slot=money-count]");

async function history(call) {
  return (await call("moneyHistory", [{ limit: 500 }])).rows;
}

test("money rows: the route's search, categories of VAT and transfers, pages of 100", async () => {
  const { page, call } = await pageOnSetUpBook(harness, `/money?period=all&dir=sideways&search=${"x".repeat(150)}&account=${"a".repeat(70)}`);
  await page.setViewportSize({ width: 1280, height: 900 });
  await page.getByRole("heading", { level: 1, name: "Money in & out" }).waitFor({ timeout: 20_000 });
  await page.waitForURL((url) => url.searchParams.get("search")?.length === 100);
  const url = new URL(page.url());
  assert.equal(url.searchParams.get("period"), null, "all time is no period");
  assert.equal(url.searchParams.get("dir"), null, "an unknown direction is dropped");
  assert.equal(url.searchParams.get("account"), "a".repeat(64));
  assert.equal(await page.getByRole("searchbox", { name: "Search money in and out" }).inputValue(), "x".repeat(100));
  await page.getByText("Nothing matches").waitFor();
  await page.getByRole("button", { name: "Clear filters" }).first().click();
  await page.getByText("Nothing recorded yet").waitFor();
  assert.equal(new URL(page.url()).search, "");

  const id = await chartOf(call);
  await call("setBusinessProfile", [{ vatRegistered: true }]);
  await call("recordMoney", [
    { direction: "out", amount: 116_000, moneyAccountId: id("1000"), categoryAccountId: id("6300"), date: TODAY, memo: "Diesel for the van", contactId: null, vat: { class: "standard", rateBps: 1600 } },
  ]);
  await call("postEntry", [
    { date: TODAY, memo: "Cash to M-PESA", source: "transfer", lines: [{ accountId: id("1010"), amount: 500_000 }, { accountId: id("1000"), amount: -500_000 }] },
  ]);
  const diesel = (await history(call)).find((row) => row.memo === "Diesel for the van");
  assert.equal(diesel.otherAccountIds.length, 2, "the cost and its VAT");
  await page.reload();
  const table = grid(page);
  const dieselRow = table.getByRole("row").filter({ hasText: "Diesel for the van" });
  await dieselRow.waitFor({ timeout: 20_000 });
  assert.match(await dieselRow.innerText(), /Transport & fuel/);
  assert.doesNotMatch(await dieselRow.innerText(), /Several categories/);
  const withCategory = (label) => table.getByRole("row").filter({ has: page.locator("[data-slot=badge]", { hasText: new RegExp(`^${label}$`) }) });
  const toMpesa = withCategory("To M-PESA");
  const fromCash = withCategory("From Cash on hand");
  await toMpesa.waitFor();
  await fromCash.waitFor();
  await toMpesa.getByRole("button", { name: "Open Cash to M-PESA" }).click();
  const sheet = page.getByRole("dialog", { name: "Cash to M-PESA" });
  await sheet.getByText("Transfers between your own accounts have no category. Cancel it and record it again if it's wrong.").waitFor();
  assert.equal(await sheet.getByRole("button", { name: "Change category" }).count(), 0, "a transfer's category is locked");
  assert.match(await sheet.locator("[data-slot=entry-facts]").innerText(), /Recorded\s+Transfer between your accounts/);
  await sheet.getByRole("button", { name: "Close", exact: true }).last().click();
  await sheet.waitFor({ state: "detached" });

  // 250 rows: one page of 100, then the rest on demand.
  const entries = [];
  // The transfer is a row on each of its two accounts.
  for (let i = 1; i <= 247; i += 1) {
    entries.push(
      call("recordMoney", [
        { direction: i % 2 ? "in" : "out", amount: 1_000 + i, moneyAccountId: id("1010"), categoryAccountId: i % 2 ? id("4000") : id("6230"), date: TODAY, memo: `Row ${i}`, contactId: null, vat: null },
      ]),
    );
  }
  await Promise.all(entries);
  await page.reload();
  await count(page).filter({ hasText: "100 of 250" }).waitFor({ timeout: 20_000 });
  const more = page.getByRole("button", { name: "Show more (150 left)" });
  await more.waitFor();
  await shot(page, "pages");
  await more.click();
  await count(page).filter({ hasText: "200 of 250" }).waitFor();
  await page.getByRole("button", { name: "Show more (50 left)" }).click();
  await count(page).filter({ hasText: "250 entries" }).waitFor();
  assert.equal(await page.getByRole("button", { name: /^Show more/ }).count(), 0);
  assert.deepEqual(page.problems, []);
});

test("a cancelled quick entry with a receipt comes back with its category and receipt on Undo", async () => {
  let id;
  let receipt;
  const { page, call } = await pageOnSetUpBook(harness, "/money", {
    viewport: { width: 1280, height: 900 },
    prepare: async (engine) => {
      id = await chartOf(engine);
      receipt = await engine("addAttachment", [{ mime: "image/png", bytes: Array.from(receiptPng()) }]);
      await engine("recordMoney", [
        { direction: "out", amount: 45_000, moneyAccountId: id("1000"), categoryAccountId: id("6200"), date: TODAY, memo: "KPLC tokens", contactId: null, vat: null, attachmentIds: [receipt.id] },
      ]);
    },
  });
  const row = grid(page).getByRole("row").filter({ hasText: "KPLC tokens" });
  await row.waitFor({ timeout: 20_000 });
  // Files that must never run in the page's origin: an SVG, and HTML that calls itself a PNG.
  const entryId = (await history(call))[0].entryId;
  const page1 = Buffer.from("<svg xmlns='http://www.w3.org/2000/svg' onload='alert(1)'/>");
  const page2 = Buffer.from("<html><script>alert(1)</script></html>");
  await call("addAttachment", [{ entryId, mime: "image/svg+xml", bytes: Array.from(page1) }]);
  await call("addAttachment", [{ entryId, mime: "image/png", bytes: Array.from(page2) }]);
  // A real picture that declares itself an SVG shows, as the PNG its bytes are.
  await call("addAttachment", [{ entryId, mime: "image/svg+xml", bytes: Array.from(receiptPng(40, 60)) }]);
  await row.click();
  const sheet = page.getByRole("dialog", { name: "KPLC tokens" });
  await sheet.getByRole("link", { name: "Open receipt 1" }).waitFor();
  const receipts = sheet.locator("[data-slot=receipt-thumbnail]");
  await receipts.nth(3).waitFor();
  assert.deepEqual(await receipts.evaluateAll((links) => links.map((link) => [link.dataset.opens, link.hasAttribute("download"), link.querySelector("img") !== null])), [
    ["inline", false, true],
    ["download", true, false],
    ["download", true, false],
    ["inline", false, true],
  ]);
  // The PNG that declared itself an SVG is drawn as the picture it is.
  const drawn = await receipts.nth(3).locator("img").evaluate(async (img) => (await img.decode(), img.naturalWidth));
  assert.equal(drawn, 40);
  await shot(page, "receipts-sniffed");
  const saved = page.waitForEvent("download");
  await sheet.getByRole("link", { name: "Open receipt 2" }).click();
  assert.equal((await saved).suggestedFilename(), "receipt");
  // The eTIMS invoice behind the expense, with the PIN checked before it is saved.
  const etims = sheet.getByRole("region", { name: "eTIMS details" });
  const save = etims.getByRole("button", { name: "Save eTIMS details" });
  assert.equal(await save.isDisabled(), true, "nothing changed yet");
  await etims.getByRole("textbox", { name: "Supplier's KRA PIN" }).fill("X12345");
  await etims.getByText("PIN looks wrong (format P051234567X)").waitFor();
  await etims.getByRole("textbox", { name: "eTIMS invoice number" }).fill("0040123450000012345");
  assert.equal(await save.isDisabled(), true, "never with a wrong PIN");
  await etims.getByRole("textbox", { name: "Supplier's KRA PIN" }).fill("p051 234 567x");
  await save.click();
  const evidence = await waitUntil(async () => (await call("listPurchaseEvidence"))[0]);
  assert.deepEqual([evidence.invoiceRef, evidence.supplierTaxId, evidence.invoiceDate], ["0040123450000012345", "P051234567X", TODAY]);
  await sheet.getByRole("button", { name: "Cancel this entry" }).click();
  const confirm = page.getByRole("dialog", { name: "Cancel this entry?" });
  await confirm.getByText("It comes out of your books and totals.").waitFor();
  await confirm.getByRole("button", { name: "Cancel entry" }).click();
  await sheet.waitFor({ state: "detached", timeout: 10_000 });
  await page.getByText("Entry cancelled").waitFor();
  await page.getByText("Nothing recorded yet").waitFor();
  assert.equal((await history(call)).length, 0, "the entry is out of the books");
  await undoOf(page, "Entry cancelled").click();
  await row.waitFor({ timeout: 10_000 });
  const [again] = await history(call);
  assert.equal(again.memo, "KPLC tokens");
  assert.equal(again.amount, -45_000);
  assert.deepEqual(again.otherAccountIds, [id("6200")], "the same category");
  const files = await call("listAttachments", [again.entryId]);
  assert.deepEqual(
    files.map((file) => file.id)[0],
    receipt.id,
    "the receipt hangs on the entry recorded again",
  );
  assert.equal(files.length, 4, "with the other files of the entry");
  const copied = (await call("listPurchaseEvidence")).find((row) => row.entryId === again.entryId);
  assert.deepEqual([copied?.invoiceRef, copied?.supplierTaxId], ["0040123450000012345", "P051234567X"], "and so does its eTIMS invoice");
  assert.deepEqual(page.problems, []);
});

test("a cancelled statement-line entry goes back to review, and Undo posts the same line to the same category", async () => {
  const { page, call } = await pageOnSetUpBook(harness, "/money");
  await page.setViewportSize({ width: 1280, height: 900 });
  const id = await chartOf(call);
  await call("importStatement", [
    { lines: [{ date: TODAY, description: "Shell petrol", amount: -250_000, source: "mpesa.csv" }], moneyAccountId: id("1010"), sourceFileName: "mpesa.csv", sourceHash: "mpesa-1" },
  ]);
  const [line] = await call("listStatementLines");
  assert.equal(await call("postStatementLines", [[{ lineId: line.id, accountId: id("6300") }]]), 1);
  await page.reload();
  const row = grid(page).getByRole("row").filter({ hasText: "Shell petrol" });
  await row.waitFor({ timeout: 20_000 });
  await row.click();
  const sheet = page.getByRole("dialog", { name: "Shell petrol" });
  assert.match(await sheet.locator("[data-slot=entry-facts]").innerText(), /Recorded\s+From a statement/);
  await sheet.getByRole("button", { name: "Cancel this entry" }).click();
  const confirm = page.getByRole("dialog", { name: "Cancel this entry?" });
  await confirm.getByText("It comes out of your books and totals. The statement line goes back to To review, so you can sort it again.").waitFor();
  await confirm.getByRole("button", { name: "Cancel entry" }).click();
  await page.getByText("Nothing recorded yet").waitFor({ timeout: 10_000 });
  assert.equal((await call("listStatementLines")).find((candidate) => candidate.id === line.id).status, "new");
  // The count leads to the review screen.
  await page.getByRole("link", { name: "To review (1)" }).waitFor();
  await undoOf(page, "Entry cancelled").click();
  await row.waitFor({ timeout: 10_000 });
  const [again] = await history(call);
  assert.deepEqual([again.statementLineId, again.otherAccountIds, again.source], [line.id, [id("6300")], "import"]);
  assert.deepEqual(page.problems, []);
});

test("cancelling a purchase paid from cash undoes its payment and voids its bill", async () => {
  const { page, call } = await pageOnSetUpBook(harness, "/money");
  await page.setViewportSize({ width: 1280, height: 900 });
  const id = await chartOf(call);
  await call("recordMoney", [
    {
      direction: "out",
      amount: 120_000,
      moneyAccountId: id("1000"),
      categoryAccountId: id("6500"),
      date: TODAY,
      memo: "Fundi fixed the door",
      contactId: null,
      vat: null,
      evidence: { supplierName: "Juma Fundi", supplierTaxId: null, invoiceRef: "JF-12" },
    },
  ]);
  const [bill] = await call("listBills");
  assert.ok(bill, "the purchase is a bill paid from cash");
  await page.reload();
  // The money moved in the payment of the bill, which reads as owed to suppliers.
  const row = grid(page).getByRole("row").filter({ hasText: "Payment to Juma Fundi" });
  await row.waitFor({ timeout: 20_000 });
  assert.match(await row.innerText(), /We owe suppliers/);
  await row.click();
  const sheet = page.getByRole("dialog", { name: "Payment to Juma Fundi" });
  await sheet.getByRole("button", { name: "Cancel this entry" }).click();
  await page.getByRole("dialog", { name: "Cancel this entry?" }).getByRole("button", { name: "Cancel entry" }).click();
  await page.getByText("Entry cancelled").waitFor({ timeout: 10_000 });
  await page.getByText("Nothing recorded yet").waitFor();
  assert.equal((await call("listBills")).find((candidate) => candidate.id === bill.id).status, "void");
  const [payment] = await call("listSupplierPayments");
  assert.ok(payment.reversalEntryId, "the payment is undone");
  assert.equal(await undoOf(page, "Entry cancelled").count(), 0, "a purchase is recorded again from its bill, not from here");

  // The record form's own Undo takes a purchase back the same way.
  await page.getByRole("button", { name: "Money out", exact: true }).click();
  const form = page.getByRole("dialog", { name: "Record money out" });
  await form.getByRole("textbox", { name: "How much?" }).fill("800");
  await form.getByRole("combobox", { name: "What was it for?" }).fill("mechanic");
  await page.getByRole("option", { name: /^Repairs & maintenance/ }).first().click();
  await form.getByRole("textbox", { name: /Note/ }).fill("New tyre");
  await form.getByRole("button", { name: "New supplier" }).click();
  await form.getByRole("textbox", { name: "New supplier: Name" }).fill("Tyre Centre");
  await form.getByRole("button", { name: "Save to my books" }).click();
  await form.waitFor({ state: "detached", timeout: 10_000 });
  await grid(page).getByRole("row").filter({ hasText: "Payment to Tyre Centre" }).waitFor();
  await undoOf(page, "Saved: KSh 800 · New tyre").click();
  await page.getByText("Nothing recorded yet").waitFor({ timeout: 10_000 });
  const bills = await call("listBills");
  assert.deepEqual(
    bills.map((candidate) => candidate.status),
    ["void", "void"],
  );
  assert.deepEqual(page.problems, []);
});

test("the road: record, filter, change a category and undo, cancel and undo, attach a receipt and open it", async () => {
  const { page, call } = await pageOnSetUpBook(harness, "/money");
  await page.setViewportSize({ width: 1280, height: 900 });
  const id = await chartOf(call);
  await call("recordMoney", [
    { direction: "out", amount: 300_000, moneyAccountId: id("1020"), categoryAccountId: id("6000"), date: LAST_MONTH, memo: "Shop rent", contactId: null, vat: null },
  ]);
  // The list has loaded once it shows either: the rent, written behind the page's
  // back, may already be in its first read, and then the empty list never comes.
  const rent = grid(page).getByRole("row").filter({ hasText: "Shop rent" });
  await page.getByText("Nothing recorded yet").or(rent).first().waitFor({ timeout: 20_000 }).catch(() => {});
  await page.reload();
  await grid(page).getByRole("row").filter({ hasText: "Shop rent" }).waitFor({ timeout: 20_000 });

  // Money in through the form.
  await page.getByRole("button", { name: "Money in", exact: true }).click();
  const recordIn = page.getByRole("dialog", { name: "Record money in" });
  await recordIn.getByRole("textbox", { name: "How much?" }).fill("2,500");
  await recordIn.getByRole("combobox", { name: "What was it for?" }).fill("Sales");
  await page.getByRole("option", { name: /^Sales/ }).first().click();
  await recordIn.getByRole("textbox", { name: /Note/ }).fill("Sold 5 trays of eggs");
  await recordIn.getByRole("button", { name: "Save to my books" }).click();
  await recordIn.waitFor({ state: "detached", timeout: 10_000 });
  await grid(page).getByRole("row").filter({ hasText: "Sold 5 trays of eggs" }).waitFor();

  // Money out through the form.
  await page.getByRole("button", { name: "Money out", exact: true }).click();
  const recordOut = page.getByRole("dialog", { name: "Record money out" });
  await recordOut.getByRole("textbox", { name: "How much?" }).fill("350");
  await recordOut.getByRole("combobox", { name: "What was it for?" }).fill("matatu");
  await page.getByRole("option", { name: /^Transport & fuel/ }).first().click();
  await recordOut.getByRole("textbox", { name: /Note/ }).fill("Matatu to town");
  await recordOut.getByRole("button", { name: "Save to my books" }).click();
  await recordOut.waitFor({ state: "detached", timeout: 10_000 });
  const matatu = grid(page).getByRole("row").filter({ hasText: "Matatu to town" });
  await matatu.waitFor();
  await count(page).filter({ hasText: "3 entries" }).waitFor();

  // Filters: the bank account alone, then this month alone.
  await choose(page, "Account", "Bank account");
  await count(page).filter({ hasText: "1 entry" }).waitFor();
  await page.getByRole("link", { name: "Not matched yet" }).waitFor();
  await grid(page).getByRole("row").filter({ hasText: "Shop rent" }).waitFor();
  await choose(page, "When", "This month");
  await page.getByText("Nothing matches").waitFor();
  assert.equal(new URL(page.url()).searchParams.get("period"), "this-month");
  await choose(page, "Account", "All accounts");
  await count(page).filter({ hasText: "2 entries" }).waitFor();
  assert.equal(await grid(page).getByRole("row").filter({ hasText: "Shop rent" }).count(), 0, "last month's rent is outside this month");
  await page.getByRole("radio", { name: "Money out" }).click();
  await count(page).filter({ hasText: "1 entry" }).waitFor();
  await page.getByRole("searchbox", { name: "Search money in and out" }).fill("eggs");
  await page.getByText("Nothing matches").waitFor();
  assert.equal(new URL(page.url()).searchParams.get("search"), "eggs");
  await page.getByRole("button", { name: "Clear filters" }).first().click();
  await count(page).filter({ hasText: "3 entries" }).waitFor();
  assert.equal(await page.getByRole("searchbox", { name: "Search money in and out" }).inputValue(), "");

  // Change the matatu's category, then undo it.
  await matatu.getByRole("button", { name: "Open Matatu to town" }).click();
  let sheet = page.getByRole("dialog", { name: "Matatu to town" });
  await sheet.getByRole("combobox", { name: "New category" }).click();
  await sheet.getByRole("combobox", { name: "New category" }).fill("airtime");
  await page.getByRole("option", { name: /^Airtime & data/ }).click();
  await shot(page, "details-sheet");
  await sheet.getByRole("button", { name: "Change category" }).click();
  await sheet.waitFor({ state: "detached", timeout: 10_000 });
  await page.getByText("Moved to Airtime & data").waitFor();
  await matatu.filter({ hasText: "Airtime & data" }).waitFor();
  await undoOf(page, "Moved to Airtime & data").click();
  await matatu.filter({ hasText: "Transport & fuel" }).waitFor({ timeout: 10_000 });
  const back = (await history(call)).find((row) => row.memo === "Matatu to town");
  assert.deepEqual(back.otherAccountIds, [id("6300")]);

  // Cancel the sale, then undo.
  await grid(page).getByRole("row").filter({ hasText: "Sold 5 trays of eggs" }).click();
  sheet = page.getByRole("dialog", { name: "Sold 5 trays of eggs" });
  await sheet.getByRole("button", { name: "Cancel this entry" }).click();
  await page.getByRole("dialog", { name: "Cancel this entry?" }).getByRole("button", { name: "Cancel entry" }).click();
  await page.getByText("Entry cancelled").waitFor();
  await count(page).filter({ hasText: "2 entries" }).waitFor();
  await undoOf(page, "Entry cancelled").click();
  await count(page).filter({ hasText: "3 entries" }).waitFor({ timeout: 10_000 });
  const sale = (await history(call)).find((row) => row.memo === "Sold 5 trays of eggs");
  assert.deepEqual([sale.amount, sale.otherAccountIds], [250_000, [id("4000")]]);

  // A receipt for the matatu, opened in a tab of its own.
  await dismissToasts(page);
  await grid(page).getByRole("row").filter({ hasText: "Matatu to town" }).click();
  sheet = page.getByRole("dialog", { name: "Matatu to town" });
  const chooser = page.waitForEvent("filechooser");
  await sheet.getByRole("button", { name: "Choose a photo" }).click();
  await (await chooser).setFiles({ name: "receipt.png", mimeType: "image/png", buffer: receiptPng() });
  const link = sheet.getByRole("link", { name: "Open receipt 1" });
  await link.waitFor({ timeout: 10_000 });
  await link.locator("img").waitFor();
  assert.equal(await link.getAttribute("target"), "_blank");
  const popup = page.waitForEvent("popup");
  await link.click();
  const tab = await popup;
  assert.match(tab.url(), /^blob:/);
  await tab.close();
  const stored = await call("listAttachments", [back.entryId]);
  assert.equal(stored.length, 1);
  assert.equal(stored[0].mime, "image/jpeg", "the photo was prepared as a JPEG");
  await shot(page, "with-the-details-sheet");
  await page.setViewportSize({ width: 390, height: 844 });
  await sheet.getByRole("link", { name: "Open receipt 1" }).waitFor();
  await shot(page, "with-the-details-sheet-narrow");
  await sheet.getByRole("button", { name: "Close", exact: true }).last().click();
  await sheet.waitFor({ state: "detached" });
  await shot(page, "narrow");
  await page.setViewportSize({ width: 1280, height: 900 });
  await shot(page, "list");

  // The export of this month's money out, through the export record of the book.
  await choose(page, "When", "This month");
  await page.getByRole("radio", { name: "Money out" }).click();
  await count(page).filter({ hasText: "1 entry" }).waitFor();
  harness.host.files.nextChoice = { name: "money.csv" };
  await page.getByRole("button", { name: "Export" }).click();
  const exporting = page.getByRole("dialog", { name: /^Export transactions/ });
  await exporting.getByRole("radio", { name: "CSV" }).click();
  await exporting.getByRole("button", { name: "Download" }).click();
  await waitUntil(() => harness.host.files.written.has("money.csv"));
  const csv = Buffer.from(harness.host.files.written.get("money.csv")).toString("utf8");
  assert.match(csv, /Matatu to town,Transport & fuel,M-PESA,-350/);
  assert.doesNotMatch(csv, /Sold 5 trays of eggs|Shop rent/);
  const recorded = harness.host.calls.findLast((c) => c.command === "db_request" && c.args?.method === "recordExport");
  assert.ok(recorded, "the export is recorded in the book");

  // Two branches: the list narrowed to one of them.
  await call("setModuleEnabled", ["dimensions", true]);
  const nairobi = (await call("saveDimension", [{ kind: "branch", code: "NAI", name: "Nairobi" }])).id;
  await call("saveDimension", [{ kind: "branch", code: "MSA", name: "Mombasa" }]);
  await call("recordMoney", [
    { direction: "in", amount: 80_000, moneyAccountId: id("1000"), categoryAccountId: id("4000"), date: TODAY, memo: "Nairobi shop takings", contactId: null, vat: null, dims: { branch: nairobi } },
  ]);
  await page.reload();
  await page.getByRole("button", { name: "Clear filters" }).first().click();
  await count(page).filter({ hasText: "4 entries" }).waitFor({ timeout: 20_000 });
  await choose(page, "Show", "Nairobi");
  await count(page).filter({ hasText: "1 entry" }).waitFor();
  await grid(page).getByRole("row").filter({ hasText: "Nairobi shop takings" }).waitFor();
  await choose(page, "Show", "Mombasa");
  await page.getByText("Nothing matches").waitFor();
  await page.getByRole("button", { name: "Clear filters" }).click();
  await count(page).filter({ hasText: "4 entries" }).waitFor();
  assert.deepEqual(page.problems, []);
});
