// The tax screen's iTax files on a VAT-registered Kenyan book, in Chromium through the
// real engine and the real core module: this month's sales to a customer with a KRA
// PIN and to one without, and the Section B file saved byte for byte.
// Screenshots go to build/web-screenshots/tax-itax-files-*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import { harnessForFile, pageOnSetUpBook, screenshots, waitUntil } from "./helpers.mjs";

const shot = screenshots("tax-itax-files");

const harness = await harnessForFile({ webService: true });

// The book's today: Nairobi is three hours ahead of UTC all year.
const TODAY = new Date(Date.now() + 3 * 3_600_000).toISOString().slice(0, 10);
const MONTH_START = `${TODAY.slice(0, 8)}01`;
const MONTH_LABEL = new Intl.DateTimeFormat("en-GB", { month: "long", year: "numeric", timeZone: "UTC" }).format(new Date(`${MONTH_START}T00:00:00Z`));
const SLASHED = (day) => `${day.slice(8, 10)}/${day.slice(5, 7)}/${day.slice(0, 4)}`;

const SALES_HEADER =
  '"PIN of Purchaser","Name of Purchaser","ETR Serial Number","Invoice Date","Invoice Number","Description of Goods/Services",' +
  '"Taxable Value (Ksh)","Amount of VAT (Ksh) (Taxable Value*16%)","Relevant Invoice Number","Relevant Invoice Date"\r\n';

/** The tax screen's iTax files, for this month. */
async function thisMonthsFiles(page) {
  await page.goto("/tax?view=exports");
  const view = page.locator("[data-slot=itax-files]");
  await view.waitFor({ timeout: 20_000 });
  await view.getByRole("combobox", { name: "Month" }).click();
  await page.getByRole("option", { name: `${MONTH_LABEL} (this month)` }).click();
  await page.getByRole("listbox").waitFor({ state: "hidden" });
  return view;
}

test("iTax files: this month's Section B holds the sale to the customer with a KRA PIN", async () => {
  const { page, call } = await pageOnSetUpBook(harness, "/");
  await call("setBusinessProfile", [{ vatRegistered: true, taxId: "A123456789B" }]);
  await call("upsertContact", [{ name: "Acme Ltd", kind: "customer", taxId: "P051234567X" }]);
  const acme = await call("createInvoice", [
    { customerName: "Acme Ltd", issueDate: MONTH_START, dueDate: TODAY, lines: [{ description: "Maize flour", quantity: 2, unitPrice: 50_000, taxRateBps: 1600 }] },
  ]);
  assert.equal(acme.status, "issued");
  await call("createInvoice", [
    { customerName: "Walk-in", issueDate: MONTH_START, dueDate: TODAY, lines: [{ description: "Bread", quantity: 1, unitPrice: 50_000, taxRateBps: 1600 }] },
  ]);

  await page.setViewportSize({ width: 1280, height: 1000 });
  const view = await thisMonthsFiles(page);

  const sectionB = view.locator("[data-slot=itax-file][data-stem=vat3-section-b-sales]");
  await sectionB.getByText("1 sale to customers with a KRA PIN, KSh 1,000 before VAT.").waitFor({ timeout: 20_000 });
  await sectionB.getByText("Type KSh 500 as sales to customers not registered for VAT.").waitFor();
  assert.equal(await view.locator("[data-stem=vat3-section-d-sales]").count(), 0, "no sales at 8%");
  await shot(page, "month");

  const name = `tavoro-vat3-section-b-sales-${MONTH_START}-to-${TODAY}.csv`;
  harness.host.files.nextChoice = { name };
  await sectionB.getByRole("button", { name: "CSV: VAT sales, Section B" }).click();
  await page.getByText("Download started").waitFor();
  await waitUntil(() => harness.host.files.written.has(name));
  const chosen = harness.host.calls.findLast((request) => request.command === "choose_file").args;
  assert.equal(chosen.suggestedName, name);
  const bytes = Buffer.from(harness.host.files.written.get(name));
  assert.equal(
    bytes.toString("utf8"),
    `\uFEFF${SALES_HEADER}"P051234567X","Acme Ltd","","${SLASHED(MONTH_START)}","${acme.number}","Maize flour","1000.00","160.00","",""\r\n`,
  );

  await page.setViewportSize({ width: 390, height: 844 });
  await shot(page, "month-narrow");
});

test("iTax files: stock bought on a bill with its eTIMS invoice is claimed in Section F and listed in the eTIMS purchases list alike", async () => {
  const { page, call } = await pageOnSetUpBook(harness, "/");
  await call("setModuleEnabled", ["purchases", true]);
  await call("setBusinessProfile", [{ vatRegistered: true, taxId: "A123456789B" }]);
  // The PIN is typed on the supplier only, as a shop does once.
  const supplier = await call("upsertContact", [{ name: "Unga Distributors", kind: "supplier", taxId: "P052222222B" }]);
  await call("saveStockItem", [{ name: "Maize flour 2kg", openingQuantity: 0, cost: 15_000, date: MONTH_START }]);
  const [flour] = await call("stockItems", [{ search: "Maize" }]);
  const bill = await call("createBill", [
    { contactId: supplier.id, issueDate: MONTH_START, lines: [{ itemId: flour.id, description: "Maize flour 2kg", quantity: 50, unitPrice: 15_000, taxClass: "standard", taxRateBps: 1600 }] },
  ]);
  await call("issueBill", [bill.id]);

  await page.setViewportSize({ width: 1280, height: 1000 });
  await page.goto(`/bills/${bill.id}`);
  const evidence = page.getByRole("form", { name: "Purchase evidence" });
  await evidence.getByLabel("eTIMS invoice number").fill("KRAMW0012026000321");
  await evidence.getByRole("button", { name: "Save evidence" }).click();
  await page.getByRole("region", { name: "Notifications" }).getByText("Evidence saved").first().waitFor({ timeout: 20_000 });

  const view = await thisMonthsFiles(page);
  const sectionF = view.locator("[data-slot=itax-file][data-stem=vat3-section-f-purchases]");
  await sectionF.getByText("1 purchase, KSh 1,200 input VAT.").waitFor({ timeout: 20_000 });
  const listed = view.locator("[data-slot=itax-file][data-stem=etims-purchases]");
  await listed.getByText("1 purchase with a checked eTIMS invoice and supplier PIN.").waitFor({ timeout: 20_000 });
  await shot(page, "stock-bill");
});
