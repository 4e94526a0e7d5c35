// A second computer of the same business, in its own desktop window with its own
// agent, joins the main device as a till through a pairing code and issues from the
// numbers the cloud ledger gives that device: each computer's invoice is signed by
// the same KRA device under a receipt number of its own. Needs the eTIMS host
// program (tavoro-etims-host, or $TAVORO_ETIMS_HOST); without it the road is skipped.
// Screenshots go to build/web-screenshots/etims-second-*.png.
import assert from "node:assert/strict";
import { after, test } from "node:test";
import { EtimsHost, findEtimsHostBinary } from "../../../tools/web-harness/etims-host.mjs";
import { engineCall, harnessForFile, pageOnSetUpBook, screenshots } from "./helpers.mjs";

const hostBinary = findEtimsHostBinary();
const shot = screenshots("etims-second");
const PIN = "P051234567X";
const FLOUR = { key: "maize flour 2kg", name: "Maize flour 2kg", itemClassCode: "50221300", packagingUnit: "BG", quantityUnit: "KG", taxType: "B" };
const day = new Intl.DateTimeFormat("en-CA", { timeZone: "Africa/Nairobi" }).format(new Date());

/** A desktop window on a Kenyan book of PIN, its eTIMS commands served by `agent`. */
async function computer(agent) {
  const harness = await harnessForFile({ etimsAgent: agent });
  const { page, businessId } = await pageOnSetUpBook(harness, "/settings/etims");
  const call = (method, args = []) => engineCall(harness, businessId, method, args);
  await page.setViewportSize({ width: 1360, height: 900 });
  await call("setBusinessProfile", [{ taxId: PIN, vatRegistered: true }]);
  await call("etimsSaveItems", [[FLOUR]]);
  return { page, call };
}

/** An issued invoice sent to KRA from its card; the agent's receipt of it. */
async function signedInvoice({ page, call }, agent, customerName) {
  const line = { description: "Maize flour 2kg", quantity: 1, unitPrice: 23_200, taxRateBps: 1600, taxClass: "standard" };
  const draft = await call("createInvoice", [{ draft: true, customerName, issueDate: day, dueDate: day, lines: [line] }]);
  await call("issueInvoice", [draft.id]);
  await page.goto(`/invoices/${draft.id}`);
  const fiscal = page.locator("[data-slot=invoice-etims]");
  await fiscal.getByRole("button", { name: "Send to KRA" }).click();
  await fiscal.getByText(/Signed by KRA · /).waitFor({ timeout: 30_000 });
  const [doc] = await call("etimsDocs", [{ invoiceId: draft.id }]);
  return agent.run("etims_receipt", { ref: doc.ref });
}

test("a till paired with the main device issues from that device's numbers", { skip: hostBinary ? false : "the eTIMS host program is not built" }, async () => {
  const mainAgent = await EtimsHost.start(hostBinary);
  after(() => mainAgent.close());
  const tillAgent = await EtimsHost.start(hostBinary, { peer: mainAgent });
  after(() => tillAgent.close());
  await mainAgent.addKraDevice({ serial: "SN-100", tin: PIN });

  const main = await computer(mainAgent);
  const form = main.page.locator("[data-slot=etims-setup]").getByRole("tabpanel", { name: "Set up" });
  await form.getByLabel("KRA PIN").fill(PIN);
  await form.getByLabel("Branch ID").fill("00");
  await form.getByLabel("Device serial").fill("SN-100");
  await form.getByLabel("Name of this computer").fill("Front desk");
  await form.getByLabel("Business mobile number").fill("0712 345 678");
  await form.getByRole("button", { name: "Set up this computer" }).click();
  await main.page.locator("[data-slot=etims-confirm]").getByRole("button", { name: "Yes, use this device" }).click({ timeout: 20_000 });
  await main.page.getByRole("button", { name: "Add a till" }).click({ timeout: 20_000 });
  const code = (await main.page.locator("[data-slot=etims-pairing-code]").innerText({ timeout: 20_000 })).trim();
  await shot(main.page, "code");
  await main.page.keyboard.press("Escape");

  const till = await computer(tillAgent);
  await till.page.getByRole("tab", { name: "Join as a till" }).click();
  // The panel of the tab chosen: while the tabs change over, the other may still be shown.
  const join = till.page.locator("[data-slot=etims-setup]").getByRole("tabpanel", { name: "Join as a till" });
  await join.getByLabel("Pairing code").fill(code);
  await join.getByLabel("Name of this computer").fill("Back counter");
  await join.getByRole("button", { name: "Join" }).click();
  await till.page.locator("[data-slot=etims-confirm]").getByRole("button", { name: "Yes, use this device" }).click({ timeout: 20_000 });
  await till.page.locator("[data-slot=etims-device]").waitFor({ timeout: 20_000 });
  await shot(till.page, "till-device");
  const status = await tillAgent.run("etims_status");
  assert.equal(status.role, "till");

  const fromMain = await signedInvoice(main, mainAgent, "Wanjiru Kamau");
  const fromTill = await signedInvoice(till, tillAgent, "Otieno Ochieng");
  await shot(till.page, "till-signed");
  assert.equal(fromTill.sdcId, fromMain.sdcId, "both sign as the one KRA device");
  assert.notEqual(fromTill.invcNo, fromMain.invcNo, "each computer's receipt number is its own");
  assert.notEqual(fromTill.cuInvoiceNumber, fromMain.cuInvoiceNumber);
  await main.page.close();
  await till.page.close();
});
