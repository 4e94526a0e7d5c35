// The interface against the desktop's own eTIMS command bodies over a real agent,
// whose KRA and cloud ledger are the loopback counterparts: this computer is set up
// as the fiscal device against KRA's initialisation, an issued invoice handed to
// the outbox is signed by the agent and its receipt lands on the invoice, the
// sale's stock movement reaches KRA through the runner, and the day is closed with
// a Z report; a sale KRA refuses shows KRA's answer and no receipt until it is
// corrected and sent again. Needs the eTIMS host program (tavoro-etims-host, or
// $TAVORO_ETIMS_HOST); without it the road is skipped.
// Screenshots go to build/web-screenshots/etims-agent-*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import { etimsHostBinary, stationPage } from "./etims-station.mjs";
import { screenshots, waitUntil } from "./helpers.mjs";
import { dismissToasts, pdfQrCodes, pdfText, savedFile } from "./sales-helpers.mjs";

const hostBinary = etimsHostBinary;
const shot = screenshots("etims-agent");

const SERIAL = "SN-100";

const station = () => stationPage(SERIAL);

const day = new Intl.DateTimeFormat("en-CA", { timeZone: "Africa/Nairobi" }).format(new Date());

/** An issued invoice of two bags of flour, handed to the outbox from its card. */
async function sentInvoice(page, call, { itemId, contactId } = {}) {
  const line = { description: "Maize flour 2kg", quantity: 2, unitPrice: 23_200, taxRateBps: 1600, taxClass: "standard", ...(itemId ? { itemId } : {}) };
  const customer = contactId ? { contactId } : { customerName: "Wanjiru Kamau" };
  const draft = await call("createInvoice", [{ draft: true, ...customer, issueDate: day, dueDate: day, lines: [line] }]);
  await call("issueInvoice", [draft.id]);
  await page.goto(`/invoices/${draft.id}`);
  const fiscal = page.locator("[data-slot=invoice-etims]");
  await fiscal.getByRole("button", { name: "Send to KRA" }).click();
  return { fiscal, invoice: draft };
}

/** The same, until the books hold KRA's signed receipt. */
async function signedInvoice(page, call, itemId) {
  const { fiscal, invoice } = await sentInvoice(page, call, { itemId });
  await fiscal.getByText(/Signed by KRA · /).waitFor({ timeout: 30_000 });
  const [doc] = await call("etimsDocs", [{ invoiceId: invoice.id }]);
  assert.equal(doc.state, "COMPLETED");
  return { fiscal, doc };
}

const FLOUR = { key: "maize flour 2kg", name: "Maize flour 2kg", itemClassCode: "50221300", packagingUnit: "BG", quantityUnit: "KG", taxType: "B" };

test("a station set up against KRA signs an issued invoice, reports its stock and closes the day", { skip: hostBinary ? false : "the eTIMS host program is not built" }, async () => {
  const { agent, harness, page, call, confirm } = await station();
  await shot(page, "confirm");
  await confirm.getByRole("button", { name: "Yes, use this device" }).click();
  const device = page.locator("[data-slot=etims-device]");
  await device.getByText("Main device").waitFor({ timeout: 20_000 });
  const status = await agent.run("etims_status");
  assert.equal(status.configured, true);
  assert.ok(status.sdcId, "KRA gave the device its CU id");

  // An issued invoice of a stock item, its item mapped, handed to the outbox from
  // its card: the runner issues it through the agent and the books keep the signed
  // receipt; the sale's movement then goes to KRA and its item code is kept.
  await call("etimsSaveItems", [[FLOUR]]);
  await call("setModuleEnabled", ["stock", true]);
  const flour = await call("saveStockItem", [{ name: "Maize flour 2kg", taxClass: "standard" }]);
  await call("recordStockMove", [{ itemId: flour.id, date: day, kind: "purchase", quantity: 10, unitCost: 15_000, supplier: "Unga Ltd" }]);
  const { fiscal, doc } = await signedInvoice(page, call, flour.id);
  await fiscal.getByRole("img", { name: "KRA receipt QR code" }).waitFor();
  const receipt = await agent.run("etims_receipt", { ref: doc.ref });
  assert.ok(receipt.rcptSign && receipt.qrUrl, "the receipt carries KRA's signature and QR link");
  await shot(page, "invoice-signed");
  // The invoice on paper carries the same receipt, its QR code reading as KRA's link.
  const paper = await savedFile(harness, page.getByRole("button", { name: "Download PDF" }), "signed-invoice.pdf");
  const words = pdfText(paper).replace(/\s+/g, " ");
  for (const [label, value] of [
    ["KRA eTIMS invoice", receipt.cuInvoiceNumber],
    ["Receipt no.", `${receipt.curRcptNo}/${receipt.totRcptNo}`],
    ["SCU ID", receipt.sdcId],
    ["Internal data", receipt.intrlData],
    ["Receipt signature", receipt.rcptSign],
  ]) {
    assert.ok(words.includes(`${label} ${value}`), `the PDF shows ${label} ${value}`);
  }
  const { images, codes } = pdfQrCodes(paper);
  assert.deepEqual(images.map(({ type, color, bpc }) => [type, color, bpc]), [["image", "gray", 1]], "the QR code is one black-and-white picture");
  assert.deepEqual(codes, [receipt.qrUrl]);
  await waitUntil(async () => (await call("stockMoves", [{ itemId: flour.id }])).some((move) => move.kind === "sale" && move.etimsState === "sent"), 20_000);
  // The runner keeps the item code once the movement is recorded as sent: wait for both.
  await waitUntil(async () => Boolean((await call("etimsItems"))[0]?.itemCode), 20_000);
  const [mapping] = await call("etimsItems");
  assert.ok(mapping.itemCode, "the item code KRA's first report answered is kept on the mapping");

  // Closing the day closes the last completed one, which the agent keeps once.
  await page.goto("/settings/etims");
  const close = page.locator("[data-slot=etims-daily-close]");
  await close.getByRole("button", { name: "Close the day" }).click();
  await page.getByText("Day closed. Z-report 1.").waitFor({ timeout: 20_000 });
  await close.getByText("Z1").waitFor();
  const [z] = await agent.run("etims_z_reports");
  assert.equal(z.rptNo, 1);
  await close.getByRole("button", { name: "Close the day" }).click();
  await page.getByText("Day closed. Z-report 1.").nth(1).waitFor({ timeout: 20_000 });
  assert.equal((await agent.run("etims_z_reports")).length, 1, "the day's first Z report stands");
  // Today's X report holds the signed invoice.
  await page.locator("[data-slot=etims-x-report]").getByText("Day still open").first().waitFor();
  await shot(page, "close");
  await page.close();
});

test("a sale KRA refuses with 999 for a while waits in the queue and reaches KRA once it answers", { skip: hostBinary ? false : "the eTIMS host program is not built" }, async () => {
  const { agent, page, call, confirm } = await station();
  await confirm.getByRole("button", { name: "Yes, use this device" }).click();
  await call("etimsSaveItems", [[FLOUR]]);
  await agent.failKra({ endpoint: "saveTrnsSales", resultCd: "999", times: 4 });
  // The agent signs the sale and keeps it for KRA; the books wait for KRA to take it.
  const { fiscal, invoice } = await sentInvoice(page, call);
  await waitUntil(async () => (await call("etimsDocs", [{ invoiceId: invoice.id }]))[0]?.state === "PENDING", 20_000);
  const [doc] = await call("etimsDocs", [{ invoiceId: invoice.id }]);
  const queued = (await agent.run("etims_outbox")).find((row) => row.ref === doc.ref);
  assert.equal(queued.state, "queued", "KRA's refusal leaves the sale queued");
  assert.ok(queued.attempts >= 1, "the refused send is counted");
  await fiscal.getByText("Waiting to be sent to KRA").waitFor({ timeout: 20_000 });
  assert.equal(await fiscal.getByRole("img", { name: "KRA receipt QR code" }).count(), 0, "no receipt before KRA has it");
  const invoicePage = page.url();

  await page.goto("/settings/etims");
  const device = page.locator("[data-slot=etims-device]");
  await device.getByText("1 receipt waiting for KRA").or(device.getByText("Everything is with KRA")).waitFor({ timeout: 20_000 });
  await shot(page, "kra-away");
  // Nobody presses "Send now": the agent's worker sends the sale again on its
  // own back-off until KRA answers; then it is with KRA, once. The back-off is a
  // minute and more a try, and KRA refuses more than one try here: the wait
  // leaves room for two tries on a loaded machine.
  await waitUntil(async () => (await agent.run("etims_outbox")).some((row) => row.ref === doc.ref && row.state === "sent"), 200_000);
  await device.getByText("Everything is with KRA").waitFor({ timeout: 20_000 });
  const rows = (await agent.run("etims_outbox")).filter((row) => row.ref === doc.ref);
  assert.deepEqual(rows.map((row) => row.state), ["sent"], "the sale is listed once, with KRA");
  await shot(page, "kra-back");
  // The books ask again on their own back-off; the user need not wait for it.
  await page.goto(invoicePage);
  await fiscal.getByRole("button", { name: "Try again now" }).click({ timeout: 20_000 });
  await fiscal.getByText(/Signed by KRA · /).waitFor({ timeout: 30_000 });
  assert.equal((await call("etimsDocs", [{ invoiceId: invoice.id }]))[0].state, "COMPLETED");
  await page.close();
});

test("a sale KRA refuses shows KRA's answer without a receipt, and reaches KRA once corrected and sent again", { skip: hostBinary ? false : "the eTIMS host program is not built" }, async () => {
  const { agent, harness, page, call, confirm } = await station();
  await confirm.getByRole("button", { name: "Yes, use this device" }).click();
  await call("etimsSaveItems", [[FLOUR]]);
  const customer = await call("upsertContact", [{ kind: "customer", name: "Wanjiru Kamau", taxId: "P051111111A" }]);
  await agent.failKra({ endpoint: "saveTrnsSales", resultCd: "896", times: 1 });
  const { fiscal, invoice } = await sentInvoice(page, call, { contactId: customer.id });
  await fiscal.getByText(/KRA rejected it · KRA did not accept this document/).waitFor({ timeout: 30_000 });
  const [refused] = await call("etimsDocs", [{ invoiceId: invoice.id }]);
  assert.deepEqual([refused.state, refused.errorCode, refused.signed], ["FAILED", "rejected", null]);
  assert.equal((await agent.run("etims_receipt", { ref: refused.ref })).delivery, "rejected");
  assert.equal(await fiscal.getByText(/Signed by KRA/).count(), 0, "a refused sale is not signed");
  assert.equal(await fiscal.getByRole("img", { name: "KRA receipt QR code" }).count(), 0);
  await fiscal.locator("[data-slot=etims-correct]").getByText("Correct what KRA refused, then send it again: it goes to KRA under a new reference.", { exact: false }).waitFor();
  await dismissToasts(page);
  await shot(page, "refused");
  const unsignedPaper = await savedFile(harness, page.getByRole("button", { name: "Download PDF" }), "refused-invoice.pdf");
  assert.deepEqual(pdfQrCodes(unsignedPaper).images, [], "the refused invoice's PDF has no QR code");
  assert.ok(!pdfText(unsignedPaper).includes("KRA eTIMS invoice"), "nor KRA's receipt");

  // The customer's PIN corrected, the sale goes again: the agent holds the refused
  // reference, so the document goes under a new one and KRA takes it.
  await call("upsertContact", [{ id: customer.id, kind: "customer", name: "Wanjiru Kamau", taxId: "P052222222B" }]);
  await page.reload();
  await fiscal.getByRole("button", { name: "Send again" }).click({ timeout: 20_000 });
  await page.getByText("Queued for KRA again").first().waitFor();
  await fiscal.getByText(/Signed by KRA · /).waitFor({ timeout: 30_000 });
  const [signed] = await call("etimsDocs", [{ invoiceId: invoice.id }]);
  assert.deepEqual([signed.id, signed.ref, signed.state, signed.payload.traderInvoiceNumber, signed.payload.customer.pin], [refused.id, `${invoice.id}-r2`, "COMPLETED", `${invoice.id}-r2`, "P052222222B"]);
  const receipt = await agent.run("etims_receipt", { ref: signed.ref });
  assert.equal(receipt.delivery, "sent");
  assert.equal((await agent.run("etims_receipt", { ref: refused.ref })).delivery, "rejected", "the refused document stays as KRA left it");
  await fiscal.getByRole("img", { name: "KRA receipt QR code" }).waitFor();
  assert.equal(await fiscal.locator("[data-slot=etims-correct]").count(), 0);
  await dismissToasts(page);
  await shot(page, "corrected");
  const paper = await savedFile(harness, page.getByRole("button", { name: "Download PDF" }), "corrected-invoice.pdf");
  assert.deepEqual(pdfQrCodes(paper).codes, [receipt.qrUrl]);
  assert.deepEqual(page.problems, []);
  await page.close();
});
