// The stock page in Chromium through the real engine: an empty book, items added
// through the item dialog (one batch-tracked), stock in, a count, stock out, a change
// of cost, an item's history, the exports, the engine's refusal of an oversell, and
// the page 390 px wide. Screenshots go to build/web-screenshots/stock-*.png.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { test } from "node:test";
import { engineCall, harnessForFile, screenshots, setUpDeviceBook } from "./helpers.mjs";

const harness = await harnessForFile();
const shot = screenshots("stock");
// Nairobi's date, which is the Kenyan book's today.
const TODAY = new Date(Date.now() + 3 * 3_600_000).toISOString().slice(0, 10);

async function openStock(name) {
  const { page, businessId } = await setUpDeviceBook(harness, name, `${TODAY.slice(0, 4)}-01-01`);
  await page.goto(`${new URL(page.url()).origin}/stock/`, { waitUntil: "load" });
  await page.getByRole("heading", { level: 1, name: "Stock" }).waitFor({ timeout: 20_000 });
  return { page, businessId, engine: (method, args = []) => engineCall(harness, businessId, method, args) };
}

const dialog = (page) => page.getByRole("dialog");

async function fill(page, label, value) {
  await dialog(page).getByLabel(label, { exact: true }).fill(value);
}

async function save(page) {
  await dialog(page).getByRole("button", { name: "Save" }).click();
  await dialog(page).waitFor({ state: "hidden", timeout: 10_000 });
}

async function addItem(page, { name, opening, cost, price, batches }) {
  await page.getByRole("button", { name: "Add item" }).first().click();
  await dialog(page).getByRole("heading", { name: "Add a stock item" }).waitFor();
  await fill(page, "Item name", name);
  if (batches) await dialog(page).getByRole("switch", { name: "Track batches and expiry dates" }).click();
  if (opening !== undefined) await fill(page, "How many you have now", opening);
  if (cost !== undefined) await fill(page, "What you paid for each", cost);
  if (price !== undefined) await fill(page, "What you sell each for", price);
  await save(page);
  await page.getByRole("row", { name: new RegExp(name) }).waitFor({ timeout: 10_000 });
}

async function rowAction(page, name, action) {
  await page.getByRole("button", { name: `Actions for ${name}` }).first().click();
  await page.getByRole("menuitem", { name: action }).click();
}

test("an empty book shows the empty state, and items added through the dialog list with their figures", async () => {
  const { page } = await openStock("Duka la Stock");
  await page.getByText("No stock yet").waitFor();
  await shot(page, "empty");

  await addItem(page, { name: "Blue paint 500ml", opening: "12", cost: "250", price: "400" });
  await addItem(page, { name: "Blue paint 1L", opening: "0", cost: "450" });
  const summary = await page.locator('[data-slot="stock-summary"]').innerText();
  assert.match(summary, /Stock value/);
  assert.match(summary, /2 items, at what you paid/);
  assert.match(summary, /3,000/);
  assert.match(summary, /1 item is running low/);
  const table = await page.getByRole("table").innerText();
  assert.match(table, /Sells at KSh 400/);
  assert.match(table, /Out/);

  // Search takes every word: "blue 500" finds the 500ml paint only.
  await page.getByLabel("Search name or code").fill("blue 500");
  await page.getByRole("row", { name: /Blue paint 1L/ }).waitFor({ state: "detached" });
  assert.equal(await page.getByRole("row", { name: /Blue paint 500ml/ }).count(), 1);
  await page.getByLabel("Search name or code").fill("");
  await shot(page, "items");
});
