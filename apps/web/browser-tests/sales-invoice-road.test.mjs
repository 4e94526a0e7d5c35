// The sales invoice's road on a Kenyan shop made by the set-up wizard, in Chromium
// through the real engine with the clocks fixed: a customer added from the form, an
// invoice of three lines with VAT (one inclusive, one discounted, one zero-rated)
// refused while a quantity is negative, a discount is above its line or the date is in
// a locked period, its totals shown as typed and equal to the saved invoice's, then
// issued, saved as a PDF and read back, paid, the payment undone and the invoice
// voided with a reason; then the same sale again, paid by M-PESA: the
// statement imported, its line matched to the invoice from the review, what customers
// owe and the month's VAT seen to change, and the invoice sent to KRA's eTIMS queue.
// Screenshots of the list (empty, a few hundred invoices, a phone) and of the form's
// refusals go to build/web-screenshots/sales-invoice-road-*.png.
import assert from "node:assert/strict";
import path from "node:path";
import { test } from "node:test";
import { agreeAndCreate, harnessForFile, next, pageOnSetUpBook, screenshots, SHOTS, soloShopAtMoney, waitUntil } from "./helpers.mjs";
import { dismissToasts, pdfText, pickDate, savedFile } from "./sales-helpers.mjs";

const shot = screenshots("sales-invoice-road");
const harness = await harnessForFile({ clock: "2026-05-20T07:00:00Z" });

const line = (form, index) => form.locator("[data-slot=sale-line]").nth(index);

/** The amounts of a text of money ("KSh 1,996.55"), in minor units, in order. */
const amountsIn = (text) => [...text.matchAll(/-?[\d,]+\.\d\d/g)].map(([amount]) => Math.round(Number(amount.replace(/,/g, "")) * 100));

// The M-PESA till statement of the day the customer paid, as the till's export has it.
const MPESA = [
  "Account Holder:,MAMA MBOGA STORES",
  "Short Code:,5123456",
  "Time Period:,20/05/2026 - 20/05/2026",
  "Receipt No.,Completion Time,Initiation Time,Details,Transaction Status,Paid In,Withdrawn,Balance,Balance Confirmed,Reason Type,Other Party Info,Linked Transaction ID,A/C No.",
  'SEK7WT2QX1,2026-05-20 09:30:00,2026-05-20 09:30:00,Merchant Payment,Completed,"2,220.00",,"2,220.00",true,Pay Merchant,254722000111 - WANJIRU TRADERS,,',
  "",
].join("\n");

/** A Kenyan shop of one person made through the set-up wizard, VAT-registered, with a till; the page lands on home. */
async function shopFromTheWizard() {
  const page = await soloShopAtMoney(harness);
  await page.getByRole("checkbox", { name: "Bank account", exact: true }).check();
  await page.getByRole("radio", { name: "Start of this year" }).check();
  await next(page, "Invoice and tax details");
  await page.getByLabel("Till number").fill("5123456");
  await page.getByLabel("KRA PIN").fill("P051234567X");
  await page.getByRole("switch", { name: "I'm registered for VAT" }).click();
  await agreeAndCreate(page, () => shot(page, "wizard-details"));
  const businessId = await page.evaluate(() => globalThis.sessionStorage.getItem("tavoro.business"));
  return { page, call: async (method, args = []) => (await harness.books.request(businessId, method, args)).result };
}

/** The VAT working of May on the tax screen, as its result table reads. */
async function mayVat(page) {
  await page.goto("/tax?open=ke.vat");
  const detail = page.locator("[data-slot=tax-working-detail]");
  await detail.waitFor({ timeout: 20_000 });
  const period = detail.getByRole("combobox", { name: "Period" });
  if (!/May 2026/.test(await period.innerText())) {
    await period.click();
    await page.getByRole("option", { name: "May 2026" }).click();
  }
  return detail;
}

async function fillLine(form, index, { description, quantity, price, discount, vat, inclusive }) {
  const card = line(form, index);
  await card.getByLabel(/what was sold/).fill(description);
  await card.getByLabel("Quantity").fill(quantity);
  await card.getByLabel("Price", { exact: true }).fill(price);
  if (discount !== undefined) await card.getByLabel(/^Discount/).fill(discount);
  if (vat) {
    await card.getByRole("combobox", { name: "VAT" }).click();
    await form.page().getByRole("option", { name: vat, exact: true }).click();
  }
  if (inclusive) await card.getByRole("checkbox", { name: "Price includes VAT" }).check();
}

test("an invoice from a new customer: refused, issued, printed, paid, undone and voided; then paid by M-PESA, reported and queued for KRA", async () => {
  const { page, call } = await shopFromTheWizard();
  assert.equal((await call("getBusinessProfile")).vatRegistered, true);
  await page.getByRole("link", { name: "Invoices" }).first().click();
  await page.getByRole("heading", { level: 1, name: "Invoices" }).waitFor({ timeout: 20_000 });
  await page.getByText("No invoices yet").waitFor();
  await shot(page, "empty");

  await page.getByRole("link", { name: "New invoice" }).first().click();
  await page.getByRole("heading", { level: 1, name: "New invoice" }).waitFor();
  const form = page.getByRole("form", { name: "New invoice" });

  // The customer, added from the form with a name alone.
  await form.getByRole("button", { name: "New customer" }).click();
  const added = page.getByRole("dialog", { name: "New customer" });
  await added.getByRole("textbox", { name: "Name" }).fill("Wanjiru Traders");
  await added.getByRole("button", { name: "Save" }).click();
  await added.waitFor({ state: "detached" });
  assert.equal(await form.getByRole("combobox", { name: "Customer" }).inputValue(), "Wanjiru Traders");
  const customers = await call("listContacts", [{ kind: "customer" }]);
  assert.deepEqual(customers.map((contact) => contact.name), ["Wanjiru Traders"]);
  // The due date follows the default terms from the issue date.
  assert.match(await form.getByRole("button", { name: "Due date", exact: true }).innerText(), /3 Jun/);

  // The quantity's 1 is selected on entering it, so what is typed replaces it.
  const firstQuantity = line(form, 0).getByLabel("Quantity");
  assert.equal(await firstQuantity.inputValue(), "1");
  await firstQuantity.click();
  await page.keyboard.type("4");
  assert.equal(await firstQuantity.inputValue(), "4");
  await fillLine(form, 0, { description: "Maize flour 2kg", quantity: "-3", price: "250", inclusive: true });
  await form.getByRole("button", { name: "Add a line" }).click();
  await fillLine(form, 1, { description: "Cooking oil 1L", quantity: "2", price: "400", discount: "50" });
  await form.getByRole("button", { name: "Add a line" }).click();
  await fillLine(form, 2, { description: "Exercise books", quantity: "10", price: "60", vat: "Zero-rated" });
  assert.match(await line(form, 1).locator("[data-slot=line-amount]").innerText(), /750\.00/, "the line's amount less its discount");
  // The engine's refusal of a line shows as it is typed, and the totals wait for it.
  assert.equal(await line(form, 0).locator("[data-slot=line-problem]").innerText(), "Each line needs a quantity greater than zero.");
  assert.equal(await form.locator("[data-slot=document-totals]").count(), 0);

  // A negative quantity: the engine's sentence under the lines, nothing saved.
  await form.getByRole("button", { name: "Issue invoice" }).click();
  await form.locator("[data-slot=lines-problem]").getByText("Each line needs a quantity greater than zero.").waitFor();
  assert.deepEqual(await call("listInvoices", [{}]), []);
  await shot(page, "refused-quantity");
  await line(form, 0).getByLabel("Quantity").fill("3");
  assert.equal(await form.locator("[data-slot=lines-problem]").count(), 0, "a change clears the refusal");

  // A discount above its line.
  await line(form, 1).getByLabel(/^Discount/).fill("1000");
  await form.getByRole("button", { name: "Issue invoice" }).click();
  await form.locator("[data-slot=lines-problem]").getByText("A discount cannot be more than the line amount.").waitFor();
  assert.deepEqual(await call("listInvoices", [{}]), []);
  await line(form, 1).getByLabel(/^Discount/).fill("50");

  // A date in a locked period: the refusal at the issue date.
  await call("setLockDate", ["2026-03-31", "First quarter closed"]);
  await pickDate(page, form, "Issue date", "2026-03-16");
  await form.getByRole("button", { name: "Issue invoice" }).click();
  await form.getByText("Your books are closed up to 31 Mar 2026. Use a later date, or reopen them in Settings → Business.").waitFor();
  assert.deepEqual(await call("listInvoices", [{}]), []);
  await shot(page, "refused-locked");
  await pickDate(page, form, "Issue date", "2026-05-20");

  // The totals as typed, before anything is saved: the engine's pricing in the page.
  const typed = amountsIn(await form.locator("[data-slot=document-totals]").innerText());
  await shot(page, "live-totals");

  await form.getByRole("button", { name: "Issue invoice" }).click();
  await page.waitForURL((url) => /^\/invoices\/[^/]+$/.test(url.pathname) && url.searchParams.get("sent") === "new", { timeout: 20_000 });
  const [invoice] = await call("listInvoices", [{}]);
  assert.equal(invoice.status, "issued");
  assert.deepEqual([invoice.subtotal, invoice.tax, invoice.total], [199_655, 22_345, 222_000], "the engine priced the three lines");
  assert.deepEqual(typed, [invoice.subtotal, invoice.tax, invoice.total], "the form's totals before the save are the saved invoice's");
  assert.deepEqual(invoice.lines.map((row) => [row.taxClass, row.priceIncludesVat, row.discount ?? null]), [
    ["standard", true, null],
    ["standard", false, 5_000],
    ["zero_rated", false, null],
  ]);
  await page.getByRole("heading", { level: 1, name: new RegExp(`Invoice ${invoice.number}`) }).waitFor();
  await page.getByText(`Invoice ${invoice.number} is issued and in your books.`).waitFor();
  assert.match(await page.locator("#main-content [data-slot=document-totals]").innerText(), /2,220\.00/);
  const journal = page.getByRole("table", { name: "Journal lines" });
  await journal.waitFor();
  assert.match(await journal.innerText(), /2,220\.00/, "the invoice's entry debits the customer with the total");
  await dismissToasts(page);
  await shot(page, "issued");

  // The PDF, read back as text.
  const pdf = pdfText(await savedFile(harness, page.getByRole("button", { name: "Download PDF" }), "invoice.pdf"));
  for (const text of ["TAX INVOICE", invoice.number, "Mama Mboga Stores", "Wanjiru Traders", "Maize flour 2kg", "16% incl.", "Zero-rated", "2,220.00", "Balance due"]) {
    assert.ok(pdf.includes(text), `the PDF says "${text}"`);
  }

  // Part paid here; the rest paid meanwhile from another window, so this window's second
  // payment is refused in the engine's words and nothing more is recorded.
  const accounts = await call("listAccounts");
  await page.getByRole("button", { name: "Record payment" }).click();
  const pay = page.getByRole("dialog", { name: `Record a payment on ${invoice.number}` });
  assert.equal(await pay.getByLabel("Amount").inputValue(), "2,220.00");
  // An amount the dialog cannot read is said at the amount, not at the dialog's foot.
  await pay.getByLabel("Amount").fill("1,0o0");
  await pay.getByRole("button", { name: "Record payment" }).click();
  const unread = pay.getByText("Enter an amount like 1,500 or 1,500.50");
  await unread.waitFor();
  assert.equal(await unread.getAttribute("id"), `${await pay.getByLabel("Amount").getAttribute("id")}-error`);
  assert.equal(await pay.locator("[data-slot=form-error-summary]").count(), 0);
  await shot(page, "payment-amount-unread");
  await pay.getByLabel("Amount").fill("1,000");
  await pay.getByLabel("Reference").fill("QFX12AB34");
  await pay.getByRole("button", { name: "Record payment" }).click();
  await pay.waitFor({ state: "detached" });
  await page.getByRole("heading", { level: 1, name: /Part paid/ }).waitFor();
  await page.getByRole("button", { name: "Record payment" }).click();
  assert.equal(await pay.getByLabel("Amount").inputValue(), "1,220.00");
  await call("recordInvoicePayment", [invoice.id, { date: "2026-05-20", moneyAccountId: accounts.find((account) => account.role === "bank").id }]);
  await pay.getByRole("button", { name: "Record payment" }).click();
  await pay.getByText("This invoice is a draft or already paid or void. Issue a draft before recording payments.").waitFor();
  await shot(page, "refused-paid-twice");
  await pay.getByRole("button", { name: "Cancel" }).click();
  await page.getByRole("heading", { level: 1, name: /Paid/ }).waitFor();
  const payments = await call("listInvoicePayments", [invoice.id]);
  assert.deepEqual(payments.map((payment) => [payment.amount, payment.reference]), [
    [100_000, "QFX12AB34"],
    [122_000, null],
  ]);

  // A paid invoice cannot be voided until its payments are undone.
  await page.getByRole("button", { name: "Void", exact: true }).click();
  const refused = page.getByRole("dialog", { name: `Void ${invoice.number}?` });
  await refused.getByLabel("Reason").fill("Wrong customer");
  await refused.getByRole("button", { name: "Void invoice" }).click();
  await refused.getByText("This invoice has payments. Undo the payments before voiding it.").waitFor();
  await refused.getByRole("button", { name: "Cancel" }).click();
  await page.getByRole("dialog", { name: "Leave without saving?" }).getByRole("button", { name: "Leave" }).click();

  for (const amount of ["1,000.00", "1,220.00"]) {
    await page.locator("[data-slot=invoice-payment]").filter({ hasText: amount }).getByRole("button", { name: "Undo" }).click();
    const undo = page.getByRole("dialog", { name: "Undo this payment?" });
    // The day it was received reads as its date field shows it.
    await undo.getByText(/received on 20 May 2026\. /).waitFor();
    assert.equal((await undo.getByRole("button", { name: "Undo date" }).innerText()).trim(), "20 May 2026");
    await undo.getByRole("button", { name: "Undo payment" }).click();
    await undo.waitFor({ state: "detached" });
  }
  await page.getByRole("heading", { level: 1, name: /Unpaid/ }).waitFor();
  // The payments' list is read again after the invoice, so its marks may come a moment later.
  const undone = page.locator("[data-slot=invoice-payment]").filter({ hasText: "Undone" });
  await waitUntil(async () => (await undone.count()) === 2);
  assert.equal(await undone.count(), 2);
  assert.ok((await call("listInvoicePayments", [invoice.id])).every((payment) => payment.reversalEntryId), "both payments are reversed");

  // Void: a reason is asked for in the engine's words, then the invoice is void.
  await page.getByRole("button", { name: "Void", exact: true }).click();
  const voiding = page.getByRole("dialog", { name: `Void ${invoice.number}?` });
  await voiding.getByRole("button", { name: "Void invoice" }).click();
  await voiding.getByText("Give a reason for voiding the invoice.").waitFor();
  assert.equal((await call("getInvoice", [invoice.id])).status, "issued");
  await voiding.getByLabel("Reason").fill("Customer cancelled the order");
  await voiding.getByRole("button", { name: "Void invoice" }).click();
  await voiding.waitFor({ state: "detached" });
  await page.getByText("Voided: Customer cancelled the order").waitFor();
  assert.equal((await call("getInvoice", [invoice.id])).status, "void");

  // The voided sale leaves nothing in May's VAT.
  let vat = await mayVat(page);
  // The period shows before the working's figures have come.
  await vat.getByText("Output VAT (on sales)").first().waitFor();
  assert.match(await vat.innerText(), /Output VAT \(on sales\)\s+KSh 0\.00/);

  // The same sale again, copied from the voided invoice and issued: what the customer owes shows.
  await page.goto(`/invoices/${invoice.id}`);
  await page.getByRole("link", { name: "Copy" }).click();
  const copy = page.getByRole("form", { name: "New invoice" });
  await copy.waitFor({ timeout: 20_000 });
  // The customer's name shows once the picker has read the contacts.
  const copiedCustomer = copy.getByRole("combobox", { name: "Customer" });
  await waitUntil(async () => (await copiedCustomer.inputValue()) === "Wanjiru Traders");
  await copy.getByRole("button", { name: "Issue invoice" }).click();
  await page.waitForURL((url) => /^\/invoices\/[^/]+$/.test(url.pathname) && url.searchParams.get("sent") === "new" && !url.pathname.endsWith(invoice.id), { timeout: 20_000 });
  const sale = (await call("listInvoices", [{}])).find((row) => row.id !== invoice.id);
  assert.deepEqual([sale.status, sale.total, sale.tax], ["issued", 222_000, 22_345]);
  vat = await mayVat(page);
  await vat.getByText("KSh 223.45").first().waitFor();
  assert.match(await vat.innerText(), /Output VAT \(on sales\)\s+KSh 223\.45[\s\S]*VAT payable\s+KSh 223\.45/);
  await shot(page, "vat-working");
  await page.goto("/reports?view=receivables");
  const owed = page.locator("[data-slot=aged-table]");
  assert.match(await owed.getByRole("row").filter({ hasText: "Wanjiru Traders" }).innerText({ timeout: 20_000 }), /Wanjiru Traders\s+KSh 2,220/);

  // The customer pays by M-PESA: the till's statement imported, its line matched to the invoice.
  await page.goto("/money/import");
  await page.getByRole("heading", { level: 1, name: "Import a statement" }).waitFor({ timeout: 20_000 });
  await page.getByLabel("Statement file").setInputFiles({ name: "mpesa-20-may.csv", mimeType: "text/csv", buffer: Buffer.from(MPESA) });
  // Reading the file loads the statement readers first: slow on a busy two-core machine.
  await page.getByText("Read as: M-PESA business statement").waitFor({ timeout: 60_000 });
  await page.getByRole("button", { name: "Save" }).click();
  await page.getByText("1 transaction imported").waitFor({ timeout: 20_000 });
  await page.goto("/money/review");
  await page.getByRole("button", { name: `Match ${sale.number}` }).click({ timeout: 20_000 });
  const matching = page.getByRole("dialog", { name: "Match this line" });
  await matching.getByText(new RegExp(`${sale.number} · Wanjiru Traders`)).waitFor();
  await shot(page, "match-invoice");
  await matching.getByRole("button", { name: "Match", exact: true }).click();
  await matching.waitFor({ state: "detached", timeout: 10_000 });
  assert.equal((await call("getInvoice", [sale.id])).status, "paid");
  await page.goto("/reports?view=receivables");
  await page.getByText("No customer owes you on this date").waitFor({ timeout: 20_000 });
  await shot(page, "receivables-settled");

  // The palette finds the customer and the invoice, each opening its own screen.
  const palette = page.getByRole("dialog", { name: "Search" });
  await page.keyboard.press("Control+k");
  await palette.getByRole("textbox", { name: "Search" }).fill("Wanjiru");
  await palette.getByRole("group", { name: "Invoices" }).getByRole("button", { name: new RegExp(`${sale.number}.*Wanjiru Traders · Paid`) }).waitFor({ timeout: 10_000 });
  await shot(page, "palette");
  await palette.getByRole("group", { name: "Customers and suppliers" }).getByRole("button", { name: /Wanjiru Traders/ }).click();
  await page.getByRole("heading", { level: 1, name: "Statement for Wanjiru Traders" }).waitFor({ timeout: 20_000 });
  await page.keyboard.press("Control+k");
  await palette.getByRole("textbox", { name: "Search" }).fill(sale.number);
  await palette.getByRole("group", { name: "Invoices" }).getByRole("button", { name: new RegExp(sale.number) }).click();
  await page.getByRole("heading", { level: 1, name: new RegExp(`Invoice ${sale.number}.*Paid`) }).waitFor({ timeout: 20_000 });

  // Sent to KRA: refused while its items have no KRA category, then in the books' words
  // once another window queued it first; KRA refuses that one, and it is sent again.
  const fiscal = page.locator("[data-slot=invoice-etims]");
  await fiscal.getByText("Not sent to KRA.").waitFor();
  await fiscal.getByRole("button", { name: "Send to KRA" }).click();
  await fiscal.getByText("Choose what Cooking oil 1L is on eTIMS (Settings → eTIMS invoices) to send it to KRA.").waitFor();
  assert.deepEqual(await call("etimsDocs", [{ invoiceId: sale.id }]), []);
  await shot(page, "etims-unmapped");
  const category = (name, taxType) => ({ key: name.toLowerCase(), name, itemClassCode: "50000000", packagingUnit: "NT", quantityUnit: "U", taxType });
  await call("etimsSaveItems", [[category("Maize flour 2kg", "B"), category("Cooking oil 1L", "B"), category("Exercise books", "C")]]);
  const elsewhere = await call("etimsEnqueue", [{ kind: "sale", invoiceId: sale.id, ref: sale.id, payload: { traderInvoiceNumber: sale.id }, subtotal: sale.subtotal, tax: sale.tax }]);
  await fiscal.getByRole("button", { name: "Send to KRA" }).click();
  await fiscal.getByText("This invoice is already on eTIMS.").waitFor();
  await fiscal.getByText("Waiting to be sent to KRA").waitFor();
  assert.equal(await fiscal.getByRole("button", { name: "Send to KRA" }).count(), 0);
  await shot(page, "etims-refused");
  assert.equal((await call("etimsDocs", [{ invoiceId: sale.id }])).length, 1, "nothing more was queued");
  await call("etimsUpdateDoc", [elsewhere.id, { state: "FAILED", errorCode: "rejected", error: "Item class code not valid" }]);
  await page.reload();
  await fiscal.getByText("KRA rejected it · Item class code not valid").waitFor({ timeout: 20_000 });
  await fiscal.getByRole("button", { name: "Send again" }).click();
  await page.getByText("Queued for KRA again").first().waitFor();
  await fiscal.getByText("Waiting to be sent to KRA").waitFor();
  const [queued] = await call("etimsDocs", [{ invoiceId: sale.id }]);
  assert.deepEqual([queued.id, queued.state, queued.errorCode, queued.attempts], [elsewhere.id, "pending_etims", "resubmitted", 0]);
  assert.deepEqual([queued.payload.traderInvoiceNumber, queued.payload.paymentType, queued.payload.customer.name], [sale.id, "MOBILE_MONEY", "Wanjiru Traders"]);
  assert.deepEqual(queued.payload.lines.map((row) => [row.name, row.itemClassCode, row.taxType, row.lineTotal]), [
    ["Maize flour 2kg", "50000000", "B", 75_000],
    ["Cooking oil 1L", "50000000", "B", 87_000],
    ["Exercise books", "50000000", "C", 60_000],
  ]);
  // The queue's runner found KRA not answering and put the next try off: it is asked again now.
  await call("etimsUpdateDoc", [queued.id, { attempts: 1, nextAttemptAt: "2026-05-20T09:30:00Z", errorCode: "upstream", error: "KRA's eTIMS isn't answering." }]);
  await page.reload();
  await fiscal.getByRole("button", { name: "Try again now" }).click({ timeout: 20_000 });
  await page.getByText("KRA is asked again at the next try").first().waitFor();
  assert.equal((await call("etimsDocs", [{ invoiceId: sale.id }]))[0].nextAttemptAt, null);
  await fiscal.getByRole("button", { name: "Try again now" }).waitFor({ state: "detached" });
  await fiscal.getByText("Waiting to be sent to KRA · KRA's eTIMS isn't answering.").waitFor();
  await dismissToasts(page);
  await shot(page, "etims-queued");
  assert.deepEqual(page.problems, []);
});

test("a few hundred invoices in tabs, with what is owed, on a desk and a phone", async () => {
  const { page, call } = await pageOnSetUpBook(harness, "/invoices");
  const customers = [];
  for (const name of ["Baraka Hardware", "Achieng Salon", "Kilimani Bakery", "Mutua Garage"]) customers.push(await call("upsertContact", [{ name, kind: "customer", paymentTermsDays: 30 }]));
  const writes = [];
  for (let i = 0; i < 240; i += 1) {
    const day = String(1 + (i % 19)).padStart(2, "0");
    const month = i % 3 === 0 ? "03" : i % 3 === 1 ? "04" : "05";
    writes.push(
      call("createInvoice", [
        {
          contactId: customers[i % 4].id,
          issueDate: `2026-${month}-${day}`,
          dueDate: `2026-${month}-${day}`,
          draft: i % 17 === 0,
          lines: [{ description: `Order ${i + 1}`, quantity: 1 + (i % 5), unitPrice: 10_000 + i * 100, taxRateBps: 0 }],
        },
      ]),
    );
  }
  const made = await Promise.all(writes);
  const paid = made.filter((invoice, i) => invoice.status === "issued" && i % 4 === 0);
  const accounts = await call("listAccounts");
  const cash = accounts.find((account) => account.role === "cash");
  for (const invoice of paid) await call("recordInvoicePayment", [invoice.id, { date: "2026-05-20", moneyAccountId: cash.id }]);
  const all = await call("listInvoices", [{}]);
  const owed = all.reduce((sum, invoice) => sum + invoice.outstanding, 0);

  await page.setViewportSize({ width: 1280, height: 900 });
  await page.reload();
  const owedText = page.locator("[data-slot=invoices-owed]");
  await owedText.waitFor({ timeout: 20_000 });
  assert.match(await owedText.innerText(), new RegExp((owed / 100).toLocaleString("en-KE", { minimumFractionDigits: 2 }).replace(/[.,]/g, "\\$&")));
  await page.getByRole("tab", { name: /^Overdue \(\d+\)$/ }).waitFor();
  await shot(page, "many");

  await page.getByRole("tab", { name: /^Drafts/ }).click();
  await page.waitForURL((url) => url.searchParams.get("tab") === "drafts");
  const drafts = all.filter((invoice) => invoice.status === "draft").length;
  await page.locator("[data-slot=data-grid-count]").getByText(`${drafts} invoices`).waitFor();

  await page.getByRole("tab", { name: /^All/ }).click();
  await page.getByRole("searchbox", { name: "Search Invoices" }).fill("Achieng");
  await page.locator("[data-slot=data-grid-count]").getByText(`${all.filter((invoice) => invoice.customerName === "Achieng Salon").length} invoices`).waitFor();

  await page.setViewportSize({ width: 390, height: 844 });
  await page.goto("/invoices?tab=overdue");
  await page.getByRole("heading", { level: 1, name: "Invoices" }).waitFor({ timeout: 20_000 });
  await page.locator("[data-slot=invoices-owed]").waitFor();
  // The phone's list is one long column of cards: its first screen is what matters.
  await page.screenshot({ path: path.join(SHOTS, "sales-invoice-road-phone-list.png") });
  const first = all.find((invoice) => invoice.status === "issued");
  await page.goto(`/invoices/${first.id}`);
  await page.getByRole("heading", { level: 1, name: new RegExp(`Invoice ${first.number}`) }).waitFor({ timeout: 20_000 });
  await shot(page, "phone-invoice");
  await page.goto("/invoices/new");
  await page.getByRole("heading", { level: 1, name: "New invoice" }).waitFor({ timeout: 20_000 });
  await shot(page, "phone-form");
  assert.deepEqual(page.problems, []);
});
