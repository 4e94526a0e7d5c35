// Withholding tax on a Kenyan book in Chromium through the real engine: certificates
// written by paying bills with an election, a certificate number filed from "To file",
// the month's iTax worksheet saved with its warning, and the settings; an invoice paid
// less the VAT its customer withheld, with the certificate it gave.
// Screenshots go to build/web-screenshots/withholding-*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import { harnessForFile, pageOnSetUpBook, screenshots, waitUntil } from "./helpers.mjs";
import { paidWithholdingBills } from "./tax-seeds.mjs";

const shot = screenshots("withholding");

// The certificates are of March 2026, shown without their year in the year they fall in.
const harness = await harnessForFile({ clock: "2026-05-20T07:00:00Z" });

test("withholding tax: file a certificate number and save the month's iTax worksheet", async () => {
  const { page, call } = await pageOnSetUpBook(harness, "/bills/withholding", { viewport: { width: 1280, height: 900 }, prepare: paidWithholdingBills });
  await page.getByRole("heading", { level: 1, name: "Withholding tax" }).waitFor({ timeout: 20_000 });

  const rows = page.locator("[data-slot=withholding-certificates] tbody tr");
  await rows.first().waitFor();
  assert.deepEqual(
    (await rows.allInnerTexts()).map((text) => text.replace(/\s+/g, " ").replace(/KSh ?/g, "KSh ").trim()),
    [
      "5 Mar Acme Ltd P051234567X Professional fees (resident) · 5% KSh 10,000 KSh 500 Enter number",
      "9 Mar Bee <b>Farm</b> No KRA PIN Add the supplier's PIN before filing. Professional fees (resident) · 5% KSh 4,000 KSh 200 Enter number",
    ],
    "oldest first, the supplier's name shown as text",
  );
  await page.getByText("2 certificates").waitFor();
  assert.match(await page.getByRole("tab", { name: /To file/ }).innerText(), /To file\s*2/);
  await shot(page, "to-file");

  await page.getByRole("button", { name: "Enter number for Acme Ltd" }).click();
  const dialog = page.getByRole("dialog", { name: "Certificate for Acme Ltd" });
  await dialog.getByText("It can't be changed later.").waitFor();
  await dialog.getByRole("button", { name: "Save number" }).click();
  await dialog.getByText("Enter the certificate number").waitFor();
  await dialog.getByLabel("Certificate number").fill("  WHT2026030001  ");
  await dialog.getByRole("button", { name: "Save number" }).click();
  await page.getByText("Certificate filed").waitFor();
  await dialog.waitFor({ state: "hidden" });
  await page.getByText("1 certificate", { exact: true }).waitFor();
  const certificates = await call("withholdingCertificates");
  assert.equal(certificates.find((each) => each.supplierName === "Acme Ltd").certificateNumber, "WHT2026030001", "the number is stored trimmed");

  await page.getByRole("tab", { name: "Filed" }).click();
  await page.waitForURL((url) => url.searchParams.get("tab") === "filed");
  await rows.filter({ hasText: "WHT2026030001" }).waitFor();
  assert.equal(await rows.count(), 1);

  await page.getByRole("tab", { name: "By month" }).click();
  const march = page.getByRole("region", { name: "March 2026" });
  await march.waitFor();
  assert.match((await march.innerText()).replace(/\s+/g, " "), /March 2026 KSh ?700 · To file KSh ?200/);
  await march.getByText("Layout unconfirmed: check it against the iTax template before upload").waitFor();
  await shot(page, "by-month");

  const fileName = "itax-withholding-income-2026-03.csv";
  harness.host.files.nextChoice = { name: fileName };
  await march.getByRole("button", { name: "iTax CSV · Income tax" }).click();
  await page.getByText("iTax CSV saved · 2 rows").waitFor();
  await page.getByText("Add the supplier PIN for Bee <b>Farm</b> before filing; this certificate retains its original facts.").waitFor();
  await waitUntil(() => harness.host.files.written.has(fileName));
  const chosen = harness.host.calls.findLast((each) => each.command === "choose_file");
  assert.deepEqual(chosen.args, { kind: "csv", access: "write", suggestedName: fileName });
  const csv = Buffer.from(harness.host.files.written.get(fileName)).toString("utf8");
  assert.equal(
    csv.replace(/^\uFEFF/, ""),
    [
      '"UNVERIFIED WORKSHEET - not an iTax import file"',
      '"Supplier PIN","Supplier name","Payment date","Income type","Taxable value","Rate (%)","Tax withheld","Certificate number"',
      '"P051234567X","Acme Ltd","05/03/2026","Professional fees (resident)","10000.00","5.00","500.00","WHT2026030001"',
      '"","Bee <b>Farm</b>","09/03/2026","Professional fees (resident)","4000.00","5.00","200.00",""',
      "",
    ].join("\r\n"),
  );
  await shot(page, "saved");

  await page.getByRole("tab", { name: "Settings" }).click();
  const settings = page.getByRole("region", { name: "What you withhold" });
  await settings.waitFor();
  const save = settings.getByRole("button", { name: "Save" });
  assert.equal(await save.isDisabled(), true, "nothing changed yet");
  const rent = settings.getByRole("listitem", { name: "Commercial rent" });
  await rent.getByText("Confirm this rate before filing.").first().waitFor();
  // Each type links to the tax authority's own guidance on it.
  assert.match(await rent.getByRole("link", { name: "KRA guidance on Commercial rent" }).getAttribute("href"), /^https:\/\/www\.kra\.go\.ke\//);
  assert.match(
    await settings.getByRole("link", { name: "KRA guidance on VAT withheld by appointed agents" }).getAttribute("href"),
    /vat-withholding/,
  );
  await rent.getByLabel(/^Resident/).check();
  assert.equal(await save.isDisabled(), false);
  await rent.getByLabel(/^Resident/).uncheck();
  assert.equal(await save.isDisabled(), true, "ticking a box back is no change");
  await settings.getByLabel(/Appointed VAT withholding agent/).uncheck();
  await save.click();
  await page.getByText("Withholding settings saved").waitFor();
  assert.deepEqual(await call("withholdingSettings"), { vatAgent: false, incomeCodes: ["professional_resident"] });
  await shot(page, "settings");

  await page.setViewportSize({ width: 390, height: 844 });
  await page.getByRole("tab", { name: /To file/ }).click();
  // A phone lists each certificate as a card, its button still within reach.
  const card = page.locator("[data-slot=withholding-certificates] li");
  await card.first().waitFor();
  assert.equal(await card.count(), 1);
  assert.equal(await card.getByRole("button", { name: "Enter number for Bee <b>Farm</b>" }).isVisible(), true);
  await shot(page, "to-file-narrow");
  await page.getByRole("tab", { name: "By month" }).click();
  await march.waitFor();
  await shot(page, "by-month-narrow");
});

test("withholding tax: an invoice paid less the 2% of VAT the customer withheld", async () => {
  let invoiceId = "";
  const { page, call } = await pageOnSetUpBook(harness, "/invoices", {
    viewport: { width: 1280, height: 900 },
    prepare: async (engine) => {
      await engine("setModuleEnabled", ["withholding", true]);
      const customer = await engine("upsertContact", [{ kind: "customer", name: "Kilimo Supplies Ltd", taxId: "P051111111A" }]);
      const invoice = await engine("createInvoice", [
        {
          contactId: customer.id,
          issueDate: "2026-05-04",
          dueDate: "2026-06-03",
          lines: [{ description: "Fertiliser", quantity: 1, unitPrice: 10_000_000, taxRateBps: 1_600, taxClass: "standard" }],
        },
      ]);
      assert.equal(invoice.total, 11_600_000);
      invoiceId = invoice.id;
    },
  });
  await page.goto(`/invoices/${invoiceId}`);
  await page.getByRole("button", { name: "Record payment" }).click();
  const dialog = page.getByRole("dialog", { name: /Record a payment on/ });
  await dialog.getByText("They paid less 2% and gave you a certificate.").waitFor({ timeout: 20_000 });
  await dialog.getByRole("switch", { name: "Customer withheld VAT" }).click();
  assert.equal(await dialog.getByLabel("VAT-able value").inputValue(), "100,000.00", "the net of the taxed line");
  assert.equal(await dialog.getByLabel("Cash received").inputValue(), "114,000.00", "the outstanding less 2% of the value");
  await dialog.getByText(/^Worked out: KSh ?2,000(\.00)?\. A different amount needs a note\.$/).waitFor();

  // Each refusal stands at its own field, which reads as invalid.
  const refusedAt = async (label, message) => {
    await dialog.getByRole("button", { name: "Record payment" }).click();
    const field = dialog.getByLabel(label);
    await waitUntil(async () => (await field.getAttribute("aria-invalid")) === "true");
    await waitUntil(() => field.evaluate((element) => element === globalThis.document.activeElement), 5_000);
    const describedBy = await field.getAttribute("aria-describedby");
    assert.equal(await dialog.locator(`[id="${describedBy.split(" ").at(-1)}"]`).innerText(), message);
  };
  await refusedAt("Certificate number", "Enter the certificate number.");
  await dialog.getByLabel("Certificate number").scrollIntoViewIfNeeded();
  await shot(page, "customer-refused");
  await dialog.getByLabel("Certificate number").fill(" CWV-2026-0001 ");
  await dialog.getByLabel("VAT withheld").fill("1,900");
  await refusedAt("Why it differs", "Explain the different amount.");
  await dialog.getByLabel("VAT withheld").fill("2,000.00");
  await shot(page, "customer-withheld");
  await dialog.getByRole("button", { name: "Record payment" }).click();
  await dialog.waitFor({ state: "hidden", timeout: 20_000 });
  await page.getByRole("heading", { level: 1, name: /Paid/ }).waitFor({ timeout: 20_000 });
  const [certificate] = await call("withholdingCertificates");
  assert.deepEqual(
    { kind: certificate.kind, taxable: certificate.taxable, amount: certificate.amount, number: certificate.certificateNumber, invoiceId: certificate.invoiceId },
    { kind: "customer_vat", taxable: 10_000_000, amount: 200_000, number: "CWV-2026-0001", invoiceId },
  );
  const payments = await call("listInvoicePayments", [invoiceId]);
  assert.deepEqual(payments.map((each) => each.amount), [11_600_000], "one payment settles it: the cash and the VAT withheld");
  await shot(page, "customer-paid");

  await page.goto("/bills/withholding?tab=customers");
  const rows = page.locator("[data-slot=withholding-certificates] tbody tr");
  await rows.first().waitFor({ timeout: 20_000 });
  assert.deepEqual(
    (await rows.allInnerTexts()).map((text) => text.replace(/\s+/g, " ").replace(/KSh ?/g, "KSh ").trim()),
    ["Today Kilimo Supplies Ltd P051111111A VAT withheld by customer · 2% KSh 100,000 KSh 2,000 CWV-2026-0001"],
  );
  await shot(page, "customer-listed");
});

test("withholding tax: a credited invoice paid less the VAT its customer withheld", async () => {
  let invoiceId = "";
  const { page, call } = await pageOnSetUpBook(harness, "/invoices", {
    viewport: { width: 1280, height: 900 },
    prepare: async (engine) => {
      await engine("setModuleEnabled", ["withholding", true]);
      const customer = await engine("upsertContact", [{ kind: "customer", name: "Mavuno Traders Ltd", taxId: "P051222222B" }]);
      const invoice = await engine("createInvoice", [
        {
          contactId: customer.id,
          issueDate: "2026-05-04",
          dueDate: "2026-06-03",
          lines: [{ description: "Seed maize", quantity: 1, unitPrice: 10_000_000, taxRateBps: 1_600, taxClass: "standard" }],
        },
      ]);
      assert.equal(invoice.total, 11_600_000);
      invoiceId = invoice.id;
      // A fifth of the sale came back: 20,000.00 and its 3,200.00 of VAT.
      await engine("issueCreditNote", [
        { invoiceId, date: "2026-05-06", reason: "Returned", lines: [{ invoiceLine: 0, description: "Seed maize", quantity: 0.2, unitPrice: 10_000_000, taxRateBps: 1_600 }] },
      ]);
    },
  });
  assert.deepEqual(await call("customerWithholdingLeft", [invoiceId]), { invoiceId, vatableBase: 8_000_000, withheldTaxable: 0, left: 8_000_000 });
  await page.goto(`/invoices/${invoiceId}`);
  await page.getByRole("button", { name: "Record payment" }).click();
  const dialog = page.getByRole("dialog", { name: /Record a payment on/ });
  await dialog.getByText("They paid less 2% and gave you a certificate.").waitFor({ timeout: 20_000 });
  await dialog.getByRole("switch", { name: "Customer withheld VAT" }).click();
  assert.equal(await dialog.getByLabel("VAT-able value").inputValue(), "80,000.00", "the taxed line's net less what the credit note took back");
  assert.equal(await dialog.getByLabel("Cash received").inputValue(), "91,200.00", "the 92,800.00 still owed less 2% of that value");
  await dialog.getByText(/^Worked out: KSh ?1,600(\.00)?\. A different amount needs a note\.$/).waitFor();
  await dialog.getByLabel("Certificate number").fill("CWV-2026-0002");

  // A value beyond what is left is refused at the value, named as its description.
  const value = dialog.getByLabel("VAT-able value");
  await value.fill("100,000.00");
  await dialog.getByRole("button", { name: "Record payment" }).click();
  await waitUntil(async () => (await value.getAttribute("aria-invalid")) === "true");
  const describedBy = (await value.getAttribute("aria-describedby")).split(" ");
  assert.ok(describedBy.includes("customer-withheld-value-note"), "Before VAT. still describes it");
  assert.match(await dialog.locator(`[id="${describedBy.at(-1)}"]`).innerText(), /^Check the invoice date, taxable value and outstanding balance\.?$/);
  assert.equal(await dialog.getByLabel("Date").getAttribute("aria-invalid"), null, "the date is not what was refused");
  await value.scrollIntoViewIfNeeded();
  await shot(page, "credited-refused");
  assert.deepEqual(await call("withholdingCertificates"), [], "nothing was recorded");

  await value.fill("80,000.00");
  await dialog.getByRole("button", { name: "Record payment" }).click();
  await dialog.waitFor({ state: "hidden", timeout: 20_000 });
  await page.getByRole("heading", { level: 1, name: /Paid/ }).waitFor({ timeout: 20_000 });
  const [certificate] = (await call("withholdingCertificates")).filter((each) => each.invoiceId === invoiceId);
  assert.deepEqual({ taxable: certificate.taxable, amount: certificate.amount }, { taxable: 8_000_000, amount: 160_000 });
  const payments = await call("listInvoicePayments", [invoiceId]);
  assert.deepEqual(payments.map((each) => each.amount), [9_280_000], "the cash and the VAT withheld settle what the credit note left");
  await shot(page, "credited-paid");
});
