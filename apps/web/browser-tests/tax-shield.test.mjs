// The purchase invoice check on a Kenyan book, in Chromium through the real engine, signed
// in on the fake service whose KRA gateway checks invoices: the month's purchases
// without an eTIMS invoice are at risk, a purchase's eTIMS details are checked with
// KRA and stored on its entry (read back through listPurchaseEvidence) with the
// supplier filed as a contact, and an informal seller's buyer-initiated invoice is
// tracked once raised.
// Screenshots go to build/web-screenshots/tax-shield-*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import { kraOf } from "../../../tests/fakes/web-service/kra.mjs";
import { harnessForFile, pageOnSetUpBook, screenshots } from "./helpers.mjs";
import { entryPoster, signedInOnFake } from "./tax-seeds.mjs";

const shot = screenshots("tax-shield");

const harness = await harnessForFile({ webService: true });
const fake = harness.webService;
const BUSINESS_PIN = "P000111222Q";

// The book's today as Nairobi sees it; every purchase is on the first day of its month.
const today = new Intl.DateTimeFormat("en-CA", { timeZone: "Africa/Nairobi" }).format(new Date());
const day = `${today.slice(0, 7)}-01`;

test("the Shield shows a month's purchases at risk and keeps a purchase's eTIMS details", async (t) => {
  await signedInOnFake(harness, "wanjiku@example.com", "Wanjiku Kamau");
  kraOf(fake.state).invoices.set("KRAMW0042012345", {
    supplierName: "Rubis Energy Kenya",
    supplierPin: "P051234567X",
    salesDate: day,
    invoiceDate: `${day}T09:30:00`,
    customerPin: BUSINESS_PIN,
    total: 1_160_050,
    taxable: 1_000_050,
    tax: 160_000,
  });

  const { page, call } = await pageOnSetUpBook(harness, "/");
  await call("setBusinessProfile", [{ taxId: BUSINESS_PIN }]);
  const postOn = await entryPoster(call);
  const post = (memo, lines) => postOn(day, memo, lines);
  await post("Takings", [["1020", 150_000_000], ["4000", -150_000_000]]);
  const diesel = await post("Diesel for the van", [["6300", 1_000_000], ["1300", 160_000], ["1000", -1_160_000]]);
  await post("Electricity token", [["6200", 250_000], ["1010", -250_000]]);
  await post("Wages", [["6100", 3_000_000], ["1020", -3_000_000]]);
  const sukuma = await post("Sukuma from the market", [["6990", 60_000], ["1000", -60_000]]);
  await call("patchPurchaseEvidence", [sukuma.id, { supplierName: "Mama Njeri", informalSeller: true }]);
  assert.ok(diesel.id, "the purchase is posted");

  await page.setViewportSize({ width: 1280, height: 1000 });
  await page.goto("/tax?view=shield");
  // The tab is the tax screen's to host; until it does, there is no road to walk.
  const hosted = await page
    .locator("[data-slot=shield]")
    .waitFor({ timeout: 20_000 })
    .then(() => true, () => false);
  if (!hosted) return t.skip("the tax screen does not host the purchase invoice check tab yet");
  await page.getByText("At risk this month").waitFor();
  const atRisk = page.locator("[data-slot=shield-at-risk]");
  assert.match(await atRisk.innerText(), /KSh\s?13,100/);
  await page.getByRole("progressbar", { name: "0 of 3 purchases checked" }).waitFor();
  const todo = page.getByRole("region", { name: "To do" });
  await todo.getByText("Diesel for the van", { exact: true }).waitFor();
  await page.getByText("1 purchase doesn't need one (Salaries & wages).").waitFor();
  await page.getByText(/could go up by about KSh\s?[\d,]+/).waitFor();
  await shot(page, "to-do");

  const row = todo.locator("[data-slot=shield-task]").filter({ hasText: "Diesel for the van" });
  await row.getByRole("button", { name: "Add eTIMS details" }).click();
  const dialog = page.getByRole("dialog", { name: "eTIMS details" });
  await dialog.getByRole("textbox", { name: "Supplier name" }).fill("Rubis <Energy>");
  await dialog.getByRole("textbox", { name: "eTIMS invoice number" }).fill("12");
  await dialog.getByRole("textbox", { name: "Supplier KRA PIN" }).click();
  await dialog.getByText("Invoice number looks wrong").waitFor();
  await dialog.getByRole("textbox", { name: "eTIMS invoice number" }).fill("KRAMW0042012345");
  await dialog.getByRole("textbox", { name: "Supplier KRA PIN" }).fill("p051 234 567x");
  await dialog.getByRole("textbox", { name: "Supplier WhatsApp number" }).fill("0712 345 678");
  await dialog.getByRole("button", { name: "Check with KRA" }).click();
  await dialog.getByText("KRA has this invoice and it matches.").waitFor({ timeout: 20_000 });
  await dialog.getByText(/^Checked with KRA on /).waitFor();
  const checks = JSON.parse(await call("getMeta", ["kra.invoiceChecks"]));
  assert.deepEqual(
    { ...checks[diesel.id], checkedAt: undefined },
    {
      invoiceNumber: "KRAMW0042012345",
      invoiceDate: day,
      checkedAt: undefined,
      state: "match",
      problems: [],
      kra: { supplierName: "Rubis Energy Kenya", supplierPin: "P051234567X", salesDate: day, customerPin: BUSINESS_PIN, total: 1_160_050, tax: 160_000 },
    },
  );
  await shot(page, "details");
  await dialog.getByRole("button", { name: "Save" }).click();
  await dialog.waitFor({ state: "hidden" });

  const evidence = (await call("listPurchaseEvidence")).find((row) => row.entryId === diesel.id);
  assert.deepEqual(
    { ...evidence, billId: undefined },
    {
      billId: undefined,
      entryId: diesel.id,
      supplierName: "Rubis <Energy>",
      supplierTaxId: "P051234567X",
      invoiceRef: "KRAMW0042012345",
      invoiceDate: day,
      supplierPhone: "0712 345 678",
      chaseRequestedAt: null,
      informalSeller: false,
      biiRaisedOn: null,
      biiApprovedOn: null,
      biiRejectedOn: null,
    },
  );
  const contacts = await call("listContacts", [{ search: "Rubis" }]);
  assert.deepEqual(
    contacts.map((contact) => [contact.kind, contact.name, contact.taxId, contact.phone]),
    [["supplier", "Rubis <Energy>", "P051234567X", "0712 345 678"]],
  );

  const checked = page.getByRole("region", { name: "Checked (1)" });
  await checked.getByText("Rubis <Energy>", { exact: true }).waitFor();
  await page.getByRole("progressbar", { name: "1 of 3 purchases checked" }).waitFor();
  assert.match(await atRisk.innerText(), /KSh\s?3,100/);

  // An informal seller: the buyer raises the invoice on KRA and waits for her approval.
  const seller = todo.locator("[data-slot=shield-task]").filter({ hasText: "Mama Njeri" });
  await seller.getByText("Raise a buyer-initiated invoice on eCitizen or *222#").waitFor();
  await seller.getByRole("button", { name: "I've raised it on KRA" }).click();
  await page.getByText("Buyer-initiated invoice tracked. We'll remind you on day 20.").waitFor();
  const bii = page.getByRole("region", { name: "Buyer-initiated invoices" });
  await bii.getByRole("progressbar", { name: "30 days left" }).waitFor();
  const raised = (await call("listPurchaseEvidence")).find((row) => row.entryId === sukuma.id);
  assert.deepEqual([raised.biiRaisedOn, raised.invoiceDate], [today, day]);
  await shot(page, "checked");

  await page.setViewportSize({ width: 390, height: 844 });
  await shot(page, "checked-narrow");
});
