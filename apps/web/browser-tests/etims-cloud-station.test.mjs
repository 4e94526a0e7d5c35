// The signing computer of a cloud book, in the desktop window over the real
// engine and the real eTIMS agent: the Owner sees that no computer signs the
// book and that an invoice waits for one, and this computer, with no eTIMS device
// set up, is not taken as the book's station, so the document stays unsigned.
// Needs the eTIMS host program (tavoro-etims-host, or $TAVORO_ETIMS_HOST).
// Screenshots go to build/web-screenshots/etims-cloud-station-*.png.
import assert from "node:assert/strict";
import { after, test } from "node:test";
import { EtimsHost, findEtimsHostBinary } from "../../../tools/web-harness/etims-host.mjs";
import { harnessForFile, openCloudRecord, screenshots, setUpCloudBook } from "./helpers.mjs";

const hostBinary = findEtimsHostBinary();
const shot = screenshots("etims-cloud-station");
const OWNER = "wanjiku@example.com";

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
  after(() => agent.close());
  const harness = await harnessForFile({ webService: true, etimsAgent: agent, clock: "2026-05-20T07:00:00Z" });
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

  const page = await harness.openPage("/");
  await page.waitForLoadState();
  await openCloudRecord(page, { id: book.bookId, bookId: book.bookId, serverUrl: fake.origin, name: "Duka la Wanjiku" });
  await page.setViewportSize({ width: 1360, height: 900 });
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
  assert.notEqual((await notice.innerText()).trim(), "", "the refusal is told");
  await shot(page, "link-refused");
  const status = await rpc(fake, book, "etimsStationStatus");
  assert.equal(status.link, null);
  const [doc] = await rpc(fake, book, "etimsDocs", [{ open: true }]);
  assert.equal(doc.state, "pending_etims", "nothing signs the document while no station is linked");
  await page.close();
});
