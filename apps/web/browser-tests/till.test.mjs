// The till in Chromium through the real engine: opening a session, selling by search
// and by a scanner's key burst, holding and resuming a sale, cash with change and its
// receipt, a return of part of a sale, PINs with a wrong PIN and a discount over the
// cashier's limit, the close with a count difference, an engine refusal, and the till
// 390 px wide. Screenshots go to build/web-screenshots/till-*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import { engineCall, harnessForFile, screenshots, setUpDeviceBook } from "./helpers.mjs";

const harness = await harnessForFile();
const shot = screenshots("till");
// Nairobi's date, which is the Kenyan book's today.
const TODAY = new Intl.DateTimeFormat("en-CA", { timeZone: "Africa/Nairobi" }).format(new Date());

async function openTill(name, prepare) {
  const { page, businessId } = await setUpDeviceBook(harness, name, `${TODAY.slice(0, 4)}-01-01`);
  const engine = (method, args = []) => engineCall(harness, businessId, method, args);
  await prepare?.(engine);
  await page.goto(`${new URL(page.url()).origin}/till/`, { waitUntil: "load" });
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
    for (const key of [...text, "Enter"]) window.dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true }));
  }, code);
}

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
  harness.host.files.nextChoice = { name: "receipt.pdf" };
  await done.getByRole("button", { name: "Save PDF" }).click();
  await done.getByRole("button", { name: "Next sale" }).click();

  assert.equal((await engine("posHeld", [null])).length, 0, "the checkout took the held sale away");
  const [sale] = await engine("posSales", [{}]);
  assert.equal(sale.total, 64_050);
  assert.equal(sale.changeDue, 35_950);
  const items = await engine("stockItems", [{}]);
  assert.equal(items.find((item) => item.name === "Maize flour 2kg").quantity, 18);
});
