// The tax road on one Kenyan book, in Chromium through the real engine and the
// real core module, signed in on the fake service whose KRA gateway is in test
// mode: VAT on the tax screen with its due chip and the sales without VAT, the
// VAT3 Section B file, a purchase's eTIMS details checked with KRA on the purchase
// invoice check, the business's PIN proven, a nil VAT return filed from under the
// working for a month without postings, and a withholding certificate filed with
// the month's iTax worksheet saved.
// Screenshots go to build/web-screenshots/tax-road-*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import { kraOf } from "../../../tests/fakes/web-service/kra.mjs";
import { harnessForFile, pageOnSetUpBook, screenshots, waitUntil } from "./helpers.mjs";
import { entryPoster, paidWithholdingBills, signedInOnFake } from "./tax-seeds.mjs";

const shot = screenshots("tax-road");

// Mid-March in Nairobi: February's VAT return is due on the 20th, four days away,
// and January, before any posting, has nothing to declare.
const harness = await harnessForFile({ webService: true, clock: "2026-03-16T06:00:00Z" });
const fake = harness.webService;
const BUSINESS_PIN = "P000111222Q";
const CUSTOMER_PIN = "P052345678Y";
const ETIMS_INVOICE = "KRAMW0042012345";

const SALES_HEADER =
  '"PIN of Purchaser","Name of Purchaser","ETR Serial Number","Invoice Date","Invoice Number","Description of Goods/Services",' +
  '"Taxable Value (Ksh)","Amount of VAT (Ksh) (Taxable Value*16%)","Relevant Invoice Number","Relevant Invoice Date"\r\n';

// A full-page picture of a scrolled page repeats the sticky header mid-page.
const shotFromTop = async (page, name) => {
  await page.evaluate(() => globalThis.scrollTo(0, 0));
  await shot(page, name);
};

const nilFilings = () => fake.requests.filter((request) => request.path === "/api/kra/nil/file");

test("the tax road: VAT, its Section B file, an eTIMS check, a proven PIN, a nil return and a withholding certificate", async () => {
  await signedInOnFake(harness, "wanjiku@example.com", "Wanjiku Kamau");
  const kra = kraOf(fake.state);
  kra.invoices.set(ETIMS_INVOICE, {
    supplierName: "Rubis Energy Kenya",
    supplierPin: "P051234567X",
    salesDate: "2026-03-02",
    invoiceDate: "2026-03-02T09:30:00",
    customerPin: BUSINESS_PIN,
    total: 1_160_050,
    taxable: 1_000_050,
    tax: 160_000,
  });

  const { page, call } = await pageOnSetUpBook(harness, "/");
  await call("setBusinessProfile", [{ vatRegistered: true, taxId: BUSINESS_PIN }]);
  await call("upsertContact", [{ name: "Duka Bora Ltd", kind: "customer", taxId: CUSTOMER_PIN }]);
  const invoice = await call("createInvoice", [
    { customerName: "Duka Bora Ltd", issueDate: "2026-02-03", dueDate: "2026-03-05", lines: [{ description: "Maize flour", quantity: 2, unitPrice: 500_000, taxRateBps: 1600 }] },
  ]);
  assert.equal(invoice.status, "issued");
  const post = await entryPoster(call);
  await post("2026-02-10", "Stock bought with VAT", [["5000", 500_000], ["1300", 80_000], ["1000", -580_000]]);
  await post("2026-02-12", "Cash sale rung up without VAT", [["1000", 300_000], ["4000", -300_000]]);
  const diesel = await post("2026-03-02", "Diesel for the van", [["6300", 1_000_000], ["1300", 160_000], ["1000", -1_160_000]]);

  // VAT for February: due on the 20th, with the cash sale flagged.
  await page.setViewportSize({ width: 1280, height: 1000 });
  await page.goto("/tax");
  await page.getByRole("heading", { level: 1, name: "Tax" }).waitFor({ timeout: 20_000 });
  const list = page.locator("[data-slot=tax-workings]");
  const vat = list.getByRole("row").filter({ has: page.getByRole("link", { name: "VAT", exact: true }) });
  await vat.getByText("February 2026").waitFor();
  await vat.getByText(/^KSh\s?800\.00$/).waitFor(); // output 1,600 less input 800
  assert.equal(await vat.locator("[data-slot=due-chip]").innerText(), "20 Mar · 4 days");
  await vat.getByRole("link", { name: "VAT", exact: true }).click();
  await page.waitForURL((url) => url.searchParams.get("open") === "ke.vat");
  const detail = page.locator("[data-slot=tax-working-detail]");
  const note = detail.locator("[data-slot=sales-without-vat]");
  assert.match(await note.innerText({ timeout: 10_000 }), /KSh\s?3,000\.00 of sales has no VAT\. Check these sales before you file\./);
  assert.equal(await detail.locator("[data-slot=filing-panel]").count(), 0, "a month with VAT to pay is no nil return");
  await shot(page, "1-vat");

  // February's Section B holds the sale to the customer with a PIN.
  const tabs = page.getByRole("tablist", { name: "Tax views" });
  await tabs.getByRole("tab", { name: "iTax files" }).click();
  const files = page.locator("[data-slot=itax-files]");
  await files.getByRole("combobox", { name: "Month" }).click();
  await page.getByRole("option", { name: /^February 2026/ }).click();
  await page.getByRole("listbox").waitFor({ state: "hidden" });
  const sectionB = files.locator("[data-slot=itax-file][data-stem=vat3-section-b-sales]");
  await sectionB.getByText("1 sale to customers with a KRA PIN, KSh 10,000 before VAT.").waitFor({ timeout: 20_000 });
  const sectionBName = "tavoro-vat3-section-b-sales-2026-02-01-to-2026-02-28.csv";
  harness.host.files.nextChoice = { name: sectionBName };
  await sectionB.getByRole("button", { name: "CSV: VAT sales, Section B" }).click();
  await waitUntil(() => harness.host.files.written.has(sectionBName));
  assert.equal(harness.host.calls.findLast((request) => request.command === "choose_file").args.suggestedName, sectionBName);
  assert.equal(
    Buffer.from(harness.host.files.written.get(sectionBName)).toString("utf8"),
    `\uFEFF${SALES_HEADER}"${CUSTOMER_PIN}","Duka Bora Ltd","","03/02/2026","${invoice.number}","Maize flour","10000.00","1600.00","",""\r\n`,
  );
  await shot(page, "2-section-b");

  // The purchase invoice check: the diesel's eTIMS invoice checked with KRA and kept on its entry.
  await tabs.getByRole("tab", { name: /Purchase invoice check/ }).click();
  const todo = page.getByRole("region", { name: "To do" });
  const task = todo.locator("[data-slot=shield-task]").filter({ hasText: "Diesel for the van" });
  await task.getByRole("button", { name: "Add eTIMS details" }).click({ timeout: 20_000 });
  const etims = page.getByRole("dialog", { name: "eTIMS details" });
  await etims.getByRole("textbox", { name: "Supplier name" }).fill("Rubis Energy Kenya");
  await etims.getByRole("textbox", { name: "eTIMS invoice number" }).fill(ETIMS_INVOICE);
  await etims.getByRole("textbox", { name: "Supplier KRA PIN" }).fill("P051234567X");
  await etims.getByRole("button", { name: "Check with KRA" }).click();
  await etims.getByText("KRA has this invoice and it matches.").waitFor({ timeout: 20_000 });
  await etims.getByRole("button", { name: "Save" }).click();
  await etims.waitFor({ state: "hidden" });
  await page.getByRole("region", { name: "Checked (1)" }).getByText("Rubis Energy Kenya", { exact: true }).waitFor();
  const evidence = (await call("listPurchaseEvidence")).find((row) => row.entryId === diesel.id);
  assert.deepEqual(
    [evidence.supplierName, evidence.supplierTaxId, evidence.invoiceRef, evidence.invoiceDate],
    ["Rubis Energy Kenya", "P051234567X", ETIMS_INVOICE, "2026-03-02"],
  );
  assert.equal(fake.requests.filter((request) => request.path === "/api/kra/invoice-check").length, 1);
  await shot(page, "3-shield");

  // The business's PIN proven, so returns can be filed for it.
  await page.goto("/settings/kra");
  await page.getByRole("heading", { level: 1, name: "KRA" }).waitFor({ timeout: 20_000 });
  await page.getByRole("button", { name: "Prove another PIN" }).click();
  const prove = page.getByRole("dialog", { name: "Prove a PIN is yours" });
  await prove.getByLabel("KRA PIN").fill(BUSINESS_PIN);
  await prove.getByLabel("ID number").fill("12345678");
  await prove.getByLabel("Name").fill("Wanjiku Kamau");
  await prove.getByRole("button", { name: "Prove it's mine" }).click();
  await prove.waitFor({ state: "detached" });
  await page.getByRole("list", { name: "Proven PINs" }).getByText("Can file").waitFor();
  await shot(page, "4-pin-proven");

  // January ended without a posting: its nil VAT return is filed from under the working.
  await page.goto("/tax?open=ke.vat");
  await detail.getByRole("combobox", { name: "Period" }).click({ timeout: 20_000 });
  await page.getByRole("option", { name: "January 2026" }).click();
  const panel = detail.locator("[data-slot=filing-panel]");
  await panel.getByText("Your books show no income for this tax in this period.").waitFor({ timeout: 20_000 });
  assert.equal(await panel.getAttribute("data-state"), "ready");
  await shotFromTop(page, "5-filing-ready");
  await panel.getByRole("button", { name: "File a nil return" }).click();
  const filing = page.getByRole("dialog", { name: "Nil return: VAT, January 2026" });
  const send = filing.getByRole("button", { name: "File on iTax" });
  assert.equal(await send.isDisabled(), true, "nothing is sent before it is confirmed");
  await filing.getByLabel("I confirm I had no income for this tax in this period.").check();
  await send.click();
  await filing.waitFor({ state: "hidden" });
  await panel.getByText("Filed on", { exact: false }).waitFor();
  assert.equal(await panel.getAttribute("data-state"), "filed");
  assert.equal(nilFilings().length, 1, "the return is sent once");
  assert.deepEqual(nilFilings()[0].body, { pin: BUSINESS_PIN, obligationCode: "5", month: "01", year: "2026", confirmed: true });
  const ack = kra.filings[0].reply.ackNumber;
  await panel.getByText(ack, { exact: true }).waitFor();
  const kept = JSON.parse(await call("getMeta", ["kra.filings"]));
  assert.deepEqual(
    kept.map((record) => [record.workingId, record.kind, record.obligationCode, record.period, record.pin, record.ackNumber, record.sandbox]),
    [["ke.vat", "nil", "5", "2026-01", BUSINESS_PIN, ack, true]],
  );
  await shotFromTop(page, "6-filing-filed");

  // Withholding: a certificate number filed and March's iTax worksheet saved.
  await paidWithholdingBills(call);
  await page.goto("/bills/withholding");
  await page.getByRole("heading", { level: 1, name: "Withholding tax" }).waitFor({ timeout: 20_000 });
  await page.getByRole("button", { name: "Enter number for Acme Ltd" }).click();
  const certificate = page.getByRole("dialog", { name: "Certificate for Acme Ltd" });
  await certificate.getByLabel("Certificate number").fill("WHT2026030001");
  await certificate.getByRole("button", { name: "Save number" }).click();
  await page.getByText("Certificate filed").waitFor();
  await certificate.waitFor({ state: "hidden" });
  await page.getByRole("tab", { name: "By month" }).click();
  const march = page.getByRole("region", { name: "March 2026" });
  const worksheet = "itax-withholding-income-2026-03.csv";
  harness.host.files.nextChoice = { name: worksheet };
  await march.getByRole("button", { name: "iTax CSV · Income tax" }).click();
  await page.getByText("iTax CSV saved · 2 rows").waitFor();
  await waitUntil(() => harness.host.files.written.has(worksheet));
  assert.equal(
    Buffer.from(harness.host.files.written.get(worksheet)).toString("utf8").replace(/^\uFEFF/, ""),
    [
      '"UNVERIFIED WORKSHEET - not an iTax import file"',
      '"Supplier PIN","Supplier name","Payment date","Income type","Taxable value","Rate (%)","Tax withheld","Certificate number"',
      '"P051234567X","Acme Ltd","05/03/2026","Professional fees (resident)","10000.00","5.00","500.00","WHT2026030001"',
      '"","Bee <b>Farm</b>","09/03/2026","Professional fees (resident)","4000.00","5.00","200.00",""',
      "",
    ].join("\r\n"),
  );
  await shot(page, "7-withholding");
});
