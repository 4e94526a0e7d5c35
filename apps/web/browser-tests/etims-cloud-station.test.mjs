// The signing computer of a cloud book, in the desktop window over the real
// engine and the real eTIMS agent: the Owner sees that no computer signs the
// book and that an invoice waits for one, and this computer, with no eTIMS device
// set up, is not taken as the book's station, so the document stays unsigned.
// A computer that holds the business's KRA device links itself in the card, and
// an invoice sent to KRA in the cloud book is claimed and signed by its agent:
// the receipt's numbers, signature and QR code land on the cloud book's invoice.
// Needs the eTIMS host program (tavoro-etims-host, or $TAVORO_ETIMS_HOST).
// Screenshots go to build/web-screenshots/etims-cloud-station-*.png.
import assert from "node:assert/strict";
import { after, test } from "node:test";
import { EtimsHost, findEtimsHostBinary } from "../../../tools/web-harness/etims-host.mjs";
import { harnessForFile, openCloudRecord, pageBeforeTheInterface, screenshots, setUpCloudBook } from "./helpers.mjs";
import { pdfQrCodes, pdfText, savedFile } from "./sales-helpers.mjs";

const hostBinary = findEtimsHostBinary();
const shot = screenshots("etims-cloud-station");
const OWNER = "wanjiku@example.com";
const PIN = "P051234567X";
const SERIAL = "SN-100";
const FLOUR = { key: "maize flour 2kg", name: "Maize flour 2kg", itemClassCode: "50221300", packagingUnit: "BG", quantityUnit: "KG", taxType: "B" };

async function rpc(fake, book, method, args = []) {
  const reply = await fake.request("POST", `/v1/books/${book.bookId}/rpc`, {
    headers: { authorization: `Bearer ${fake.ticket(book.bookId, OWNER)}` },
    body: { method, args },
  });
  assert.equal(reply.status, 200, reply.body.toString());
  return JSON.parse(reply.body.toString()).result;
}

test("a cloud book shows its signing computer, and an invoice waits while none is linked", { skip: hostBinary ? false : "the eTIMS host program is not built" }, async () => {
  const agent = await EtimsHost.start(hostBinary);
  // Registered after the harness's own, so the harness lets go of the agent before it stops.
  const harness = await harnessForFile({ webService: true, etimsAgent: agent, clock: "2026-05-20T07:00:00Z" });
  after(() => agent.close());
  const fake = harness.webService;
  fake.addUser({ email: OWNER, twoFactor: true });
  harness.host.auth.token = fake.signIn(OWNER).token;
  const book = fake.addBook({ owner: OWNER, name: "Duka la Wanjiku" });
  await setUpCloudBook(fake, book, { owner: OWNER, name: "Duka la Wanjiku" });
  const line = { description: "Maize flour 2kg", quantity: 2, unitPrice: 23_200, taxRateBps: 1600, taxClass: "standard" };
  const draft = await rpc(fake, book, "createInvoice", [{ draft: true, customerName: "Wanjiru Kamau", issueDate: "2026-05-20", dueDate: "2026-05-20", lines: [line] }]);
  await rpc(fake, book, "issueInvoice", [draft.id]);
  const ref = `cloud_${"a".repeat(40)}`;
  await rpc(fake, book, "etimsEnqueue", [{ kind: "sale", invoiceId: draft.id, ref, payload: { traderInvoiceNumber: ref }, subtotal: 46_400, tax: 7_424 }]);

  const page = await pageBeforeTheInterface(harness);
  await openCloudRecord(page, { id: book.bookId, bookId: book.bookId, serverUrl: fake.origin, name: "Duka la Wanjiku" });
  await page.goto("/settings/etims");
  const card = page.locator("[data-slot=etims-signing-computer]");
  await card.getByText("No computer linked. Invoices wait to be signed until one is.").waitFor({ timeout: 30_000 });
  await card.getByText("Link an eTIMS station to send the waiting invoices.").waitFor();
  await card.getByRole("button", { name: "Link this computer" }).waitFor();
  await shot(page, "unlinked");

  // Without an eTIMS device this computer has no station proof, so its ticket
  // carries no signing right and the book will not take it as its station.
  await card.getByRole("button", { name: "Link this computer" }).click();
  const notice = page.locator("[data-toaster] li").first();
  await notice.waitFor({ timeout: 20_000 });
  assert.match(await notice.innerText(), /This request is not available remotely/, "the book's refusal is told in its words");
  await shot(page, "link-refused");
  const status = await rpc(fake, book, "etimsStationStatus");
  assert.equal(status.link, null);
  const [doc] = await rpc(fake, book, "etimsDocs", [{ open: true }]);
  assert.equal(doc.state, "pending_etims", "nothing signs the document while no station is linked");
  await page.close();
});

test("a computer holding the KRA device links itself as the cloud book's station and signs an invoice issued there", { skip: hostBinary ? false : "the eTIMS host program is not built" }, async () => {
  const agent = await EtimsHost.start(hostBinary);
  // Registered after the harness's own, so the harness lets go of the agent before it stops.
  const harness = await harnessForFile({ webService: true, etimsAgent: agent });
  after(() => agent.close());
  const fake = harness.webService;
  fake.addUser({ email: OWNER, twoFactor: true });
  harness.host.auth.token = fake.signIn(OWNER).token;
  const book = fake.addBook({ owner: OWNER, name: "Duka la Wanjiku" });
  await setUpCloudBook(fake, book, { owner: OWNER, name: "Duka la Wanjiku" });
  await rpc(fake, book, "setBusinessProfile", [{ taxId: PIN, vatRegistered: true }]);
  await rpc(fake, book, "etimsSaveItems", [[FLOUR]]);
  // This computer is the business's fiscal device, set up against KRA.
  await agent.addKraDevice({ serial: SERIAL, tin: PIN });
  await agent.run("etims_setup", { apiBase: agent.apiBase, environment: "sandbox", tin: PIN, bhfId: "00", serial: SERIAL, deviceName: "Front desk", phone: "254712345678" });

  const page = await pageBeforeTheInterface(harness);
  await openCloudRecord(page, { id: book.bookId, bookId: book.bookId, serverUrl: fake.origin, name: "Duka la Wanjiku" });
  await page.goto("/settings/etims");
  const card = page.locator("[data-slot=etims-signing-computer]");
  await card.getByRole("button", { name: "Link this computer" }).click({ timeout: 30_000 });
  await card.getByText(/^Front desk · last seen /).waitFor({ timeout: 20_000 });
  await card.getByText("Online").waitFor();
  await card.getByRole("button", { name: "Sign on this computer" }).waitFor();
  await shot(page, "linked");
  const { link } = await rpc(fake, book, "etimsStationStatus");
  assert.deepEqual([link.station.tin, link.station.serial, link.station.bhfId, link.station.name], [PIN, SERIAL, "00", "Front desk"], "the book is linked to the computer the ledger vouched for");

  // An invoice issued in the cloud book and sent to KRA from its card: this
  // computer claims its document, its agent fetches, numbers and signs it, and
  // the cloud book keeps the receipt.
  const day = new Intl.DateTimeFormat("en-CA", { timeZone: "Africa/Nairobi" }).format(new Date());
  const line = { description: "Maize flour 2kg", quantity: 2, unitPrice: 23_200, taxRateBps: 1600, taxClass: "standard" };
  const draft = await rpc(fake, book, "createInvoice", [{ draft: true, customerName: "Wanjiru Kamau", issueDate: day, dueDate: day, lines: [line] }]);
  await rpc(fake, book, "issueInvoice", [draft.id]);
  await page.goto(`/invoices/${draft.id}`);
  const fiscal = page.locator("[data-slot=invoice-etims]");
  await fiscal.getByRole("button", { name: "Send to KRA" }).click({ timeout: 30_000 });
  await fiscal.getByText(/^Signed by KRA · /).waitFor({ timeout: 30_000 });
  await fiscal.getByRole("img", { name: "KRA receipt QR code" }).waitFor();
  await shot(page, "invoice-signed");

  const [doc] = await rpc(fake, book, "etimsDocs", [{ invoiceId: draft.id }]);
  assert.equal(doc.state, "COMPLETED");
  assert.match(doc.ref, /^cloud_[0-9a-f]{40}$/, "a cloud book's document carries a cloud reference");
  const receipt = await agent.run("etims_cloud_receipt", { ref: doc.ref });
  const { etims } = await rpc(fake, book, "getInvoice", [draft.id]);
  assert.deepEqual(
    [etims.invoiceNumber, etims.receiptNumber, etims.totalReceiptNumber, etims.receiptSignature, etims.etimsUrl],
    [receipt.cuInvoiceNumber, String(receipt.curRcptNo), String(receipt.totRcptNo), receipt.rcptSign, receipt.qrUrl],
    "the cloud book's invoice holds the receipt this computer's agent signed",
  );
  await fiscal.getByText(`Signed by KRA · ${receipt.cuInvoiceNumber}`).waitFor();
  // On paper the cloud book's invoice carries the same receipt, its QR code reading as KRA's link.
  const paper = await savedFile(harness, page.getByRole("button", { name: "Download PDF" }), "cloud-signed-invoice.pdf");
  const words = pdfText(paper).replace(/\s+/g, " ");
  for (const [label, value] of [
    ["KRA eTIMS invoice", receipt.cuInvoiceNumber],
    ["Receipt no.", `${receipt.curRcptNo}/${receipt.totRcptNo}`],
    ["Receipt signature", receipt.rcptSign],
  ]) {
    assert.ok(words.includes(`${label} ${value}`), `the PDF shows ${label} ${value}`);
  }
  assert.deepEqual(pdfQrCodes(paper).codes, [receipt.qrUrl]);
  await page.close();
});
