// Quotes, repeating invoices, credit notes and customer statements on a Kenyan shop, in
// Chromium through the real engine with the clocks fixed: a quote sent, accepted into
// a draft invoice and issued; a monthly repeating invoice run for the months that have
// come; a credit note against a paid invoice leaving the customer credit, used on
// another invoice; and the customer's statement over the quarter, saved as PDF and
// CSV; and a repeating invoice due today made by the book as the program starts, once
// however often the page is reloaded or navigated that day, and the next one when the
// window comes back into view a week on. Screenshots go to
// build/web-screenshots/sales-quote-repeating-road-*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import { harnessForFile, pageOnSetUpBook, screenshots } from "./helpers.mjs";
import { dismissToasts, pdfText, pickDate, savedFile } from "./sales-helpers.mjs";

const shot = screenshots("sales-quote-repeating-road");
const harness = await harnessForFile({ clock: "2026-06-10T07:00:00Z" });

async function chooseCustomer(page, form, name) {
  await form.getByRole("combobox", { name: "Customer" }).click();
  await page.getByRole("option", { name }).click();
}

async function oneLine(form, description, quantity, price) {
  const card = form.locator("[data-slot=sale-line]").first();
  await card.getByLabel(/what was sold/).fill(description);
  await card.getByLabel("Quantity").fill(quantity);
  await card.getByLabel("Price", { exact: true }).fill(price);
}

test("quote to invoice, a repeating invoice run, a credit note leaving credit, the quarter's statement", async () => {
  let baraka;
  const { page, call, businessId } = await pageOnSetUpBook(harness, "/invoices?tab=quotes", {
    viewport: { width: 1280, height: 900 },
    prepare: async (engine) => {
      await engine("setBusinessProfile", [{ vatRegistered: true }]);
      baraka = await engine("upsertContact", [{ name: "Baraka Hardware", kind: "customer", paymentTermsDays: 30 }]);
    },
  });
  await page.getByText("No quotes yet").waitFor({ timeout: 20_000 });
  await shot(page, "empty-quotes");

  // A quote, sent, then accepted into a draft invoice that is issued.
  await page.getByRole("link", { name: "New quote" }).first().click();
  const quoteForm = page.getByRole("form", { name: "New quote" });
  await quoteForm.waitFor({ timeout: 20_000 });
  await chooseCustomer(page, quoteForm, "Baraka Hardware");
  await oneLine(quoteForm, "Roofing sheets", "20", "950");
  await quoteForm.getByRole("button", { name: "Save as sent" }).click();
  await page.waitForURL((url) => /^\/invoices\/quotes\/(?!new)[^/]+$/.test(url.pathname), { timeout: 20_000 });
  const [quote] = await call("listQuotes", [{ today: "2026-06-10" }]);
  assert.equal(quote.status, "sent");
  await page.getByRole("heading", { level: 1, name: new RegExp(`Quote ${quote.number}.*Sent`) }).waitFor();
  await dismissToasts(page);
  await shot(page, "quote");
  await page.getByRole("button", { name: "Accept and invoice" }).click();
  await page.getByRole("dialog", { name: `Turn ${quote.number} into an invoice?` }).getByRole("button", { name: "Make the invoice" }).click();
  await page.waitForURL((url) => /^\/invoices\/(?!quotes)[^/]+$/.test(url.pathname), { timeout: 20_000 });
  const fromQuote = (await call("getQuote", [quote.id, { today: "2026-06-10" }]));
  assert.equal(fromQuote.status, "accepted");
  await page.getByRole("heading", { level: 1, name: `Draft ${fromQuote.invoiceNumber}` }).waitFor();
  await page.getByRole("button", { name: "Issue invoice" }).click();
  await page.getByRole("heading", { level: 1, name: new RegExp(`Invoice ${fromQuote.invoiceNumber}`) }).waitFor({ timeout: 20_000 });
  const quoted = await call("getInvoice", [fromQuote.invoiceId]);
  assert.equal(quoted.status, "issued");
  assert.equal(quoted.total, 2_204_000, "20 sheets at 950 with 16% VAT");

  // A monthly repeating invoice from 1 April, run now: April, May and June are made.
  await page.goto("/invoices/repeating/new");
  const repeatForm = page.getByRole("form", { name: "New repeating invoice" });
  await repeatForm.waitFor({ timeout: 20_000 });
  await chooseCustomer(page, repeatForm, "Baraka Hardware");
  await repeatForm.getByLabel("Name").fill("");
  await oneLine(repeatForm, "Shop rent", "1", "15000");
  await repeatForm.getByRole("button", { name: "Save repeating invoice" }).click();
  await repeatForm.getByText("Give the repeating invoice a name, like Rent, Unit 4").waitFor();
  assert.deepEqual(await call("listRecurring"), [], "nothing saved without a name");
  await repeatForm.getByLabel("Name").fill("Shop rent");
  await pickDate(page, repeatForm, "First invoice", "2026-04-01");
  await repeatForm.getByRole("button", { name: "Save repeating invoice" }).click();
  await page.waitForURL((url) => /^\/invoices\/repeating\/(?!new)[^/]+$/.test(url.pathname), { timeout: 20_000 });
  await page.getByText("3 invoices made").waitFor({ timeout: 20_000 });
  await page.getByRole("heading", { level: 1, name: /Shop rent.*Active/ }).waitFor();
  await page.getByRole("button", { name: "Run now" }).click();
  await page.getByText("No invoice was due.").waitFor();
  const [schedule] = await call("listRecurring");
  assert.equal(schedule.createdCount, 3);
  assert.equal(schedule.nextDate, "2026-07-01");
  await page.locator("[data-slot=document-facts]").getByText("1 Jul 2026").first().waitFor();
  await dismissToasts(page);
  await shot(page, "repeating");
  const rents = (await call("listInvoices", [{}])).filter((invoice) => invoice.recurringId === schedule.id);
  assert.deepEqual(rents.map((invoice) => [invoice.issueDate, invoice.status]).sort(), [
    ["2026-04-01", "issued"],
    ["2026-05-01", "issued"],
    ["2026-06-01", "issued"],
  ]);

  // The April rent is paid, then two thirds of it credited: the customer is left credit.
  const accounts = await call("listAccounts");
  const bank = accounts.find((account) => account.role === "bank");
  const april = rents.find((invoice) => invoice.issueDate === "2026-04-01");
  await call("recordInvoicePayment", [april.id, { date: "2026-04-05", moneyAccountId: bank.id, reference: "EFT 1182" }]);
  await page.goto(`/invoices/${april.id}`);
  await page.getByRole("heading", { level: 1, name: new RegExp(`Invoice ${april.number}.*Paid`) }).waitFor({ timeout: 20_000 });
  await page.getByRole("button", { name: "Credit note" }).click();
  const credit = page.getByRole("dialog", { name: `Credit note on ${april.number}` });
  await pickDate(page, credit, "Date", "2026-05-15");
  await credit.getByLabel("Reason").fill("Shop closed for repairs");
  await credit.getByLabel("Quantity to credit: Shop rent").fill("0.5");
  await credit.getByRole("button", { name: "Create credit note" }).click();
  await credit.waitFor({ state: "detached" });
  await page.locator("[data-slot=invoice-credit-note]").getByText(/Shop closed for repairs/).waitFor();
  const balance = (await call("contactBalances", [{}])).find((row) => row.contactId === baraka.id);
  assert.equal(balance.credit, 870_000, "half the rent and its VAT is the customer's credit");

  // The credit used on the May rent, from that invoice.
  const may = rents.find((invoice) => invoice.issueDate === "2026-05-01");
  await page.goto(`/invoices/${may.id}`);
  await page.getByText("Baraka Hardware has").waitFor({ timeout: 20_000 });
  await page.getByRole("button", { name: "Use credit" }).click();
  const use = page.getByRole("dialog", { name: "Use Baraka Hardware's credit" });
  assert.equal(await use.getByLabel("Amount").inputValue(), "8,700.00");
  await use.getByLabel("Amount").fill("6,700");
  await use.getByRole("button", { name: "Use credit" }).click();
  await use.waitFor({ state: "detached" });
  // Part of it is still to pay, and it was due in May.
  await page.locator("[data-slot=document-facts]").getByText("10,700.00").waitFor();
  await page.getByRole("heading", { level: 1, name: new RegExp(`Invoice ${may.number}.*Overdue`) }).waitFor();
  const mayNow = await call("getInvoice", [may.id]);
  assert.deepEqual([mayNow.status, mayNow.amountPaid], ["partially_paid", 670_000]);

  // The statement over the quarter: from 1 April to today, as the engine's balances stand.
  await page.goto("/invoices/statements");
  await page.getByRole("table", { name: "Customers" }).getByText("Baraka Hardware").click();
  await page.waitForURL((url) => url.pathname === `/invoices/statements/${baraka.id}`, { timeout: 20_000 });
  await page.getByRole("heading", { level: 1, name: "Statement for Baraka Hardware" }).waitFor();
  // The credit left over is paid back from the bank.
  await page.getByText("Baraka Hardware has KSh 2,000.00 of unused credit.").waitFor();
  await page.getByRole("button", { name: "Refund credit" }).click();
  const refund = page.getByRole("dialog", { name: "Refund Baraka Hardware's credit" });
  await refund.getByLabel("Amount").fill("2,500");
  await refund.getByRole("button", { name: "Refund" }).click();
  await refund.getByText("That is more credit than the customer has.").waitFor();
  await refund.getByLabel("Amount").fill("2,000");
  await refund.getByRole("button", { name: "Refund" }).click();
  await refund.waitFor({ state: "detached" });
  await page.getByRole("button", { name: "Refund credit" }).waitFor({ state: "detached" });
  const after = (await call("contactBalances", [{}])).find((row) => row.contactId === baraka.id);
  const closing = ((after.outstanding - after.credit) / 100).toLocaleString("en-KE", { minimumFractionDigits: 2 });
  await page.locator("[data-slot=statement-closing]").getByText(`KSh ${closing}`).waitFor();
  const statement = page.getByRole("table", { name: "Statement" });
  for (const text of [`Invoice ${april.number}`, `Payment on ${april.number} (EFT 1182)`, "Credit used", "Credit refunded", `Invoice ${fromQuote.invoiceNumber}`]) await statement.getByText(text).first().waitFor();
  await shot(page, "statement");

  await page.getByRole("button", { name: "Export" }).click();
  const pdf = pdfText(await savedFile(harness, page.getByRole("menuitem", { name: "PDF" }), "statement.pdf"));
  for (const text of ["Statement for Baraka Hardware", "Opening balance", "Closing balance", april.number]) assert.ok(pdf.includes(text), `the PDF says "${text}"`);
  await page.getByRole("button", { name: "Export" }).click();
  const csv = (await savedFile(harness, page.getByRole("menuitem", { name: "CSV" }), "statement.csv")).toString("utf8");
  assert.match(csv, /Opening balance/);
  assert.match(csv, /Closing balance/);
  assert.match(csv, new RegExp(`Payment on ${april.number}`));

  await page.setViewportSize({ width: 390, height: 844 });
  await page.reload();
  await page.getByRole("heading", { level: 1, name: "Statement for Baraka Hardware" }).waitFor({ timeout: 20_000 });
  await shot(page, "phone-statement");
  await page.goto(`/invoices/quotes/${quote.id}`);
  await page.getByRole("heading", { level: 1, name: new RegExp(`Quote ${quote.number}`) }).waitFor({ timeout: 20_000 });
  await page.getByText(`This quote became invoice ${fromQuote.invoiceNumber}.`).waitFor();
  await shot(page, "phone-quote");
  await page.goto(`/invoices/repeating/${schedule.id}`);
  await page.getByRole("heading", { level: 1, name: /Shop rent/ }).waitFor({ timeout: 20_000 });
  await shot(page, "phone-repeating");
  // Deleting the schedule keeps the invoices it made.
  await page.getByRole("button", { name: "Delete" }).click();
  await page.getByRole("dialog", { name: "Delete Shop rent?" }).getByRole("button", { name: "Delete repeating invoice" }).click();
  await page.waitForURL((url) => url.pathname === "/invoices/" || (url.pathname === "/invoices" && url.searchParams.get("tab") === "repeating"), { timeout: 20_000 });
  await page.getByText("No repeating invoices").waitFor();
  assert.deepEqual(await call("listRecurring"), []);
  assert.equal((await call("listInvoices", [{}])).filter((invoice) => rents.some((rent) => rent.id === invoice.id)).length, 3);

  // A repeating invoice due today is made by the book itself when the program starts, once:
  // a reload the same day asks for no run at all.
  const water = await call("saveRecurring", [
    { name: "Water delivery", contactId: baraka.id, lines: [{ description: "Water, 20 L", quantity: 4, unitPrice: 30_000, taxRateBps: 1600 }], frequency: "weekly", startDate: "2026-06-10", dueDays: 7, autoIssue: true },
  ]);
  const runs = () => harness.host.calls.filter((entry) => entry.command === "db_request" && entry.args?.method === "runRecurring").length;
  // This window's page has run the day already: a navigation to another address runs nothing.
  const runsBefore = runs();
  await page.goto("/");
  await page.locator("[data-lens]").waitFor({ timeout: 20_000 });
  // Past the runners' start, and whatever it asked answered.
  await page.clock.runFor(2_500);
  await page.settled();
  assert.equal(runs(), runsBefore, "a navigation the same day asks for no run");
  const started = await harness.openPage("/", { business: businessId, viewport: { width: 1280, height: 900 } });
  const madeToast = started.getByRole("region", { name: "Notifications" }).getByText("1 invoice made");
  await madeToast.waitFor({ timeout: 20_000 });
  assert.equal(runs(), runsBefore + 1);
  await shot(started, "repeating-made-at-start");
  await started.getByRole("region", { name: "Notifications" }).getByRole("button", { name: "Open invoices" }).click();
  await started.waitForURL((url) => url.pathname.startsWith("/invoices") && url.searchParams.get("tab") === "unpaid", { timeout: 20_000 });
  const madeForWater = async () => (await call("listInvoices", [{}])).filter((invoice) => invoice.recurringId === water.id);
  const [waterInvoice] = await madeForWater();
  assert.deepEqual([waterInvoice.issueDate, waterInvoice.status, waterInvoice.total], ["2026-06-10", "issued", 139_200]);
  await started.getByRole("table", { name: "Invoices" }).getByText(waterInvoice.number).waitFor();
  await started.reload();
  await started.getByRole("heading", { level: 1, name: "Invoices" }).waitFor({ timeout: 20_000 });
  // Past the runner's start: nothing was asked, and nothing more made.
  await started.clock.runFor(2_500);
  await started.settled();
  assert.equal(runs(), runsBefore + 1, "the reload asks for no second run");
  assert.equal((await madeForWater()).length, 1, "the reload made no second invoice");
  assert.equal((await call("listRecurring")).find((row) => row.id === water.id).nextDate, "2026-06-17");
  assert.equal(await madeToast.count(), 0, "the reload tells nothing");

  // A week on, the window left open comes back into view: the next week's water is made.
  await harness.setClock("2026-06-17T07:00:00Z");
  await started.evaluate(() => globalThis.document.dispatchEvent(new Event("visibilitychange")));
  await madeToast.waitFor({ timeout: 20_000 });
  assert.deepEqual((await madeForWater()).map((invoice) => invoice.issueDate).sort(), ["2026-06-10", "2026-06-17"]);
  assert.deepEqual([...page.problems, ...started.problems], []);
});

test("a credit note follows its invoice's branch, or is tracked under another chosen in its dialog", async () => {
  const { page, call } = await pageOnSetUpBook(harness, "/invoices", { viewport: { width: 1280, height: 900 } });
  await call("setModuleEnabled", ["dimensions", true]);
  const nairobi = (await call("saveDimension", [{ kind: "branch", code: "NAI", name: "Nairobi" }])).id;
  const mombasa = (await call("saveDimension", [{ kind: "branch", code: "MSA", name: "Mombasa" }])).id;
  const invoice = await call("createInvoice", [
    { customerName: "Baraka Hardware", issueDate: "2026-06-01", dueDate: "2026-06-30", dims: { branch: nairobi }, lines: [{ description: "Cement", quantity: 4, unitPrice: 75_000, taxRateBps: 0, taxClass: "exempt" }] },
  ]);
  const credit = async (branch) => {
    await page.goto(`/invoices/${invoice.id}`);
    await page.getByRole("button", { name: "Credit note" }).click({ timeout: 20_000 });
    const dialog = page.getByRole("dialog", { name: `Credit note on ${invoice.number}` });
    await dialog.getByLabel("Reason").fill("Returned");
    await dialog.getByLabel("Quantity to credit: Cement").fill("1");
    const picker = dialog.getByRole("combobox", { name: "Branch" });
    assert.equal(await picker.innerText(), "Same as invoice");
    if (branch) {
      await picker.click();
      await page.getByRole("option", { name: branch }).click();
      await shot(page, "credit-note-branch");
    }
    await dialog.getByRole("button", { name: "Create credit note" }).click();
    await dialog.waitFor({ state: "detached" });
  };
  await credit(null);
  await credit("Mombasa");
  const notes = await call("listCreditNotes", [{ invoiceId: invoice.id }]);
  assert.deepEqual(notes.map((note) => note.dims.branch).sort(), [mombasa, nairobi].sort());
  assert.deepEqual(page.problems, []);
});
