// Crediting invoices of a Kenyan shop with eTIMS on, in Chromium through the real
// engine with the clock fixed: an invoice KRA signed is credited by a credit note sent
// to KRA from the invoice; KRA signs it while the month is locked, so it is marked not
// in the books and recorded later from the invoice's eTIMS card; a second one KRA
// rejects is removed; under an approval policy the fiscal credit note and a credit note
// of an invoice not on eTIMS are both sent for approval from the same dialog, and the
// fiscal one, once approved, waits on the invoice to be sent to KRA. Screenshots
// go to build/web-screenshots/sales-etims-credit-road-*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import { engineCall, harnessForFile, screenshots, setUpDeviceBook } from "./helpers.mjs";
import { dismissToasts } from "./sales-helpers.mjs";

const shot = screenshots("sales-etims-credit-road");
const harness = await harnessForFile({ clock: "2026-05-20T07:00:00Z" });
const TODAY = "2026-05-20";

const signature = (number) => ({ invoiceNumber: number, etimsUrl: `https://etims.example/verify/${number}`, receiptNumber: number, signedAt: "2026-05-20T08:00:00Z" });

async function openShop() {
  const { page, businessId } = await setUpDeviceBook(harness, "Mama Mboga Stores", "2026-01-01");
  const engine = (method, args = []) => engineCall(harness, businessId, method, args);
  for (const module of ["etims", "approvals", "sales"]) await engine("setModuleEnabled", [module, true]);
  await engine("setBusinessProfile", [{ vatRegistered: true }]);
  await engine("etimsSaveItems", [[{ key: "maize flour 2kg", name: "Maize flour 2kg", itemClassCode: "50000000", packagingUnit: "BG", quantityUnit: "U", taxType: "B" }]]);
  const customer = await engine("upsertContact", [{ kind: "customer", name: "Wanjiru Traders" }]);
  const invoice = async () =>
    engine("createInvoice", [{ contactId: customer.id, issueDate: TODAY, dueDate: "2026-06-19", lines: [{ description: "Maize flour 2kg", quantity: 2, unitPrice: 100_000, taxRateBps: 1600 }] }]);
  const go = async (pathname, heading) => {
    await page.goto(`${new URL(page.url()).origin}${pathname}`, { waitUntil: "load" });
    await page.getByRole("heading", { level: 1, name: heading }).waitFor({ timeout: 20_000 });
  };
  return { page, engine, invoice, go, businessId };
}

/** The invoice queued for KRA and signed, as the runner would leave it. */
async function signedAtKra(engine, invoice, number) {
  const sale = await engine("etimsEnqueue", [
    {
      kind: "sale",
      invoiceId: invoice.id,
      ref: invoice.id,
      payload: { traderInvoiceNumber: invoice.id, date: TODAY, paymentType: "CREDIT", customer: { name: "Wanjiru Traders" }, lines: [{ name: "Maize flour 2kg", itemClassCode: "50000000", packagingUnit: "BG", quantityUnit: "U", taxType: "B", unitPrice: 100_000 }] },
      subtotal: invoice.subtotal,
      tax: invoice.tax,
    },
  ]);
  await engine("etimsCompleteDoc", [sale.id, { signed: signature(number) }]);
}

/** Credits one of the two bags from the invoice's screen, through the dialog the invoice offers. */
async function creditOneBag(page, reason) {
  await page.getByRole("button", { name: "Credit note", exact: true }).click();
  const dialog = page.getByRole("dialog");
  await dialog.getByLabel("Reason").fill(reason);
  await dialog.getByLabel("Quantity to credit: Maize flour 2kg").fill("1");
  return dialog;
}

test("a signed invoice is credited at KRA from its screen; a credit note the books refused is recorded later, a rejected one removed", async () => {
  const { page, engine, invoice, go } = await openShop();
  const sold = await invoice();
  await signedAtKra(engine, sold, "KRACU-0001");
  await go(`/invoices/${sold.id}`, new RegExp(`Invoice ${sold.number}`));
  const fiscal = page.locator("[data-slot=invoice-etims]");
  await fiscal.getByText("Signed by KRA · KRACU-0001").waitFor({ timeout: 20_000 });

  // On eTIMS, the credit note goes to KRA: the books alone would refuse it.
  const dialog = await creditOneBag(page, "One bag came back torn");
  await dialog.getByText("This invoice is on eTIMS: the credit note goes to KRA, and reaches your books once KRA signs it.", { exact: false }).waitFor();
  await shot(page, "fiscal-credit-dialog");
  await dialog.getByRole("button", { name: "Send credit note to KRA" }).click();
  await page.getByText("Credit note for KSh 1,160.00 queued for KRA").first().waitFor({ timeout: 20_000 });
  const [credit] = (await engine("etimsDocs", [{ invoiceId: sold.id }])).filter((doc) => doc.kind === "credit_note");
  assert.deepEqual([credit.originalRef, credit.subtotal, credit.tax, credit.payload.reason, credit.payload.lines[0].quantity], [sold.id, 100_000, 16_000, "One bag came back torn", 1]);
  assert.deepEqual(await engine("listCreditNotes", [{ invoiceId: sold.id }]), [], "nothing is in the books before KRA signs it");
  await fiscal.getByText("Credit note KSh 1,160.00 · ", { exact: false }).waitFor();
  await dismissToasts(page);
  await shot(page, "fiscal-credit-queued");

  // KRA signs it while May is locked: the books keep KRA's signature and mark it not in the books.
  await engine("setLockDate", ["2026-05-31", "May closed"]);
  const completed = await engine("etimsCompleteDoc", [credit.id, { signed: signature("KRACU-0002") }]);
  assert.equal(completed.errorCode, "unposted");
  await page.reload();
  const row = fiscal.locator("[data-slot=etims-credit-note]");
  await row.getByText("KRA signed it, but it is not in your books yet", { exact: false }).waitFor({ timeout: 20_000 });
  await row.getByText(/Signed by KRA · KRACU-0002/).waitFor();
  await shot(page, "credit-not-in-books");
  await row.getByRole("button", { name: "Record in the books" }).click();
  const record = page.getByRole("dialog");
  await record.getByRole("heading", { name: "Record this credit note in your books?" }).waitFor();
  await record.getByRole("textbox", { name: "Note" }).fill("Recorded after the May close");
  await shot(page, "record-credit-dialog");
  await record.getByRole("button", { name: "Record in the books" }).click();
  await page.getByText("Credit note recorded in your books").first().waitFor({ timeout: 20_000 });
  await row.getByRole("button", { name: "Record in the books" }).waitFor({ state: "detached", timeout: 20_000 });
  const booked = await engine("getInvoice", [sold.id]);
  assert.equal(booked.credited, 116_000);
  const [after] = (await engine("etimsDocs", [{ invoiceId: sold.id }])).filter((doc) => doc.kind === "credit_note");
  assert.equal(after.errorCode, null);
  await page.getByText("KSh 1,160.00").first().waitFor();

  // A second credit note, which KRA rejects, is removed from the queue.
  await engine("setLockDate", [null, "Crediting again"]);
  const again = await creditOneBag(page, "The second bag too");
  await again.getByRole("button", { name: "Send credit note to KRA" }).click();
  await page.getByText("Credit note for KSh 1,160.00 queued for KRA").first().waitFor({ timeout: 20_000 });
  const second = (await engine("etimsDocs", [{ invoiceId: sold.id }])).find((doc) => doc.kind === "credit_note" && doc.id !== credit.id);
  await engine("etimsUpdateDoc", [second.id, { state: "FAILED", errorCode: "rejected", error: "Original invoice number not found" }]);
  await page.reload();
  const rejected = fiscal.locator("[data-slot=etims-credit-note]").filter({ hasText: "KRA rejected it" });
  await rejected.getByText("Original invoice number not found").waitFor({ timeout: 20_000 });
  await rejected.getByRole("button", { name: "Remove" }).click();
  const remove = page.getByRole("dialog");
  await remove.getByText("KRA never signed it, so nothing of it is in your books.", { exact: false }).waitFor();
  await shot(page, "remove-rejected-dialog");
  await remove.getByRole("button", { name: "Remove" }).click();
  await page.getByText("Removed from the eTIMS queue").first().waitFor({ timeout: 20_000 });
  await rejected.waitFor({ state: "detached", timeout: 20_000 });
  assert.deepEqual(
    (await engine("etimsDocs", [{ invoiceId: sold.id }])).map((doc) => [doc.kind, doc.state]),
    [
      ["sale", "COMPLETED"],
      ["credit_note", "COMPLETED"],
    ],
  );
  await dismissToasts(page);
  await shot(page, "after-remove");
  assert.deepEqual(page.problems, []);
});

test("under an approval policy both credit notes are sent for approval from the invoice's dialog", async () => {
  const { page, engine, invoice, go, businessId } = await openShop();
  await engine("saveApprovalPolicy", [{ docKind: "credit_note", minAmount: 0, steps: [{ kind: "role", id: "Accountant" }] }]);

  const signed = await invoice();
  await signedAtKra(engine, signed, "KRACU-0101");
  await go(`/invoices/${signed.id}`, new RegExp(`Invoice ${signed.number}`));
  await page.locator("[data-slot=invoice-etims]").getByText("Signed by KRA · KRACU-0101").waitFor({ timeout: 20_000 });
  const fiscal = await creditOneBag(page, "One bag came back torn");
  await fiscal.getByRole("button", { name: "Send credit note to KRA" }).click();
  await page.getByText("Sent for approval").first().waitFor({ timeout: 20_000 });
  await page.getByText("It goes to KRA once approved.").first().waitFor();
  await shot(page, "fiscal-credit-held");
  assert.deepEqual((await engine("etimsDocs", [{ invoiceId: signed.id }])).map((doc) => doc.kind), ["sale"], "nothing goes to KRA before the approval");
  // The accountant approves it: it is queued for KRA, and the invoice shows it waiting to be sent.
  const [fiscalRequest] = await engine("listCreditNoteRequests");
  const accountant = { id: "m-accountant", name: "Njeri", role: "Accountant", permissions: ["sales.view", "sales.edit", "approvals.approve"] };
  const approved = await harness.books.request(businessId, "decideApproval", ["credit_note", fiscalRequest.id, true, null], accountant);
  assert.notEqual(approved.ok, false, JSON.stringify(approved));
  const queued = (await engine("etimsDocs", [{ invoiceId: signed.id }])).find((doc) => doc.kind === "credit_note");
  assert.deepEqual([queued?.state, queued?.total, queued?.payload.reason], ["pending_etims", 116_000, "One bag came back torn"]);
  await page.reload();
  await page.locator("[data-slot=etims-credit-note]").getByText("Credit note KSh 1,160.00 · 20 May 2026 · Waiting to be sent to KRA").waitFor({ timeout: 20_000 });
  await shot(page, "fiscal-credit-approved");

  // Not on eTIMS: a credit note of the books, held the same way rather than refused.
  const plain = await invoice();
  await dismissToasts(page);
  await go(`/invoices/${plain.id}`, new RegExp(`Invoice ${plain.number}`));
  const books = await creditOneBag(page, "Price agreed lower");
  await books.getByText("What the customer already paid beyond the rest becomes their credit.", { exact: false }).waitFor();
  await books.getByRole("button", { name: "Create credit note" }).click();
  await page.getByText("Sent for approval").first().waitFor({ timeout: 20_000 });
  await page.getByText("The credit note is recorded once approved.").first().waitFor();
  await shot(page, "books-credit-held");
  const requests = await engine("listCreditNoteRequests");
  assert.deepEqual(
    requests.filter((each) => each.invoiceId === plain.id).map((each) => [each.fiscal, each.total]),
    [[false, 116_000]],
  );
  assert.deepEqual(await engine("listCreditNotes", [{ invoiceId: plain.id }]), []);
  assert.deepEqual(page.problems, []);
});
