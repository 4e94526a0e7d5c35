// The till on a book that signs with KRA, through the real engine and a real eTIMS
// agent whose KRA is the loopback counterpart: a sale goes to KRA with its line's
// eTIMS item, the receipt waits for the signature and prints its fiscal part, and a
// return of the signed sale goes as a credit note. Needs the eTIMS host program
// (tavoro-etims-host, or $TAVORO_ETIMS_HOST); without it the test is skipped.
// Screenshots go to build/web-screenshots/till-etims-*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import { etimsHostBinary, stationPage } from "./etims-station.mjs";
import { screenshots, waitUntil } from "./helpers.mjs";

const hostBinary = etimsHostBinary;
const shot = screenshots("till-etims");
const SERIAL = "SN-200";
const TODAY = new Intl.DateTimeFormat("en-CA", { timeZone: "Africa/Nairobi" }).format(new Date());
const FLOUR = { key: "maize flour 2kg", name: "Maize flour 2kg", itemClassCode: "50221300", packagingUnit: "BG", quantityUnit: "KG", taxType: "B" };

// A book set up as this computer's eTIMS station, with one item mapped to KRA's
// catalogue and ten of it in stock.
async function stationWithFlour() {
  const { agent, harness, page, call } = await stationPage(SERIAL);
  await call("etimsSaveItems", [[FLOUR]]);
  await call("setModuleEnabled", ["stock", true]);
  await call("saveStockItem", [{ name: "Maize flour 2kg", taxClass: "standard", price: 23_200, cost: 15_000, openingQuantity: 10, date: TODAY }]);

  return { agent, harness, page, call };
}

const skip = hostBinary ? false : "no eTIMS host program";

async function openTill(page) {
  await page.goto("/till/");
  await page.getByRole("heading", { level: 1, name: "Till" }).waitFor({ timeout: 20_000 });
  await page.getByRole("button", { name: "Open till" }).click();
  await page.locator("[data-slot=cart]").waitFor({ timeout: 10_000 });
}

// Bags of flour sold for the cash given; the sale's dialog once KRA has signed it.
async function sellSigned(page, bags, cash) {
  for (let bag = 0; bag < bags; bag += 1) await page.getByRole("list", { name: "Items" }).getByRole("button", { name: /Maize flour 2kg/ }).click();
  await page.getByRole("button", { name: new RegExp(`^Pay KSh ${232 * bags}`) }).first().click();
  await page.getByRole("dialog", { name: "Payment" }).getByLabel("Cash amount").fill(cash);
  await page.getByRole("button", { name: "Complete sale" }).click();
  const done = page.getByRole("dialog", { name: /Sale recorded/ });
  await done.locator("[data-slot=signature]").getByText(/Signed by KRA · /).waitFor({ timeout: 20_000 });
  return done;
}

// Wanjiku manages the till and Otieno works it as cashier; her PIN proof.
const MANAGER = { staffId: "staff-wanjiku", pin: "246810" };
async function tillPeople(call) {
  await call("saveStaffPin", [{ id: MANAGER.staffId, name: "Wanjiku", tillRole: "manager", pin: MANAGER.pin }]);
  await call("saveStaffPin", [{ id: "staff-otieno", name: "Otieno", tillRole: "cashier", pin: "1357", manager: MANAGER }]);
  return MANAGER;
}

async function otienoOpensTheTill(page) {
  await page.goto("/till/");
  await page.getByText("Who's at the till?").waitFor({ timeout: 20_000 });
  await page.getByRole("button", { name: /Otieno/ }).click();
  await page.getByLabel("PIN", { exact: true }).fill("1357");
  await page.getByRole("button", { name: "Start" }).click();
  await page.getByRole("button", { name: "Open till" }).click();
}

// The return dialog for one bag of a signed sale, its reason given, ready to refund.
async function returnOneBag(page, sale) {
  await page.getByRole("button", { name: "Return", exact: true }).click();
  const back = page.getByRole("dialog", { name: "Return" });
  await back.getByLabel("Receipt number or CU number").fill(sale.number);
  await back.getByRole("button", { name: new RegExp(sale.number) }).click();
  await back.getByText("This sale is on eTIMS: the return goes to KRA as a credit note.").waitFor();
  await back.getByLabel("Quantity of Maize flour 2kg coming back").fill("1");
  await back.getByLabel("Reason").fill("Torn bag");
  return back;
}

test("a till sale is signed by KRA before its receipt is printed, and part of it comes back as a credit note", { skip }, async () => {
  const { page, call } = await stationWithFlour();
  await openTill(page);
  await page.getByText("eTIMS", { exact: true }).waitFor();
  const done = await sellSigned(page, 2, "500");
  const receipt = await done.locator("[data-slot=till-receipt] pre").innerText();
  assert.match(receipt, /SCU INFORMATION/);
  assert.match(receipt, /CU invoice no\./);
  assert.match(receipt, /VAT\s+64\.00/);
  assert.match(receipt, /Change\s+36\.00/);
  await done.getByRole("img").first().waitFor();
  await shot(page, "receipt");
  await done.getByRole("button", { name: "Next sale" }).click();

  const [sale] = await call("posSales", [{}]);
  assert.ok(sale.cuNumber, "the sale carries KRA's invoice number");
  const back = await returnOneBag(page, sale);
  await shot(page, "return");
  await back.getByRole("button", { name: "Refund KSh 232" }).click();
  await page.getByText("Return recorded.").waitFor();
  const [credited] = await call("posReturns", [sale.id]);
  assert.ok(credited.etimsRef, "the return went to KRA as a credit note");
  await waitUntil(async () => (await call("posReturns", [sale.id]))[0].etimsState === "COMPLETED", 20_000);
});

test("under a cashier's PIN the runner still records KRA's signature, so the signed sale can come back", { skip }, async () => {
  const { page, call } = await stationWithFlour();
  const manager = await tillPeople(call);
  await otienoOpensTheTill(page);
  await page.getByRole("button", { name: "Cashier: Otieno" }).waitFor({ timeout: 10_000 });

  const done = await sellSigned(page, 1, "232");
  await shot(page, "cashier-receipt");
  await done.getByRole("button", { name: "Next sale" }).click();

  const [sale] = await call("posSales", [{}]);
  const back = await returnOneBag(page, sale);
  await back.getByRole("button", { name: "Refund KSh 232" }).click();
  const asked = page.getByRole("dialog", { name: "Manager's PIN" });
  await asked.getByLabel("Wanjiku's PIN").fill(manager.pin);
  await asked.getByRole("button", { name: "Approve" }).click();
  await page.getByText("Return recorded.").waitFor();
  await waitUntil(async () => (await call("posReturns", [sale.id]))[0].etimsState === "COMPLETED", 20_000);
  await page.getByRole("button", { name: "Cashier: Otieno" }).waitFor();
});

test("with KRA away for the whole session the till keeps selling, and each receipt reaches KRA once when it is back", { skip }, async () => {
  const { agent, page, call } = await stationWithFlour();
  // KRA answers every sale with its system error until these many tries are spent.
  await agent.failKra({ endpoint: "saveTrnsSales", resultCd: "999", times: 8 });
  await openTill(page);
  let checkout = null;
  page.on("request", (request) => {
    const body = request.postData();
    if (!checkout && body?.includes('"posCheckout"')) {
      const headers = request.headers();
      delete headers["content-length"];
      checkout = { url: request.url(), headers, body };
    }
  });
  const flour = page.getByRole("list", { name: "Items" }).getByRole("button", { name: /Maize flour 2kg/ });
  for (let basket = 0; basket < 3; basket += 1) {
    await flour.click();
    await page.getByRole("button", { name: /^Pay KSh 232/ }).first().click();
    await page.getByRole("dialog", { name: "Payment" }).getByLabel("Cash amount").fill("232");
    await page.getByRole("button", { name: "Complete sale" }).click();
    const done = page.getByRole("dialog", { name: /Sale recorded/ });
    // The station numbers and signs from its own block while KRA is away, but the
    // receipt carries KRA's part only once KRA has taken the sale: never the first,
    // which KRA refused at once; a later one may reach KRA as soon as it is back.
    const receipt = done.locator("[data-slot=till-receipt] pre");
    await receipt.waitFor({ timeout: 20_000 });
    const signature = (await done.locator("[data-slot=signature]").innerText()).trim();
    const signed = signature.startsWith("Signed by KRA · ");
    if (!signed) assert.equal(signature, "Waiting for KRA's signature. Reprint the receipt from Sessions once it is signed.");
    if (basket === 0) assert.equal(signed, false, "KRA has not taken the first sale");
    assert.equal(/SCU INFORMATION/.test(await receipt.innerText()), signed, "KRA's part is on the receipt exactly when KRA took the sale");
    if (basket === 0) await shot(page, "kra-away-receipt");
    await done.getByRole("button", { name: "Next sale" }).click();
  }
  const sales = await call("posSales", [{}]);
  assert.equal(sales.length, 3);
  const checkoutId = JSON.parse(checkout.body).args[0].id;
  const refs = [];
  for (const sale of sales) refs.push((await call("posGetSale", [sale.id])).etimsRef);
  assert.equal(refs.filter(Boolean).length, 3, "every sale went to the station");
  // KRA comes back once its refusals are spent: the worker sends each receipt, once.
  await waitUntil(async () => {
    const outbox = await agent.run("etims_outbox");
    return refs.every((ref) => outbox.some((row) => row.ref === ref && row.state === "sent"));
  }, 90_000);
  const outbox = await agent.run("etims_outbox");
  for (const ref of refs) {
    assert.deepEqual(outbox.filter((row) => row.ref === ref).map((row) => row.state), ["sent"], `${ref} is with KRA once`);
  }
  // The books ask again on their own back-off; asked now, each sale takes KRA's signature.
  for (const doc of await call("etimsDocs", [{ open: true }])) await call("etimsUpdateDoc", [doc.id, { nextAttemptAt: null }]);
  await page.evaluate(() => globalThis.dispatchEvent(new Event("online")));
  await waitUntil(async () => (await call("posSales", [{}])).every((sale) => sale.cuNumber), 30_000);

  // The first sale's checkout sent again from two windows at once: still one sale.
  const second = await page.context().newPage();
  await second.goto("/till/");
  const replay = (window) =>
    window.evaluate(({ url, headers, body }) => fetch(url, { method: "POST", headers, body }).then((reply) => reply.json()), checkout);
  const answers = await Promise.all([replay(page), replay(second)]);
  assert.deepEqual(answers.map((answer) => answer.id), [checkoutId, checkoutId], "both windows get the sale already made");
  assert.equal((await call("posSales", [{}])).length, 3);
});

test("an item KRA doesn't know is named on the stock list and in the cart before payment, and a manager sets it at the till with her PIN", { skip }, async () => {
  const { page, call } = await stationWithFlour();
  await call("saveStockItem", [{ name: "Sugar 1kg", taxClass: "standard", price: 18_000, cost: 15_000, openingQuantity: 10, date: TODAY }]);
  const manager = await tillPeople(call);

  // The stock list says so before anyone tries to sell it, and leads to where it is set.
  await page.goto("/stock");
  const missing = page.locator("[data-slot=stock-etims-missing]");
  await missing.getByText("1 item on sale has no eTIMS category yet", { exact: false }).waitFor({ timeout: 20_000 });
  await page.getByRole("row").filter({ hasText: "Sugar 1kg" }).getByText("No eTIMS category").waitFor();
  assert.equal(await page.getByRole("row").filter({ hasText: "Maize flour 2kg" }).getByText("No eTIMS category").count(), 0);
  await shot(page, "stock-missing");

  // Otieno at the till: the cart names the sugar before payment; Wanjiku chooses it there.
  await otienoOpensTheTill(page);
  await page.getByRole("list", { name: "Items" }).getByRole("button", { name: /Sugar 1kg/ }).click();
  const note = page.locator("[data-slot=till-etims-missing]");
  await note.getByText("Call a manager: they can choose it here with their PIN.", { exact: false }).waitFor({ timeout: 20_000 });
  await shot(page, "cart-missing");
  await note.getByRole("button", { name: "Choose Sugar 1kg on eTIMS" }).click();
  const item = page.getByRole("dialog", { name: "Sugar 1kg on eTIMS" });
  await item.getByLabel("KRA category").fill("food");
  await item.getByRole("radio", { name: /Food, Beverage and Tobacco Products/ }).check();
  await item.getByRole("button", { name: "Save" }).click();
  const asked = page.getByRole("dialog", { name: "Manager's PIN" });
  await asked.getByText("Otieno holds the till as cashier", { exact: false }).waitFor({ timeout: 10_000 });
  await asked.getByLabel("Wanjiku's PIN").fill(manager.pin);
  await shot(page, "cart-manager");
  await asked.getByRole("button", { name: "Approve" }).click();
  await item.waitFor({ state: "detached", timeout: 10_000 });
  await note.waitFor({ state: "detached", timeout: 10_000 });
  assert.ok((await call("etimsItems")).some((mapping) => mapping.key === "sugar 1kg"), "the sugar's category is kept");

  // The sale goes on and KRA signs it.
  await page.getByRole("button", { name: /^Pay KSh 180/ }).first().click();
  await page.getByRole("dialog", { name: "Payment" }).getByLabel("Cash amount").fill("180");
  await page.getByRole("button", { name: "Complete sale" }).click();
  await page.getByRole("dialog", { name: /Sale recorded/ }).locator("[data-slot=signature]").getByText(/Signed by KRA · /).waitFor({ timeout: 20_000 });
});
