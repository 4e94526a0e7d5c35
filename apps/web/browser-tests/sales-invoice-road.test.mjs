// The sales invoice's road on a Kenyan shop, in Chromium through the real engine with
// the clocks fixed: a customer added from the form, an invoice of three lines with VAT
// (one inclusive, one discounted, one zero-rated) refused while a quantity is negative,
// a discount is above its line or the date is in a locked period, then issued, saved
// as a PDF and read back, paid, the payment undone and the invoice voided with a
// reason. Screenshots of the list (empty, a few hundred invoices, a phone) and of the
// form's refusals go to build/web-screenshots/sales-invoice-road-*.png.
import assert from "node:assert/strict";
import path from "node:path";
import { test } from "node:test";
import { harnessForFile, pageOnSetUpBook, screenshots, SHOTS } from "./helpers.mjs";
import { dismissToasts, pdfText, pickDate, savedFile } from "./sales-helpers.mjs";

const shot = screenshots("sales-invoice-road");
const harness = await harnessForFile({ clock: "2026-05-20T07:00:00Z" });

const line = (form, index) => form.locator("[data-slot=sale-line]").nth(index);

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

test("an invoice from a new customer: refused, issued, printed, paid, undone and voided", async () => {
  const { page, call } = await pageOnSetUpBook(harness, "/invoices");
  await call("setBusinessProfile", [{ vatRegistered: true }]);
  await page.setViewportSize({ width: 1280, height: 900 });
  await page.reload();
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

  await fillLine(form, 0, { description: "Maize flour 2kg", quantity: "-3", price: "250", inclusive: true });
  await form.getByRole("button", { name: "Add a line" }).click();
  await fillLine(form, 1, { description: "Cooking oil 1L", quantity: "2", price: "400", discount: "50" });
  await form.getByRole("button", { name: "Add a line" }).click();
  await fillLine(form, 2, { description: "Exercise books", quantity: "10", price: "60", vat: "Zero-rated" });
  assert.match(await line(form, 1).locator("[data-slot=line-amount]").innerText(), /750\.00/, "the line's amount less its discount");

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

  await form.getByRole("button", { name: "Issue invoice" }).click();
  await page.waitForURL((url) => /^\/invoices\/[^/]+$/.test(url.pathname) && url.searchParams.get("sent") === "new", { timeout: 20_000 });
  const [invoice] = await call("listInvoices", [{}]);
  assert.equal(invoice.status, "issued");
  assert.deepEqual([invoice.subtotal, invoice.tax, invoice.total], [199_655, 22_345, 222_000], "the engine priced the three lines");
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

  for (const amount of ["1,000.00", "1,220.00"]) {
    await page.locator("[data-slot=invoice-payment]").filter({ hasText: amount }).getByRole("button", { name: "Undo" }).click();
    const undo = page.getByRole("dialog", { name: "Undo this payment?" });
    await undo.getByRole("button", { name: "Undo payment" }).click();
    await undo.waitFor({ state: "detached" });
  }
  await page.getByRole("heading", { level: 1, name: /Unpaid/ }).waitFor();
  assert.equal(await page.locator("[data-slot=invoice-payment]").filter({ hasText: "Undone" }).count(), 2);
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
