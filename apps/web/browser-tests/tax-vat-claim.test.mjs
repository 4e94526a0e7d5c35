// A VAT-registered shop's December on the tax screen, in Chromium through the real
// engine and the real core module: the VAT working claims the input VAT the Section F
// file claims and says what it leaves out, a month of more input than output reads as
// a credit to carry forward (bringing forward only what earlier returns claimed), and
// Section B carries the ETR serial of the sale KRA signed.
// Screenshots go to build/web-screenshots/tax-vat-claim-*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import { harnessForFile, pageOnSetUpBook, screenshots, waitUntil } from "./helpers.mjs";

const shot = screenshots("tax-vat-claim");

// The last day of December in Nairobi: December's return is due on 20 January.
const harness = await harnessForFile({ webService: true, clock: "2026-12-31T06:00:00Z" });
const CU_INVOICE = "KRACU0100000001/42";

test("the VAT working claims what Section F claims, a credit reads as one and Section B carries the ETR serial", async () => {
  const { page, call } = await pageOnSetUpBook(harness, "/");
  const accounts = await call("listAccounts");
  const id = (code) => accounts.find((account) => account.code === code).id;
  await call("setBusinessProfile", [{ vatRegistered: true, taxId: "A123456789B" }]);
  await call("setModuleEnabled", ["etims", true]);
  await call("upsertContact", [{ name: "Acme Ltd", kind: "customer", taxId: "P051234567X" }]);
  const sale = await call("createInvoice", [
    { customerName: "Acme Ltd", issueDate: "2026-12-05", dueDate: "2026-12-05", lines: [{ description: "Maize flour", quantity: 1, unitPrice: 1_525_000, taxRateBps: 1600 }] },
  ]);
  const queued = await call("etimsEnqueue", [{ kind: "sale", invoiceId: sale.id, ref: sale.id, payload: { traderInvoiceNumber: sale.id }, subtotal: sale.subtotal, tax: sale.tax }]);
  await call("etimsCompleteDoc", [
    queued.id,
    { signed: { invoiceNumber: CU_INVOICE, etimsUrl: "https://etims.example/verify/42", receiptNumber: "42", receiptSignature: "SIG-42", signedAt: "2026-12-05T10:00:00Z" } },
  ]);
  const spend = (memo, amount, date = "2026-12-10") =>
    call("recordMoney", [
      { direction: "out", amount, moneyAccountId: id("1000"), categoryAccountId: id("6300"), date, memo, contactId: null, vat: { class: "standard", rateBps: 1600 } },
    ]);
  // 12,000 of input VAT backed by an eTIMS invoice; 8,965.52 with nothing behind it yet.
  const duka = await spend("Stock from Duka", 8_700_000);
  await call("patchPurchaseEvidence", [duka.id, { supplierName: "Duka Ltd", supplierTaxId: "P051234567X", invoiceRef: "KRA/2026-0001", invoiceDate: "2026-12-10" }]);
  await spend("Stock from the market", 6_500_002);
  // November's return could not claim this purchase's 160 either, so it brings no credit into December.
  await spend("Stock from the wholesaler", 116_000, "2026-11-20");

  await page.setViewportSize({ width: 1280, height: 1000 });
  await page.goto("/tax");
  const screen = page.locator("[data-slot=tax-screen]");
  const card = screen.getByRole("link").filter({ hasText: "VAT credit" });
  await card.waitFor({ timeout: 20_000 });
  assert.match(await card.innerText(), /^VAT credit\s+KSh 9,560\.00\s+Credit to carry forward$/);
  assert.doesNotMatch(await card.innerText(), /Due/);
  await shot(page, "cards");

  await page.goto("/tax?open=ke.vat");
  const input = screen.getByRole("row").filter({ hasText: "Input VAT (on purchases)" });
  await input.waitFor({ timeout: 20_000 });
  assert.match(await input.innerText(), /KSh 12,000\.00/);
  await screen.getByText("1 purchase left out: no eTIMS invoice or supplier PIN yet. It would add KSh 8,965.52 of input VAT.").waitFor();
  const market = screen.getByRole("row").filter({ hasText: "Stock from the market, 10 Dec 2026" });
  assert.match(await market.innerText(), /KSh 8,965\.52 VAT: no eTIMS invoice number yet/);
  assert.match(await screen.getByRole("row").filter({ hasText: "VAT credit carried forward" }).innerText(), /KSh 9,560\.00/);
  assert.equal(await screen.getByRole("row").filter({ hasText: "VAT credit brought forward" }).count(), 0);
  await shot(page, "working");

  await page.goto("/tax?view=exports");
  const view = page.locator("[data-slot=itax-files]");
  const sectionF = view.locator("[data-slot=itax-file][data-stem=vat3-section-f-purchases]");
  await sectionF.getByText("1 purchase, KSh 12,000 input VAT.").waitFor({ timeout: 20_000 });
  await sectionF.getByText("1 purchase with KSh 8,965.52 VAT left out: no eTIMS invoice or supplier PIN yet.").waitFor();
  await shot(page, "files");

  const sectionB = view.locator("[data-slot=itax-file][data-stem=vat3-section-b-sales]");
  const name = "tavoro-vat3-section-b-sales-2026-12-01-to-2026-12-31.csv";
  harness.host.files.nextChoice = { name };
  await sectionB.getByRole("button", { name: "CSV: VAT sales, Section B" }).click();
  await waitUntil(() => harness.host.files.written.has(name));
  const [, row] = Buffer.from(harness.host.files.written.get(name)).toString("utf8").split("\r\n");
  assert.equal(row, `"P051234567X","Acme Ltd","${CU_INVOICE}","05/12/2026","${sale.number}","Maize flour","15250.00","2440.00","",""`);
});
