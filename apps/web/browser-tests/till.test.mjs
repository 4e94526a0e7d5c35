// The till in Chromium through the real engine: opening a session, selling by search
// and by a scanner's key burst, holding and resuming a sale, cash with change and its
// receipt, a return of part of a sale, PINs with a wrong PIN and a discount over the
// cashier's limit, the close with a count difference, an engine refusal, and the till
// 390 px wide. Screenshots go to build/web-screenshots/till-*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import { DEVICE_BOOK_VIEWPORT, engineCall, harnessForFile, pageOnSetUpBook, screenshots, waitUntil } from "./helpers.mjs";
import { pdfText, savedFile } from "./sales-helpers.mjs";

const harness = await harnessForFile();
const shot = screenshots("till");
// Nairobi's date, which is the Kenyan book's today.
const TODAY = new Intl.DateTimeFormat("en-CA", { timeZone: "Africa/Nairobi" }).format(new Date());

async function openTill(name, prepare) {
  const { page, businessId } = await pageOnSetUpBook(harness, "/till/", {
    name,
    startDate: `${TODAY.slice(0, 4)}-01-01`,
    viewport: DEVICE_BOOK_VIEWPORT,
    prepare,
  });
  const engine = (method, args = []) => engineCall(harness, businessId, method, args);
  await page.getByRole("heading", { level: 1, name: "Till" }).waitFor({ timeout: 20_000 });
  return { page, businessId, engine };
}

const dialog = (page) => page.getByRole("dialog");

async function stockUp(engine) {
  await engine("saveStockItem", [{ name: "Maize flour 2kg", sku: "6001234500012", price: 23_000, cost: 18_000, openingQuantity: 20, date: TODAY }]);
  await engine("saveStockItem", [{ name: "Sugar 1kg", price: 18_050, cost: 15_000, openingQuantity: 10, date: TODAY }]);
  await engine("saveStockItem", [{ name: "Cooking oil 1L", price: 35_000, cost: 30_000, openingQuantity: 5, date: TODAY }]);
}

async function openSession(page, float = "2,000") {
  await page.locator("[data-slot=open-till]").waitFor();
  await page.getByLabel("Opening float").fill(float);
  await page.getByRole("button", { name: "Open till" }).click();
  await page.locator("[data-slot=cart]").waitFor({ timeout: 10_000 });
}

/** A scanner types the code in one burst ending in Enter, far faster than a person. */
async function scan(page, code) {
  await page.locator("body").click({ position: { x: 5, y: 5 } });
  await page.evaluate((text) => {
    for (const key of [...text, "Enter"]) globalThis.dispatchEvent(new globalThis.KeyboardEvent("keydown", { key, bubbles: true, cancelable: true }));
  }, code);
}

const tapItem = (page, name) => page.getByRole("list", { name: "Items" }).getByRole("button", { name: new RegExp(name) }).click();
const cartText = (page) => page.locator("[data-slot=cart]").innerText();

test("a session opens, sells by search and by scanner, holds and resumes, takes cash with change and shows the receipt", async () => {
  const { page, engine } = await openTill("Duka la Till", stockUp);
  await shot(page, "open-panel");
  await openSession(page);

  await page.getByLabel("Search or scan an item").fill("sug");
  await page.getByLabel("Search or scan an item").press("Enter");
  await page.getByRole("list", { name: "Sale" }).getByText("Sugar 1kg").waitFor();
  await scan(page, "6001234500012");
  await scan(page, "6001234500012");
  await page.getByText("2 × KSh 230").waitFor();
  // A code nobody has says so.
  await page.getByLabel("Search or scan an item").fill("9999");
  await page.getByLabel("Search or scan an item").press("Enter");
  await page.getByRole("alert").filter({ hasText: "Nothing matches 9999" }).waitFor();
  await page.getByLabel("Search or scan an item").fill("");
  assert.match(await cartText(page), /Total\s+KSh 640\.50/);
  await shot(page, "cart");

  // Held, then rung up again from the held sales.
  await page.getByRole("button", { name: "Hold", exact: true }).click();
  await page.getByText("Sale held.").waitFor();
  assert.match(await cartText(page), /Tap an item/);
  const held = await engine("posHeld", [null]);
  assert.equal(held.length, 1);
  assert.equal(held[0].label, "3 items · KSh 640.50");
  await page.getByRole("button", { name: "Held", exact: true }).click();
  await dialog(page).getByText("3 items · KSh 640.50").waitFor();
  await shot(page, "held");
  await dialog(page).getByRole("button", { name: "Ring up" }).click();
  await page.getByRole("list", { name: "Sale" }).getByText("Maize flour 2kg").waitFor();

  // Cash of 1,000 on 640.50 gives 359.50 change.
  await page.getByRole("button", { name: /^Pay KSh 640\.50/ }).click();
  await dialog(page).getByLabel("Cash amount").fill("1000");
  await dialog(page).getByText("KSh 359.50").waitFor();
  await shot(page, "payment");
  await dialog(page).getByRole("button", { name: "Complete sale" }).click();
  const done = page.getByRole("dialog", { name: /Sale recorded/ });
  await done.waitFor({ timeout: 10_000 });
  await done.getByText("Change KSh 359.50").first().waitFor();
  const receipt = await done.locator("[data-slot=till-receipt] pre").innerText();
  assert.match(receipt, /Duka la Till/);
  assert.match(receipt, /Receipt\s+INV-/);
  assert.match(receipt, /Sugar 1kg\s+180\.50/);
  assert.match(receipt, /Maize flour 2kg\s+460\.00/);
  assert.match(receipt, /TOTAL\s+640\.50/);
  assert.match(receipt, /Cash\s+1,000\.00/);
  assert.match(receipt, /Change\s+359\.50/);
  assert.doesNotMatch(receipt, /Customer/, "a walk-in sale names no customer");
  await shot(page, "receipt");
  const pdf = pdfText(await savedFile(harness, done.getByRole("button", { name: "Save PDF" }), "receipt.pdf"));
  assert.match(pdf, /TOTAL\s+640\.50/);
  assert.match(pdf, /Change\s+359\.50/);
  await done.getByRole("button", { name: "Next sale" }).click();

  assert.equal((await engine("posHeld", [null])).length, 0, "the checkout took the held sale away");
  const [sale] = await engine("posSales", [{}]);
  assert.equal(sale.total, 64_050);
  assert.equal(sale.changeDue, 35_950);
  const items = await engine("stockItems", [{}]);
  assert.equal(items.find((item) => item.name === "Maize flour 2kg").quantity, 18);
});

test("M-PESA is one tap beside cash: the sale is paid in one step and the M-PESA account receives it", async () => {
  const { page, engine } = await openTill("Duka la M-PESA", stockUp);
  await openSession(page);
  await tapItem(page, "Sugar 1kg");
  await tapItem(page, "Cooking oil 1L");
  await page.getByRole("button", { name: /^Pay KSh 530\.50/ }).click();
  await dialog(page).getByRole("radiogroup", { name: "Pay with" }).getByRole("radio", { name: "M-PESA" }).click();
  await page.keyboard.type("qjk7x2l9pa");
  assert.equal(await dialog(page).getByLabel("M-PESA amount").inputValue(), "530.50");
  await shot(page, "mpesa-payment");
  await page.keyboard.press("Enter");
  const done = page.getByRole("dialog", { name: /Sale recorded/ });
  await done.waitFor({ timeout: 10_000 });
  assert.match(await done.locator("[data-slot=till-receipt] pre").innerText(), /M-PESA QJK7X2L9PA\s+530\.50/);
  await shot(page, "mpesa-receipt");

  const [sale] = await engine("posSales", [{}]);
  const recorded = await engine("posGetSale", [sale.id]);
  assert.deepEqual(
    recorded.tenders.map((tender) => [tender.kind, tender.amount, tender.reference ?? null]),
    [["mpesa", 53_050, "QJK7X2L9PA"]],
  );
  assert.equal(recorded.changeDue, 0);
  const mpesa = (await engine("listAccounts")).find((account) => account.role === "mobileMoney" && !account.archived);
  const rows = (await engine("trialBalance", [{ to: TODAY }])).total.rows;
  assert.equal(rows.find((row) => row.code === mpesa.code)?.debit, 53_050, "the M-PESA account received the sale");
});

const MANAGER = { id: "staff-wanjiku", name: "Wanjiku", pin: "246810" };
const CASHIER = { id: "staff-otieno", name: "Otieno", pin: "1357" };

async function withPins(engine) {
  await stockUp(engine);
  await engine("saveStaffPin", [{ id: MANAGER.id, name: MANAGER.name, tillRole: "manager", pin: MANAGER.pin }]);
  await engine("saveStaffPin", [{ id: CASHIER.id, name: CASHIER.name, tillRole: "cashier", pin: CASHIER.pin, manager: { staffId: MANAGER.id, pin: MANAGER.pin } }]);
}

async function managerApproves(page, pin = MANAGER.pin) {
  const asked = page.getByRole("dialog", { name: "Manager's PIN" });
  await asked.waitFor();
  await asked.getByLabel("Wanjiku's PIN").fill(pin);
  await asked.getByRole("button", { name: "Approve" }).click();
  return asked;
}

test("with PINs on: a wrong PIN refused, a discount over the cashier's limit needs a manager, part of a sale comes back, and the close books a shortfall", async () => {
  const { page, engine } = await openTill("Duka la PIN", withPins);
  await page.getByText("Who's at the till?").waitFor();
  await page.getByRole("button", { name: /Otieno/ }).click();
  await page.getByText("Otieno, enter your PIN").waitFor();
  await page.getByLabel("PIN", { exact: true }).fill("135");
  assert.equal(await page.getByRole("button", { name: "Start" }).isDisabled(), true, "three digits are too few");
  await page.getByLabel("PIN", { exact: true }).fill("9999");
  await page.getByRole("button", { name: "Start" }).click();
  await page.getByText("That PIN is wrong.").waitFor();
  assert.equal(await page.getByLabel("PIN", { exact: true }).inputValue(), "", "a refused PIN is cleared");
  await shot(page, "pin-wrong");
  await page.getByLabel("PIN", { exact: true }).fill(CASHIER.pin);
  await page.getByRole("button", { name: "Start" }).click();
  await openSession(page);
  await page.getByRole("button", { name: "Cashier: Otieno" }).waitFor();

  // Two bottles of oil at half price: more than a cashier may take off.
  await tapItem(page, "Cooking oil 1L");
  await tapItem(page, "Cooking oil 1L");
  await page.getByRole("list", { name: "Sale" }).getByRole("button", { name: /Cooking oil 1L/ }).click();
  await dialog(page).getByLabel("Discount %").fill("50");
  await dialog(page).getByRole("button", { name: "Done" }).click();
  await page.getByText("less KSh 350").waitFor();
  await page.getByRole("button", { name: /^Pay KSh 350/ }).click();
  await dialog(page).getByRole("button", { name: "Complete sale" }).click();
  const asked = await managerApproves(page, "111111");
  await asked.getByText("That PIN is wrong.").waitFor();
  await shot(page, "manager-wrong");
  await asked.getByRole("button", { name: "Cancel" }).click();
  await asked.waitFor({ state: "hidden" });
  assert.equal((await engine("posSales", [{}])).length, 0, "nothing is recorded without the manager");
  await page.getByRole("dialog", { name: "Payment" }).getByRole("button", { name: "Complete sale" }).click();
  await managerApproves(page);
  const done = page.getByRole("dialog", { name: /Sale recorded/ });
  await done.waitFor({ timeout: 10_000 });
  const number = (await done.getByRole("heading").innerText()).split(" · ")[1];
  await done.getByRole("button", { name: "Next sale" }).click();

  // One bottle of the two comes back, refunded from the drawer.
  await page.getByRole("button", { name: "Return", exact: true }).click();
  const back = page.getByRole("dialog", { name: "Return" });
  await back.getByLabel("Receipt number or CU number").fill(number.slice(0, 2));
  assert.equal(await back.getByRole("listitem").count(), 0, "two characters search nothing");
  await back.getByLabel("Receipt number or CU number").fill(number);
  await back.getByRole("button", { name: new RegExp(number) }).click();
  await back.getByText("2 can come back").waitFor();
  await back.getByLabel("Quantity of Cooking oil 1L coming back").fill("1");
  await back.getByRole("button", { name: "Refund KSh 175" }).waitFor();
  await back.getByLabel("Reason").fill("   ");
  assert.equal(await back.getByRole("button", { name: "Refund KSh 175" }).isDisabled(), true, "a blank reason keeps the refund back");
  await back.getByLabel("Reason").fill("Bottle leaking");
  await shot(page, "return");
  await back.getByRole("button", { name: "Refund KSh 175" }).click();
  await managerApproves(page);
  await page.getByText("Return recorded.").waitFor();
  const [sale] = await engine("posSales", [{}]);
  const returns = await engine("posReturns", [sale.id]);
  assert.deepEqual(returns.map((each) => [each.amount, each.reason]), [[17_500, "Bottle leaking"]]);

  // Expected: float 2,000 + cash 350 − refund 175 = 2,175; counted 2 × 1,000 + 1 × 100 = 2,100.
  await page.getByRole("button", { name: "Close till" }).click();
  const close = page.getByRole("dialog", { name: "Close till" });
  await close.locator("[data-slot=shift-summary]").getByText("KSh 2,175").waitFor();
  await close.getByLabel("Count of 1000", { exact: true }).fill("2");
  await close.getByLabel("Count of 100", { exact: true }).fill("1");
  await close.locator("[data-slot=close-difference]").getByText("Short KSh 75").waitFor();
  await shot(page, "close");
  await close.getByRole("button", { name: "Close till" }).click();
  await managerApproves(page);
  await page.getByText("Till closed.").waitFor();
  // Closing signs the cashier out.
  await page.getByText("Who's at the till?").waitFor();
  const [closed] = await engine("posSessions", [{}]);
  assert.equal(closed.status, "closed");
  assert.equal(closed.countedCash, 210_000);
  assert.equal(closed.variance, -7_500);
  assert.deepEqual(closed.count, { 100: 1, 1000: 2 });

  // The sessions page shows the difference and the PINs.
  await page.goto(`${new URL(page.url()).origin}/till/sessions`, { waitUntil: "load" });
  await page.getByRole("heading", { level: 1, name: "Till sessions" }).waitFor({ timeout: 20_000 });
  await page.locator("[data-slot=till-sessions]").getByText("Short KSh 75").waitFor();
  await page.locator("[data-slot=till-pins]").getByText("Wanjiku", { exact: true }).waitFor();
  await page.getByRole("button", { name: "Shift summary" }).click();
  await dialog(page).getByRole("button", { name: "Reprint" }).click();
  const copy = await page.getByRole("dialog", { name: "Reprint · COPY" }).locator("pre").innerText();
  assert.match(copy, /^\s*\n?\s*\*\*\* COPY \*\*\*/);
  assert.match(copy, /Cashier\s+Otieno/);
  assert.match(copy, /Discount\s+-350\.00/);
  await shot(page, "reprint");
});

test("five wrong PINs lock the till for a quarter of an hour, whoever comes next", async () => {
  const { page } = await openTill("Duka la Kufuli", withPins);
  await page.getByRole("button", { name: /Otieno/ }).click();
  for (let attempt = 1; attempt <= 4; attempt += 1) {
    await page.getByLabel("PIN", { exact: true }).fill("9999");
    await page.getByRole("button", { name: "Start" }).click();
    await page.getByText("That PIN is wrong.").waitFor();
    await waitUntil(async () => (await page.getByLabel("PIN", { exact: true }).inputValue()) === "");
  }
  await page.getByLabel("PIN", { exact: true }).fill("9999");
  await page.getByRole("button", { name: "Start" }).click();
  await page.getByText("Too many wrong PINs. Wait 15 minutes and try again.").waitFor();
  // The right PIN, and the manager's, wait out the lock too: the guard counts this till as well as the person.
  await page.getByLabel("PIN", { exact: true }).fill(CASHIER.pin);
  await page.getByRole("button", { name: "Start" }).click();
  await page.getByText("Too many wrong PINs. Wait 15 minutes and try again.").waitFor();
  await shot(page, "pin-locked");
  assert.equal(await page.locator("[data-slot=cart]").count(), 0, "nobody is let in");
});

test("an engine refusal is shown, and the till works 390 px wide", async () => {
  const { page, engine } = await openTill("Duka Dogo", async (call) => {
    await stockUp(call);
    const accounts = await call("listAccounts");
    const drawer = accounts.find((account) => account.role === "cash");
    await call("posOpenSession", [{ till: "Till 2", moneyAccountId: drawer.id, openingFloat: 0, date: TODAY }]);
  });
  await page.getByLabel("Till name").fill("Till 2");
  await page.getByRole("button", { name: "Open till" }).click();
  await page.locator("[data-slot=open-till]").getByText(/already has an open session/).waitFor();
  await shot(page, "refused");
  await page.getByLabel("Till name").fill("Front");
  await page.getByRole("button", { name: "Open till" }).click();
  await page.locator("[data-slot=cart]").waitFor({ timeout: 10_000 });
  assert.equal(await page.evaluate(() => localStorage.getItem("tavoro.pos.till")), "Front");

  // Full screen the till stands without the frame's navigation, and comes back to it.
  await page.getByRole("button", { name: "Full screen" }).click();
  await page.waitForURL((url) => url.searchParams.get("full") === "true" || url.searchParams.get("full") === "1");
  await page.getByRole("button", { name: "Leave full screen" }).waitFor();
  assert.equal(await page.locator("nav[aria-label=Main]").count(), 0, "no navigation beside the full-screen till");
  await tapItem(page, "Sugar 1kg");
  await shot(page, "full-screen");
  await page.getByRole("button", { name: "Clear" }).click();
  await page.getByRole("dialog", { name: "Clear this sale?" }).getByRole("button", { name: "Clear" }).click();
  await page.getByRole("button", { name: "Leave full screen" }).click();
  await page.locator("nav[aria-label=Main]").waitFor();

  await page.setViewportSize({ width: 390, height: 844 });
  await tapItem(page, "Sugar 1kg");
  await tapItem(page, "Maize flour 2kg");
  await shot(page, "narrow");
  await page.locator("[data-slot=pay-bar]").getByRole("button", { name: /^Pay KSh 410\.50/ }).click();
  await dialog(page).getByRole("button", { name: "Split payment" }).waitFor({ state: "detached" });
  await dialog(page).getByLabel("Cash amount").fill("200");
  await dialog(page).getByRole("button", { name: "Split payment" }).click();
  await dialog(page).getByLabel("M-PESA code").fill("qwe");
  await dialog(page).getByText("Enter the 10-character M-PESA code from the message.").waitFor();
  await dialog(page).getByLabel("M-PESA code").fill("qjk7x2l9pa");
  await shot(page, "narrow-payment");
  await dialog(page).getByRole("button", { name: "Complete sale" }).click();
  await page.getByRole("dialog", { name: /Sale recorded/ }).waitFor({ timeout: 10_000 });
  const [sale] = await engine("posSales", [{}]);
  const recorded = await engine("posGetSale", [sale.id]);
  assert.deepEqual(
    recorded.tenders.map((tender) => [tender.kind, tender.amount, tender.reference ?? null]),
    [
      ["cash", 20_000, null],
      ["mpesa", 21_050, "QJK7X2L9PA"],
    ],
  );
  await shot(page, "narrow-receipt");
});

test("an empty book opens the till with nothing to sell, and the sessions page lists the open session", async () => {
  const { page } = await openTill("Duka Tupu");
  await openSession(page, "");
  await page.getByText("No items to sell").waitFor();
  assert.equal(await page.getByRole("link", { name: "Go to Stock" }).getAttribute("href"), "/stock");
  await shot(page, "empty");
  await page.getByRole("link", { name: "Sessions" }).click();
  await page.getByRole("heading", { level: 1, name: "Till sessions" }).waitFor();
  const listed = await page.locator("[data-slot=till-sessions]").innerText();
  assert.match(listed, /Till 1\s+Open/);
  // The opening time as every screen writes a day, never the ISO form.
  assert.match(listed, /Opened by Owner, \d{1,2} [A-Z][a-z]{2} \d{4} \d{2}:\d{2}/);
  await shot(page, "sessions");

  // The first person added is a manager with a six-digit PIN; the till then asks who is at it.
  await page.getByRole("button", { name: "Add person" }).click();
  const editor = page.getByRole("dialog", { name: "Add person" });
  await editor.getByLabel("Name").fill("Achieng");
  await editor.getByLabel("PIN", { exact: true }).fill("11223");
  assert.equal(await editor.getByRole("button", { name: "Save" }).isDisabled(), true, "a manager's PIN has six digits");
  await editor.getByLabel("PIN", { exact: true }).fill("112233");
  await editor.getByRole("button", { name: "Save" }).click();
  await page.getByText("Saved.").waitFor();
  await page.locator("[data-slot=till-pins]").getByText("Achieng", { exact: true }).waitFor();
  await page.getByRole("link", { name: "Back to the till" }).click();
  await page.getByText("Who's at the till?").waitFor();
  // A manager at the till is named as one.
  await page.getByRole("button", { name: /Achieng/ }).click();
  await page.getByLabel("PIN", { exact: true }).fill("112233");
  await page.getByRole("button", { name: "Start" }).click();
  await page.getByRole("button", { name: "Manager: Achieng" }).waitFor({ timeout: 10_000 });
  await shot(page, "manager-at-till");
});

test("a sale of more than is on hand asks first: going back records nothing, selling anyway records it once", async () => {
  // A book that does not allow negative stock: an oversell needs the person's yes.
  const { page, engine } = await openTill("Duka la Mafuta", async (call) => {
    await call("setBusinessProfile", [{ allowNegativeStock: false }]);
    await stockUp(call);
  });
  await openSession(page);
  for (let bottle = 0; bottle < 6; bottle += 1) await tapItem(page, "Cooking oil 1L");
  await page.getByRole("button", { name: /^Pay KSh 2,100/ }).first().click();
  const payment = page.getByRole("dialog", { name: "Payment" });
  await payment.getByRole("button", { name: "Complete sale" }).click();
  const question = page.getByRole("dialog", { name: "Sell more than is on hand?" });
  await question.getByText("The books show less of an item than this sale takes.").waitFor();
  await shot(page, "oversell");
  await question.getByRole("button", { name: "Go back" }).click();
  await question.waitFor({ state: "hidden" });
  await payment.waitFor();
  assert.equal((await engine("posSales", [{}])).length, 0, "nothing is recorded when the question is turned down");
  await payment.getByRole("button", { name: "Complete sale" }).click();
  await page.getByRole("dialog", { name: "Sell more than is on hand?" }).getByRole("button", { name: "Sell anyway" }).click();
  await page.getByRole("dialog", { name: /Sale recorded/ }).waitFor({ timeout: 10_000 });
  const sales = await engine("posSales", [{}]);
  assert.equal(sales.length, 1);
  assert.equal((await engine("stockItems", [{}])).find((item) => item.name === "Cooking oil 1L").quantity, -1);
});
