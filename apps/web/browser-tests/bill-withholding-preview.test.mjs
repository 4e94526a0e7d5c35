// The bill form's withholding preview in Chromium through the real engine: a bill of
// KSh 50,000 with 16% VAT and 5% professional fees withheld previews what the payment
// will pay, VAT included; the issued bill shows the same, as the payment works it out;
// replacing it warns that the withholding is not carried over.
// Screenshots go to build/web-screenshots/bill-withholding-*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import { harnessForFile, pageOnSetUpBook, screenshots, waitUntil } from "./helpers.mjs";
import { choose, pickAccount, purchasesOn, toasted } from "./purchases-seeds.mjs";

const shot = screenshots("bill-withholding");

// 09:00 in Nairobi on 16 March 2026.
const harness = await harnessForFile({ clock: "2026-03-16T06:00:00Z" });

const flat = async (locator) => (await locator.innerText()).replace(/\s+/g, " ");

test("the withholding preview of a bill with VAT is what the payment pays", async () => {
  const { page, call } = await pageOnSetUpBook(harness, "/bills/new", {
    viewport: { width: 1280, height: 900 },
    prepare: async (engine) => {
      await purchasesOn(engine);
      await engine("setBusinessProfile", [{ vatRegistered: true, taxId: "P051234567X" }]);
      await engine("upsertContact", [{ name: "Wakili Advocates", kind: "supplier" }]);
    },
  });
  await page.getByRole("heading", { level: 1, name: "New bill" }).waitFor({ timeout: 20_000 });
  const supplier = page.getByRole("combobox", { name: "Supplier" });
  await supplier.click();
  await supplier.fill("Wakili");
  await page.getByRole("option", { name: "Wakili Advocates" }).click();
  const line = page.getByRole("listitem", { name: "Line 1" });
  await pickAccount(page, line, "6990", /6990/);
  await line.getByLabel("Description").fill("Legal fees");
  await line.getByLabel("Unit price").fill("50,000");
  await page.getByRole("button", { name: "Add withholding" }).click();
  await choose(page.getByRole("listitem", { name: "Withholding 1" }), page, "Type", /Professional fees \(resident\)/);
  const preview = page.getByRole("region", { name: "Withholding tax" }).getByLabel("Withholding preview");
  await waitUntil(async () => /Tax withheld KSh ?2,500 Net to pay KSh ?55,500/.test(await flat(preview)));
  await shot(page, "form");

  await page.getByRole("button", { name: "Issue bill" }).click();
  await toasted(page, "Bill issued");
  await page.getByRole("heading", { level: 1, name: /BILL-.* · Wakili Advocates/ }).waitFor();
  const carried = page.getByLabel("Withholding preview");
  await carried.waitFor();
  await waitUntil(async () => /Professional fees \(resident\) · 5% KSh ?50,000 KSh ?2,500 Tax withheld KSh ?2,500 Net to pay KSh ?55,500/.test(await flat(carried)));
  await shot(page, "bill");
  const [bill] = await call("listBills");
  const paid = await call("previewBillWithholding", [[{ billId: bill.id, amount: bill.outstanding }]]);
  assert.deepEqual([paid.gross, paid.withheld, paid.cash], [5_800_000, 250_000, 5_550_000]);

  // Replacing the bill says its withholding stays behind.
  await page.getByRole("link", { name: "Replace" }).click();
  await page.getByRole("heading", { level: 1, name: `Replace ${bill.number}` }).waitFor();
  await page.getByText(`Withholding on ${bill.number} won't carry over to the new bill.`).waitFor();
  await shot(page, "replace");
  assert.deepEqual(page.problems, []);
});
