// A Kenyan shop's first month as a new user goes through it, in Chromium through the
// real engine and a real eTIMS agent whose KRA is the loopback counterpart: set up in
// the wizard (VAT-registered, KRA PIN, phone, M-PESA till, a bank and M-PESA opening
// balance), an invoice issued and paid by M-PESA, the month's M-PESA statement imported
// and its lines posted with the VAT of their categories (the invoice's payment on it
// offered as already recorded and linked, never posted again as a sale), the M-PESA
// account matched and signed off, stock bought on credit as a bill and paid in a
// payment run, a sale at the till under a cashier's PIN signed by KRA, and the month's
// VAT screen read against its iTax files and against what was typed. On the way: an
// idle minute with eTIMS set up counted (host calls and runner passes), the invoice's
// unknown item chosen on its form and the invoice signed on issue, the match signed off
// as at the statement's last line (so the day's till sales still come in), March's pay
// run paid on its pay date with the month's P&L to its last day, and the till sale's
// stock movement recorded as sent under the cashier's PIN; the flour KRA doesn't know
// yet named on the stock list and in the till's cart, where the manager picks its
// category with her PIN while the cashier holds the till. Needs the eTIMS host program
// (tavoro-etims-host, or $TAVORO_ETIMS_HOST); without it the road is skipped.
// Screenshots go to build/web-screenshots/shop-month-*.png.
import assert from "node:assert/strict";
import { after, test } from "node:test";
import { EtimsHost } from "../../../tools/web-harness/etims-host.mjs";
import { etimsHostBinary, STATION_PIN } from "./etims-station.mjs";
import { agreeAndCreate, engineCall, harnessForFile, next, pickCategory, screenshots, waitUntil } from "./helpers.mjs";
import { seedEmployees } from "./payroll-seeds.mjs";
import { dismissToasts, pickDate } from "./sales-helpers.mjs";

const shot = screenshots("shop-month");
// 09:00 in Nairobi on the last day of March 2026: the month is the book's first.
const CLOCK = "2026-03-31T06:00:00Z";
const CUSTOMER_PIN = "P051111111A";
// What is typed, in cents: each sale and purchase before VAT and its VAT at 16%.
const INVOICE = { net: 1_500_000, vat: 240_000 };
const INVOICE_DATE = "2026-03-12";
const PAID_DATE = "2026-03-16";
// The shop's M-PESA till in March, from the 12,000 it held at the end of February.
const STATEMENT = [
  "Account Holder:,DUKA LA MAMA",
  "Short Code:,5123456",
  "Time Period:,01/03/2026 - 31/03/2026",
  "Receipt No.,Completion Time,Initiation Time,Details,Transaction Status,Paid In,Withdrawn,Balance,Balance Confirmed,Reason Type,Other Party Info,Linked Transaction ID,A/C No.",
  'SCP1AA1AA1,2026-03-05 10:15:20,2026-03-05 10:15:20,Merchant Payment,Completed,"2,320.00",,"14,320.00",true,Pay Merchant,254722000444 - JANE WANJIRU,,',
  'SCP2BB2BB2,2026-03-10 12:40:00,2026-03-10 12:40:00,Pay Bill Online to 888880 - KPLC PREPAID,Completed,,"-1,160.00","13,160.00",true,Pay Bill Online,888880 - KPLC PREPAID,,',
  'SCP3CC3CC3,2026-03-10 12:40:00,2026-03-10 12:40:00,Business Payment Charge,Completed,,-12.00,"13,148.00",true,Pay Bill Charge,,SCP2BB2BB2,',
  // Baraka Hardware paying the invoice, whose payment is recorded before the statement comes.
  'SCP5EE5EE5,2026-03-16 09:05:00,2026-03-16 09:05:00,Merchant Payment,Completed,"17,400.00",,"30,548.00",true,Pay Merchant,254733000555 - BARAKA HARDWARE,,',
  'SCP4DD4DD4,2026-03-20 17:30:00,2026-03-20 17:30:00,Withdraw to bank account,Completed,,"-5,000.00","25,548.00",true,Business Transfer,Equity Bank,,',
  "",
].join("\n");
const SUPPLIER = "Unga Distributors";
const SUPPLIER_PIN = "P052222222B";
const STOCK = { net: 750_000, vat: 120_000 };
const TILL = { net: 40_000, vat: 6_400 };
const MPESA_SALE = { net: 200_000, vat: 32_000 };
const KPLC_VAT = 16_000;
const SUPPLIER_INVOICE = "KRAMW0012026000321";
// The month's VAT: every sale's is charged; only the bill backed by an eTIMS invoice is claimed.
const OUTPUT_VAT = INVOICE.vat + MPESA_SALE.vat + TILL.vat;
const INPUT_VAT = STOCK.vat;
const ksh = (cents) => (cents / 100).toLocaleString("en-KE", { minimumFractionDigits: 2 });
const shillings = (cents) => (cents / 100).toLocaleString("en-KE", { maximumFractionDigits: 2 });
const vatOn = (net) => Math.round(net * 0.16);

// The iTax file a button saves for the month, as its header and rows of fields.
async function savedCsv(harness, button, stem) {
  const name = `tavoro-${stem}-2026-03-01-to-2026-03-31.csv`;
  harness.host.files.nextChoice = { name };
  await button.click();
  await waitUntil(() => harness.host.files.written.has(name));
  const text = Buffer.from(harness.host.files.written.get(name)).toString("utf8").replace(/^\uFEFF/, "");
  const [header, ...rows] = text.split("\r\n").filter(Boolean).map((line) => [...line.matchAll(/"((?:[^"]|"")*)"/g)].map(([, field]) => field));
  return { header, rows };
}

// The cents of the column whose heading fits `heading`, summed over the rows.
function sum({ header, rows }, heading) {
  const at = header.findIndex((title) => heading.test(title));
  assert.notEqual(at, -1, `a column like ${heading} in ${header.join(", ")}`);
  return rows.reduce((total, row) => total + Math.round(Number(row[at]) * 100), 0);
}

const skip = etimsHostBinary ? false : "no eTIMS host program";

test("a Kenyan shop's first month, from set-up to the VAT return", { skip }, async () => {
  const agent = await EtimsHost.start(etimsHostBinary);
  const harness = await harnessForFile({ etimsAgent: agent, clock: CLOCK });
  after(() => agent.close());
  await agent.addKraDevice({ serial: "SN-300", tin: STATION_PIN });

  // Set-up: a shop of a few people, books from the 1st, its money and KRA details.
  const page = await harness.openPage("/setup", { viewport: { width: 1280, height: 1000 } });
  await page.getByRole("heading", { level: 1, name: "Set up your business" }).waitFor({ timeout: 20_000 });
  const businessId = harness.host.calls.find((call) => call.command === "db_request")?.args?.businessId;
  const call = (method, args = []) => engineCall(harness, businessId, method, args);
  await page.getByLabel("Business name").fill("Duka la Mama");
  await page.getByLabel("What does it do?").selectOption("shop");
  await page.getByRole("radio", { name: "2–19" }).check();
  await shot(page, "1-business");
  await next(page, "What does your business use?");
  await page.getByRole("button", { name: /More features · \d+/ }).click();
  await page.getByRole("switch", { name: "Payment runs" }).click();
  await shot(page, "2-features");
  await next(page, "Your money");
  await page.getByRole("textbox", { name: "Cash on hand" }).fill("5,000");
  await page.getByRole("textbox", { name: "M-PESA" }).fill("12,000");
  await page.getByRole("textbox", { name: "Bank account" }).fill("150,000");
  await shot(page, "3-money");
  await next(page, "Invoice and tax details");
  await page.getByLabel("Business phone").fill("0712 345 678");
  await page.getByRole("radio", { name: "Till" }).check();
  await page.getByLabel("Till number").fill("5123456");
  await page.getByLabel("KRA PIN").fill(STATION_PIN);
  await page.getByRole("switch", { name: "I'm registered for VAT" }).click();
  await agreeAndCreate(page, () => shot(page, "4-details"));
  await shot(page, "5-home");
  const profile = await call("getBusinessProfile");
  assert.deepEqual([profile.taxId, profile.vatRegistered, profile.tillNumber], [STATION_PIN, true, "5123456"]);

  // This computer becomes the shop's eTIMS station, from the eTIMS settings.
  await page.getByRole("link", { name: "Settings" }).first().click();
  await page.getByRole("link", { name: "eTIMS invoices" }).click();
  const etims = page.locator("[data-slot=etims-setup]").getByRole("tabpanel");
  await etims.getByLabel("KRA PIN").fill(STATION_PIN);
  await etims.getByLabel("Branch ID").fill("00");
  await etims.getByLabel("Device serial").fill("SN-300");
  await etims.getByLabel("Name of this computer").fill("Front desk");
  await etims.getByLabel("Business mobile number").fill("0712 345 678");
  await shot(page, "6-etims");
  await etims.getByRole("button", { name: "Set up this computer" }).click();
  // Pairing waits on the agent and the loopback KRA: slow on a busy two-core machine.
  await page.locator("[data-slot=etims-confirm]").getByText("Test Traders Ltd").waitFor({ timeout: 60_000 });
  await shot(page, "7-etims-confirm");
  await page.locator("[data-slot=etims-confirm]").getByRole("button").click();
  await shot(page, "7-etims-device");

  // Idle on Home with the device set up and nothing to send: a minute of the page's
  // clock brings at most one pass of the eTIMS runner and a few reads.
  await page.getByRole("link", { name: "Home" }).first().click();
  await page.getByText("Cash and this month").waitFor({ timeout: 20_000 });
  // Past the runners' start, with what they asked answered.
  await page.clock.runFor(4_000);
  await page.settled();
  const idleFrom = harness.host.calls.length;
  await page.clock.runFor(60_000);
  await page.settled();
  const idle = harness.host.calls.slice(idleFrom);
  const idlePasses = idle.filter((entry) => entry.command === "db_request" && entry.args?.method === "stockMoves").length;
  const idleNames = idle.map((entry) => entry.args?.method ?? entry.command);
  assert.ok(idlePasses <= 1, `${idlePasses} runner passes in an idle minute`);
  assert.ok(idle.length <= 40, `${idle.length} host calls in an idle minute: ${idleNames.join(", ")}`);

  // An invoice to a customer with a KRA PIN: 10 bags at 1,500 before VAT.
  await page.getByRole("link", { name: "Invoices" }).first().click();
  await page.getByRole("heading", { level: 1, name: "Invoices" }).waitFor({ timeout: 20_000 });
  await page.getByRole("link", { name: "New invoice" }).first().click();
  const form = page.getByRole("form", { name: "New invoice" });
  await form.getByRole("button", { name: "New customer" }).click();
  const customer = page.getByRole("dialog", { name: "New customer" });
  await customer.getByRole("textbox", { name: "Name" }).fill("Baraka Hardware");
  await shot(page, "8-new-customer");
  await customer.getByRole("textbox", { name: /^KRA PIN/ }).fill(CUSTOMER_PIN);
  await customer.getByRole("button", { name: "Save" }).click();
  await customer.waitFor({ state: "detached" });
  await pickDate(page, form, "Issue date", INVOICE_DATE);
  const invoiceLine = form.locator("[data-slot=sale-line]").first();
  await invoiceLine.getByLabel(/what was sold/).fill("Sugar 50kg");
  await invoiceLine.getByLabel("Quantity").fill("10");
  await invoiceLine.getByLabel("Price", { exact: true }).fill("1,500");
  // eTIMS has no item for the sugar yet: the form names it and it is chosen there.
  const unknown = form.locator("[data-slot=etims-lines]");
  await unknown.getByText("Sugar 50kg", { exact: true }).waitFor({ timeout: 20_000 });
  await shot(page, "9-invoice");
  await unknown.getByRole("button", { name: "Choose Sugar 50kg on eTIMS" }).click();
  const sugar = page.getByRole("dialog", { name: "Sugar 50kg on eTIMS" });
  await sugar.getByLabel("KRA category").fill("food");
  await sugar.getByRole("radio", { name: /Food, Beverage and Tobacco Products/ }).check();
  await shot(page, "9-invoice-etims-item");
  await sugar.getByRole("button", { name: "Save" }).click();
  await sugar.waitFor({ state: "detached", timeout: 10_000 });
  await unknown.waitFor({ state: "detached", timeout: 10_000 });
  await form.getByRole("button", { name: "Issue invoice" }).click();
  await page.getByRole("heading", { level: 1, name: /Invoice INV-/ }).waitFor({ timeout: 20_000 });
  // Issued with eTIMS on, the invoice goes to KRA without a "Send to KRA".
  await page.locator("[data-slot=invoice-etims]").getByText(/^Signed by KRA · /).waitFor({ timeout: 60_000 });
  await shot(page, "10-invoice-issued");
  const [invoice] = await call("listInvoices", [{}]);
  assert.deepEqual([invoice.subtotal, invoice.tax], [INVOICE.net, INVOICE.vat]);
  // Baraka pays it to the till on the 16th: recorded from the invoice, into M-PESA.
  await page.getByRole("button", { name: "Record payment" }).click();
  const paying = page.getByRole("dialog", { name: `Record a payment on ${invoice.number}` });
  assert.equal(await paying.getByLabel("Amount").inputValue(), ksh(INVOICE.net + INVOICE.vat));
  await paying.getByRole("combobox", { name: "Received into" }).click();
  await page.getByRole("option", { name: "M-PESA", exact: true }).click();
  await pickDate(page, paying, "Date", PAID_DATE);
  await paying.getByLabel("Reference").fill("SCP5EE5EE5");
  await shot(page, "10-invoice-payment");
  await paying.getByRole("button", { name: "Record payment" }).click();
  await paying.waitFor({ state: "detached" });
  await page.getByRole("heading", { level: 1, name: /Paid/ }).waitFor();
  const mpesa = (await call("listAccounts")).find((account) => account.role === "mobileMoney" && account.name === "M-PESA");
  const [baraka] = await call("listInvoicePayments", [invoice.id]);
  assert.deepEqual([baraka.date, baraka.moneyAccountId, baraka.amount], [PAID_DATE, mpesa.id, INVOICE.net + INVOICE.vat]);

  // The month's M-PESA statement, imported from the home screen's button.
  await page.getByRole("link", { name: "Home" }).first().click();
  await page.getByRole("button", { name: "Import M-PESA" }).or(page.getByRole("link", { name: "Import M-PESA" })).click();
  await page.getByRole("heading", { level: 1, name: "Import a statement" }).waitFor({ timeout: 20_000 });
  await page.getByLabel("Statement file").setInputFiles({ name: "mpesa-march.csv", mimeType: "text/csv", buffer: Buffer.from(STATEMENT) });
  await page.getByText("Read as: M-PESA business statement").waitFor({ timeout: 30_000 });
  await shot(page, "11-import");
  await page.getByRole("button", { name: "Save" }).click();
  await page.getByText("5 transactions imported").waitFor({ timeout: 20_000 });
  // Baraka's payment is in the books already: neither categorised nor more money to come.
  const imported = page.getByTestId("import-result");
  assert.match((await imported.innerText()).replace(/\s+/g, " "), /Found 5 Auto-categorised 3 Need you 2/);
  await page.getByTestId("balance-check").getByText("Statement closing balance KSh 25,548 matches your books once these are saved ✓").waitFor();
  await shot(page, "11-imported");
  // The statement names the book's own till: its lines go into M-PESA, where Baraka's payment is.
  assert.deepEqual([...new Set((await call("listStatementLines", [null])).map((line) => line.moneyAccountId))], [mpesa.id]);
  await page.getByRole("link", { name: "To review" }).click();
  await page.getByRole("heading", { level: 1, name: "Review statement lines" }).waitFor({ timeout: 20_000 });
  await page.locator('[data-slot="review-count"]').filter({ hasText: "5 lines" }).waitFor({ timeout: 20_000 });
  // The lines a rule already categorised are not counted as waiting, as the import said;
  // Baraka's payment is neither: the books already hold it.
  await page.getByText("3 suggested, 1 already recorded, 1 waiting for a category", { exact: true }).waitFor();
  const row = (text) => page.getByRole("row").filter({ hasText: text });
  const barakasLine = row("BARAKA HARDWARE");
  await barakasLine.getByText(new RegExp(`^Already recorded: Payment for ${invoice.number} — Baraka Hardware, 16 Mar$`)).waitFor();
  // Offered as that payment, not as a sale: no category, and Link before Post.
  assert.equal(await barakasLine.getByText("Suggested by a rule").count(), 0);
  assert.match(await barakasLine.getByRole("button", { name: /^Category for / }).innerText(), /Choose a category/);
  assert.equal(await barakasLine.getByRole("combobox", { name: /^VAT for / }).count(), 0);
  assert.match((await barakasLine.getByRole("button", { name: /^Post / }).getAttribute("class")) ?? "", /\bborder\b/, "Post steps back behind Link");
  await shot(page, "12-review");
  // The sale into Sales is offered with its VAT; the KPLC token carries VAT too.
  assert.match(await row("JANE WANJIRU").getByRole("combobox", { name: /^VAT for / }).innerText(), /VAT 16%/);
  await row("KPLC PREPAID").getByRole("combobox", { name: /^VAT for / }).click();
  await page.getByRole("option", { name: "VAT 16%" }).click();
  await pickCategory(page, row("Equity Bank"), "bank", /Bank account/);
  await shot(page, "13-review-chosen");
  // Every line picked and posted at once: Baraka's payment is not posted again as a sale.
  await page.getByRole("checkbox", { name: "Select all" }).check();
  await page.getByRole("button", { name: "Post selected" }).click();
  await row("Equity Bank").waitFor({ state: "detached", timeout: 20_000 });
  await page.locator('[data-slot="review-count"]').filter({ hasText: "1 line" }).waitFor({ timeout: 20_000 });
  await shot(page, "14-review-posted");
  // Linked to the payment, it is in the books once.
  await barakasLine.getByRole("button", { name: /^Link / }).click();
  const linking = page.getByRole("dialog", { name: "Match this line" });
  await linking.getByText(new RegExp(`Payment for ${invoice.number} — Baraka Hardware · already booked`)).waitFor();
  await shot(page, "14-review-link");
  await linking.getByRole("button", { name: "Match", exact: true }).click();
  await linking.waitFor({ state: "detached", timeout: 10_000 });
  await page.getByText("Nothing to review", { exact: true }).waitFor({ timeout: 20_000 });
  await shot(page, "14-review-done");
  const barakas = (await call("listStatementLines", ["posted"])).find((line) => line.reference === "SCP5EE5EE5");
  assert.equal(barakas?.entryId, baraka.entryId, "the line is linked to the payment's entry");
  // M-PESA holds what the statement says, and March's sales are the invoice's and Jane's once.
  const march = await call("balances", [{ to: "2026-03-31" }]);
  const balanceOf = (id) => march.find((balance) => balance.accountId === id)?.signed ?? 0;
  assert.equal(balanceOf(mpesa.id), 2_554_800);
  const salesAccounts = (await call("listAccounts")).filter((account) => account.type === "income");
  assert.equal(-salesAccounts.reduce((total, account) => total + balanceOf(account.id), 0), INVOICE.net + MPESA_SALE.net);

  // The M-PESA account matched as at the month's end and signed off.
  await page.getByRole("link", { name: "Match with bank" }).first().click();
  await page.getByRole("heading", { level: 1, name: "Match with bank" }).waitFor({ timeout: 20_000 });
  const search = page.getByRole("search", { name: "Bank match" });
  await search.getByRole("combobox", { name: "Account" }).click();
  await page.getByRole("option", { name: /M-PESA/ }).first().click();
  // In the books' first month the match starts at the statement's last line, not at a month
  // end before the books nor at today, whose till sales are still to come.
  const start = page.locator('[data-slot="recon-new"]');
  await start.getByText("Start the bank match of M-PESA as at 20 Mar 2026").waitFor({ timeout: 20_000 });
  await start.getByText(/^The imported statement says KSh 25,548\.00/).waitFor();
  await shot(page, "15-reconcile-start");
  assert.equal(await start.getByLabel("Statement balance").inputValue(), "25,548.00", "the statement's closing balance is offered");
  await start.getByRole("button", { name: "Save" }).click();
  const figures = page.locator('[data-slot="recon-figures"]');
  await figures.getByText("Matched").waitFor({ timeout: 20_000 });
  // The statement's own period, and its opening balance as the balance before that period.
  await page.locator('[data-slot="recon-statements"]').getByText(/^1 Mar 2026 to 31 Mar 2026 · opening KSh 12,000\.00/).waitFor();
  assert.match(await page.locator('[data-slot="roll-forward"]').innerText(), /^Roll-forward: KSh 12,000\.00 before 1 Mar 2026 and /);
  await shot(page, "17-reconcile-matched");
  await page.getByRole("button", { name: "Sign off", exact: true }).click();
  const signing = page.getByRole("dialog", { name: "Sign off this bank match" });
  await signing.getByLabel("Your name").fill("Mama Njeri");
  // The match's day is over, so signing it off leaves today's till sales free to come in.
  assert.equal(await signing.locator("[data-slot=recon-day-open]").count(), 0);
  await shot(page, "18-reconcile-sign");
  await signing.getByRole("button", { name: "Sign off", exact: true }).click();
  await signing.waitFor({ state: "detached", timeout: 10_000 });
  await page.locator('[data-slot="recon-signed"]').getByText("Signed off by Mama Njeri on 31 Mar 2026").waitFor();
  await shot(page, "18-reconcile-signed");

  // The supplier, with a KRA PIN and the bank account a payment run pays.
  await page.getByRole("link", { name: "Customers & suppliers" }).first().click();
  await page.getByRole("button", { name: "Add contact" }).first().click({ timeout: 20_000 });
  const contact = page.getByRole("dialog", { name: "Add a contact" });
  await contact.locator("label", { hasText: "Supplier" }).click();
  await contact.getByRole("textbox", { name: "Name" }).fill(SUPPLIER);
  await contact.getByRole("textbox", { name: /^KRA PIN/ }).fill(SUPPLIER_PIN);
  await contact.getByRole("button", { name: "Save" }).click();
  const sheet = page.getByRole("dialog", { name: SUPPLIER });
  const details = sheet.getByRole("form", { name: "Payment details" });
  await details.getByRole("textbox", { name: "Bank" }).fill("KCB");
  await details.getByRole("textbox", { name: "Account number" }).fill("1234567890");
  await details.getByRole("textbox", { name: "Name on the account" }).fill(SUPPLIER);
  await shot(page, "19-supplier");
  await details.getByRole("button", { name: "Save payment details" }).click();
  await page.getByText(`Payment details of ${SUPPLIER} saved`).waitFor();
  // A Kenyan book calls the tax number what KRA and the wizard call it.
  await sheet.getByText("KRA PIN", { exact: true }).waitFor();
  await page.keyboard.press("Escape");
  await sheet.waitFor({ state: "detached" });
  await page.getByRole("columnheader", { name: "KRA PIN" }).waitFor();

  // The item the shop sells, then fifty bags bought on credit through Stock in.
  await page.getByRole("link", { name: "Stock" }).first().click();
  await page.getByRole("heading", { level: 1, name: "Stock" }).waitFor({ timeout: 20_000 });
  await page.getByRole("button", { name: "Add item" }).first().click();
  const item = page.getByRole("dialog");
  await item.getByRole("heading", { name: "Add a stock item" }).waitFor();
  await item.getByLabel("Item name", { exact: true }).fill("Maize flour 2kg");
  await item.getByLabel("What you sell each for", { exact: true }).fill("232");
  await shot(page, "20-item");
  await item.getByRole("button", { name: "Save" }).click();
  await item.waitFor({ state: "hidden", timeout: 10_000 });
  await page.getByRole("row", { name: /Maize flour 2kg/ }).waitFor({ timeout: 10_000 });
  await page.getByRole("button", { name: "Stock in" }).click();
  const stockIn = page.getByRole("dialog");
  await stockIn.getByRole("heading", { name: "Stock in: Maize flour 2kg" }).waitFor();
  await stockIn.getByLabel("How many", { exact: true }).fill("50");
  await stockIn.getByRole("combobox", { name: "Supplier" }).click();
  await page.getByRole("option", { name: SUPPLIER }).click();
  const included = stockIn.getByRole("switch", { name: "Cost includes VAT" });
  if ((await included.getAttribute("aria-checked")) === "true") await included.click();
  await stockIn.getByLabel("What you paid for each, before VAT", { exact: true }).fill("150");
  assert.match(await stockIn.getByRole("combobox", { name: "Paid from" }).innerText(), /Not paid yet/);
  await shot(page, "21-stock-in");
  await stockIn.getByRole("button", { name: "Save" }).click();
  await stockIn.waitFor({ state: "hidden", timeout: 10_000 });
  await page.getByRole("row", { name: /Maize flour 2kg/ }).filter({ hasText: "50" }).waitFor({ timeout: 10_000 });
  await shot(page, "22-stock");

  // The bill it made, in Bills; paid in a payment run from the bank.
  await page.getByRole("link", { name: "Bills" }).first().click();
  await page.getByRole("heading", { level: 1, name: "Bills" }).waitFor({ timeout: 20_000 });
  const [bill] = await call("listBills");
  assert.deepEqual([bill.status, bill.subtotal, bill.tax], ["open", STOCK.net, STOCK.vat]);
  const billRow = page.getByRole("row", { name: new RegExp(bill.number) });
  await billRow.waitFor();
  assert.match((await billRow.innerText()).replace(/\s+/g, " "), new RegExp(`${SUPPLIER}.*KSh ?8,700`));
  await shot(page, "23-bills");
  // The supplier's eTIMS invoice behind the bill, so its input VAT can be claimed.
  await billRow.click();
  const evidence = page.getByRole("form", { name: "Purchase evidence" });
  await evidence.getByLabel("eTIMS invoice number").fill(SUPPLIER_INVOICE);
  // The PIN typed on the supplier is already there.
  assert.equal(await evidence.getByLabel("Supplier's KRA PIN").inputValue(), SUPPLIER_PIN);
  await dismissToasts(page);
  await shot(page, "23-bill-evidence");
  await evidence.getByRole("button", { name: "Save evidence" }).click();
  await page.getByRole("region", { name: "Notifications" }).getByText("Evidence saved").first().waitFor();
  await page.getByRole("link", { name: "Bills" }).first().click();
  await page.getByRole("link", { name: "Payment runs" }).or(page.getByRole("button", { name: "Payment runs" })).first().click();
  await page.getByRole("link", { name: "New payment run" }).or(page.getByRole("button", { name: "New payment run" })).first().click({ timeout: 20_000 });
  await page.getByRole("heading", { level: 1, name: "New payment run" }).waitFor({ timeout: 20_000 });
  await page.getByRole("table", { name: "Bills due" }).getByText(bill.number).waitFor({ timeout: 20_000 });
  await shot(page, "24-run-new");
  // The run pays from the bank, which sends the supplier's transfer.
  assert.match(await page.getByRole("combobox", { name: "Paid from" }).innerText(), /Bank account/);
  await page.getByRole("button", { name: "Preview" }).click();
  const paid = page.getByRole("table", { name: "Suppliers paid" }).locator("tbody tr");
  await paid.first().waitFor();
  assert.match((await paid.first().innerText()).replace(/\s+/g, " "), new RegExp(`${SUPPLIER} bank transfer KSh ?8,700`));
  await shot(page, "25-run-preview");
  await page.getByRole("button", { name: "Save run" }).click();
  await page.getByRole("button", { name: "Submit" }).click();
  await page.getByRole("button", { name: "Confirm payment" }).click({ timeout: 20_000 });
  const confirm = page.getByRole("dialog", { name: "Confirm what the bank paid" });
  await confirm.getByRole("textbox").first().fill("KCB-2026-0331");
  await shot(page, "26-run-confirm");
  await confirm.getByRole("button", { name: "Confirm payment" }).click();
  await page.getByText(/Paid KSh ?8,700 to 1 supplier$/).waitFor({ timeout: 20_000 });
  await shot(page, "27-run-paid");
  assert.equal((await call("getBill", [bill.id])).status, "paid");
  const [run] = await call("listPaymentRuns");
  assert.equal(run.input.moneyAccountId, (await call("listAccounts")).find((account) => account.role === "bank").id, "the run paid from the bank");

  // March's pay run for Amina, paid by M-PESA: recorded, and paid on its pay date, the
  // month's last day, from the account her pay goes through.
  seedEmployees(harness, businessId, [["emp-amina", "Amina Wanjiru", 5_000_000, "A123456789B"]]);
  const payRun = await call("createPayrollRun", [{ period: "2026-03", frequency: "monthly", payDate: "2026-03-31", kind: "regular" }]);
  await page.goto(`/payroll/${payRun.id}`);
  await page.getByRole("heading", { level: 1, name: "March 2026" }).waitFor({ timeout: 20_000 });
  await page.getByRole("button", { name: "Approve and record" }).click();
  await page.getByRole("dialog").getByLabel("Approved by").fill("Mama Njeri");
  await page.getByRole("dialog").getByRole("button", { name: "Approve and record" }).click();
  await page.getByRole("dialog").waitFor({ state: "hidden", timeout: 20_000 });
  // Each card says what it adds up: both shares of NSSF and of the housing levy.
  const totalsStrip = page.getByLabel("Totals");
  await totalsStrip.getByText("NSSF (both shares)").waitFor();
  await totalsStrip.getByText("Housing levy (both shares)").waitFor();
  const payBalances = page.getByRole("table", { name: "Balances" });
  await payBalances.getByRole("button", { name: "Pay Amina Wanjiru" }).click();
  const payDialog = page.getByRole("dialog");
  await payDialog.getByRole("combobox", { name: "Paid from" }).filter({ hasText: /M-PESA/ }).waitFor({ timeout: 10_000 });
  await shot(page, "28-pay-amina");
  // M-PESA's bank match is signed off to today, so this month's pay goes from the bank.
  await payDialog.getByRole("combobox", { name: "Paid from" }).click();
  await page.getByRole("option", { name: /Bank account/ }).click();
  await payDialog.getByRole("button", { name: "Pay", exact: true }).click();
  await payDialog.waitFor({ state: "hidden", timeout: 20_000 });
  const [amina] = (await call("payrollPayments", [payRun.id])).filter((payment) => payment.input.employeeId === "emp-amina");
  const bankId = (await call("listAccounts")).find((account) => account.role === "bank").id;
  assert.deepEqual([amina.input.date, amina.input.moneyAccountId], ["2026-03-31", bankId]);
  // Net pay paid; the deductions are still owed, and the run says so.
  await page.locator("[data-slot=run-left-to-pay]").getByText(/ left to pay: PAYE, /).waitFor({ timeout: 20_000 });
  await page.getByText("Net pay paid", { exact: true }).first().waitFor();
  await shot(page, "28-run-paid");
  // The month's profit and loss to its last day, the pay run's cost in it.
  await page.goto("/reports?preset=custom&from=2026-03-01&to=2026-03-31");
  await page.getByRole("radio", { name: "Pick dates" }).waitFor({ timeout: 20_000 });
  await page.getByRole("button", { name: /^Salaries & wages KSh/ }).waitFor({ timeout: 20_000 });
  await page.getByText("Loss", { exact: true }).first().waitFor();
  await shot(page, "28-month-pnl");

  // Nobody has picked the flour's KRA category yet: the stock list says so before the till would refuse it.
  await page.getByRole("link", { name: "Stock" }).first().click();
  await page.locator("[data-slot=stock-etims-missing]").getByText("1 item on sale has no eTIMS category yet", { exact: false }).waitFor({ timeout: 20_000 });
  await page.getByRole("row").filter({ hasText: "Maize flour 2kg" }).getByText("No eTIMS category").waitFor();
  await shot(page, "28-stock-no-category");
  // The till's people: a manager, and a cashier she lets in with her PIN.
  await page.getByRole("link", { name: "Till" }).first().click();
  await page.getByRole("heading", { level: 1, name: "Till" }).waitFor({ timeout: 20_000 });
  await dismissToasts(page);
  await shot(page, "27-till");
  await page.getByRole("button", { name: "Open till" }).click();
  await page.getByRole("link", { name: "Sessions" }).click();
  const pins = page.getByText("Till PINs");
  await pins.waitFor({ timeout: 20_000 });
  const addPerson = async (name, role, pin, managerPin) => {
    await page.getByRole("button", { name: "Add person" }).click();
    const person = page.getByRole("dialog", { name: "Add person" });
    await person.getByLabel("Name").fill(name);
    await person.getByRole("combobox", { name: "Till role" }).click();
    await page.getByRole("option", { name: role }).click();
    await person.getByLabel("PIN", { exact: true }).fill(pin);
    if (managerPin) await person.getByLabel("Your manager PIN").fill(managerPin);
    await shot(page, `28-pin-${role.toLowerCase()}`);
    await person.getByRole("button", { name: "Save" }).click();
    await person.waitFor({ state: "detached", timeout: 10_000 });
  };
  await addPerson("Wanjiku", "Manager", "246810");
  await addPerson("Otieno", "Cashier", "1357", "246810");
  await shot(page, "29-pins");

  // Two bags sold under Otieno's PIN, signed by KRA before the receipt prints.
  await page.getByRole("link", { name: "Till" }).first().click();
  await page.getByText("Who's at the till?").waitFor({ timeout: 20_000 });
  await page.getByRole("button", { name: /Otieno/ }).click();
  await page.getByLabel("PIN", { exact: true }).fill("1357");
  await page.getByRole("button", { name: "Start" }).click();
  await dismissToasts(page);
  await shot(page, "30-till-cashier");
  await page.getByRole("button", { name: "Cashier: Otieno" }).waitFor({ timeout: 10_000 });
  const flour = page.getByRole("list", { name: "Items" }).getByRole("button", { name: /Maize flour 2kg/ });
  // The cart names the flour before payment; Wanjiku picks its category there with her PIN.
  await flour.click();
  const unknownAtTill = page.locator("[data-slot=till-etims-missing]");
  await unknownAtTill.getByText("Call a manager: they can choose it here with their PIN.", { exact: false }).waitFor({ timeout: 20_000 });
  await shot(page, "30-till-no-category");
  await unknownAtTill.getByRole("button", { name: "Choose Maize flour 2kg on eTIMS" }).click();
  const mapping = page.getByRole("dialog", { name: "Maize flour 2kg on eTIMS" });
  await mapping.getByLabel("KRA category").fill("food");
  await mapping.getByRole("radio", { name: /Food, Beverage and Tobacco Products/ }).check();
  await mapping.getByRole("button", { name: "Save" }).click();
  const managerAsked = page.getByRole("dialog", { name: "Manager's PIN" });
  await managerAsked.getByText("Otieno holds the till as cashier", { exact: false }).waitFor({ timeout: 10_000 });
  await managerAsked.getByLabel("Wanjiku's PIN").fill("246810");
  await shot(page, "30-till-manager-pin");
  await managerAsked.getByRole("button", { name: "Approve" }).click();
  await mapping.waitFor({ state: "detached", timeout: 10_000 });
  await unknownAtTill.waitFor({ state: "detached", timeout: 10_000 });
  assert.ok((await call("etimsItems")).some((item) => item.key === "maize flour 2kg"), "the flour's category is kept");
  // Wanjiku now holds the till; she locks it and Otieno switches back in to sell.
  await page.getByRole("button", { name: "Manager: Wanjiku" }).click();
  await page.getByText("Who's at the till?").waitFor({ timeout: 20_000 });
  await page.getByRole("button", { name: /Otieno/ }).click();
  await page.getByLabel("PIN", { exact: true }).fill("1357");
  await page.getByRole("button", { name: "Start" }).click();
  await page.getByRole("button", { name: "Cashier: Otieno" }).waitFor({ timeout: 10_000 });
  await dismissToasts(page);
  await flour.click();
  await flour.click();
  await shot(page, "30-till-cart");
  await page.getByRole("button", { name: /^Pay KSh 464/ }).first().click();
  const payment = page.getByRole("dialog", { name: "Payment" });
  await payment.getByRole("radio", { name: "Cash" }).click();
  await payment.getByLabel("Cash amount").fill("500");
  await page.getByRole("button", { name: "Complete sale" }).click();
  const done = page.getByRole("dialog", { name: /Sale recorded/ });
  await done.locator("[data-slot=till-receipt] pre").waitFor({ timeout: 20_000 });
  await shot(page, "31-till-receipt");
  await done.locator("[data-slot=signature]").getByText(/Signed by KRA · /).waitFor({ timeout: 20_000 });
  await shot(page, "31-till-signed");
  await done.getByRole("button", { name: "Next sale" }).click();
  const [sale] = await call("posSales", [{}]);
  assert.ok(sale.cuNumber, "the sale carries KRA's invoice number");
  // The sale's stock movement goes to KRA and is recorded so, Otieno still at the till.
  const saleMove = async () => (await call("stockMoves", [{}])).find((move) => move.kind === "sale");
  await waitUntil(async () => (await saleMove())?.etimsState === "sent", 30_000);
  assert.equal((await saleMove()).etimsError, null);
  await page.getByRole("button", { name: "Cashier: Otieno" }).waitFor();

  // The month's VAT on the tax screen, then its iTax files.
  await page.getByRole("link", { name: "Tax" }).first().click();
  const screen = page.locator("[data-slot=tax-screen]");
  await screen.waitFor({ timeout: 20_000 });
  await shot(page, "32-tax");
  await page.goto("/tax?open=ke.vat");
  const detail = page.locator("[data-slot=tax-working-detail]");
  await detail.waitFor({ timeout: 20_000 });
  await detail.getByText("Output VAT (on sales)").waitFor({ timeout: 20_000 });
  const vatRow = (label) => detail.getByRole("row").filter({ hasText: label });
  assert.match(await vatRow("Output VAT (on sales)").innerText(), new RegExp(ksh(OUTPUT_VAT)));
  assert.match(await vatRow("Input VAT (on purchases)").innerText(), new RegExp(ksh(INPUT_VAT)));
  assert.match(await vatRow("VAT payable").innerText(), new RegExp(ksh(OUTPUT_VAT - INPUT_VAT)));
  await detail.getByText(`1 purchase left out: no eTIMS invoice or supplier PIN yet. It would add KSh ${ksh(KPLC_VAT)} of input VAT.`).waitFor({ timeout: 20_000 });
  await shot(page, "33-vat");
  await page.goto("/tax?view=exports");
  const files = page.locator("[data-slot=itax-files]");
  await files.waitFor({ timeout: 20_000 });
  const sectionB = files.locator("[data-slot=itax-file][data-stem=vat3-section-b-sales]");
  await sectionB.getByText(`1 sale to customers with a KRA PIN, KSh ${shillings(INVOICE.net)} before VAT.`).waitFor({ timeout: 20_000 });
  await sectionB.getByText(`Type KSh ${shillings(MPESA_SALE.net + TILL.net)} as sales to customers not registered for VAT.`).waitFor();
  const sectionF = files.locator("[data-slot=itax-file][data-stem=vat3-section-f-purchases]");
  await sectionF.getByText(`1 purchase, KSh ${shillings(INPUT_VAT)} input VAT.`).waitFor();
  await sectionF.getByText(`1 purchase with KSh ${shillings(KPLC_VAT)} VAT left out: no eTIMS invoice or supplier PIN yet.`).waitFor();
  await shot(page, "34-itax");
  // The files themselves: Section B's VAT and what is typed for customers without a PIN
  // make the screen's output VAT; Section F's VAT is its input VAT.
  const sales = await savedCsv(harness, sectionB.getByRole("button", { name: "CSV: VAT sales, Section B" }), "vat3-section-b-sales");
  assert.deepEqual([sum(sales, /^Taxable Value/), sum(sales, /^Amount of VAT/)], [INVOICE.net, INVOICE.vat]);
  assert.equal(sum(sales, /^Amount of VAT/) + vatOn(MPESA_SALE.net + TILL.net), OUTPUT_VAT);
  const purchases = await savedCsv(harness, sectionF.getByRole("button", { name: "CSV: VAT purchases, Section F" }), "vat3-section-f-purchases");
  assert.deepEqual([purchases.rows.length, sum(purchases, /^Taxable Value/), sum(purchases, /^Amount of VAT/)], [1, STOCK.net, INPUT_VAT]);
  await page.getByRole("link", { name: "Home" }).first().click();
  await page.getByText("Cash and this month").waitFor();
  await dismissToasts(page);
  await shot(page, "35-home");
  assert.deepEqual(page.problems, []);
});
