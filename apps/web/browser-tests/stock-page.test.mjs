// The stock page in Chromium through the real engine: an empty book, items added
// through the item dialog (one batch-tracked), stock in, a count, stock out, a change
// of cost, an item's history, the exports, the engine's refusal of an oversell, and
// the page 390 px wide. Screenshots go to build/web-screenshots/stock-*.png.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { REPO_ROOT } from "../../../tools/web-harness/paths.mjs";
import { DEVICE_BOOK_VIEWPORT, engineCall, harnessForFile, pageOnSetUpBook, screenshots, waitUntil } from "./helpers.mjs";

const harness = await harnessForFile();

// The movement dialog and the batch sheets call methods the page offers only once the
// catalogue marks them served; their tests run from then on.
const CATALOGUE = readFileSync(path.join(REPO_ROOT, "apps", "web", "src", "engine", "catalogue.generated.ts"), "utf8");
const served = (method) => new RegExp(`"${method}": \\{[^}]*served: true`).test(CATALOGUE);
const shot = screenshots("stock");
// Nairobi's date, which is the Kenyan book's today.
const TODAY = new Date(Date.now() + 3 * 3_600_000).toISOString().slice(0, 10);

async function openStock(name, prepare) {
  const { page, businessId } = await pageOnSetUpBook(harness, "/stock/", {
    name,
    startDate: `${TODAY.slice(0, 4)}-01-01`,
    viewport: DEVICE_BOOK_VIEWPORT,
    prepare,
  });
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
  // The empty state and ?import= open the item import.
  await page.getByRole("button", { name: "Import items" }).click();
  await page.getByRole("dialog", { name: "Import items" }).waitFor();
  await page.keyboard.press("Escape");
  await page.getByRole("dialog", { name: "Import items" }).waitFor({ state: "hidden" });
  await page.goto(`${new URL(page.url()).origin}/stock/?import=1`, { waitUntil: "load" });
  await page.getByRole("dialog", { name: "Import items" }).waitFor({ timeout: 20_000 });
  await page.waitForURL((url) => !url.search.includes("import"));
  await page.keyboard.press("Escape");
  await page.getByRole("dialog", { name: "Import items" }).waitFor({ state: "hidden" });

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

test("an item's history, the exports, a refused save and the page 390 px wide", async () => {
  const { page, engine } = await openStock("Duka la Historia");
  await addItem(page, { name: "Maize flour 2kg", opening: "20", cost: "180", price: "230" });
  await addItem(page, { name: "Milk 500ml", opening: "0", batches: true });
  const items = await engine("stockItems", [{ archived: true }]);
  assert.equal(items.find((row) => row.name === "Milk 500ml").trackBatches, true, "the batch switch reached the engine");

  // The engine refuses a second item of the same name; the dialog keeps what was typed.
  await page.getByRole("button", { name: "Add item" }).first().click();
  await fill(page, "Item name", "maize flour 2KG");
  await dialog(page).getByRole("button", { name: "Save" }).click();
  const refusal = dialog(page).locator('[data-slot="refusal"]');
  await refusal.waitFor();
  assert.match(await refusal.innerText(), /already have an item with that name/i);
  assert.equal(await dialog(page).getByLabel("Item name", { exact: true }).inputValue(), "maize flour 2KG");
  await shot(page, "refused");
  await dialog(page).getByRole("button", { name: "Cancel" }).click();
  await page.getByRole("dialog", { name: "Leave without saving?" }).getByRole("button", { name: "Leave" }).click();

  // The row opens its history: figures, then the opening stock movement.
  await page.getByRole("row", { name: /Maize flour 2kg/ }).click();
  const sheet = page.getByRole("dialog", { name: "Maize flour 2kg: history" });
  // The movements are read once the sheet is open: wait for them before reading it.
  await sheet.getByText("Count: more").first().waitFor();
  const history = await sheet.innerText();
  assert.match(history, /20 U · KSh 180 each · KSh 3,600/);
  assert.match(history, /Count: more/);
  assert.match(history, /\+20/);
  assert.match(history, /= 20/);
  await shot(page, "history");
  await page.keyboard.press("Escape");
  await sheet.waitFor({ state: "hidden" });

  // Editing archives an item: it leaves "All" for "Archived".
  await rowAction(page, "Milk 500ml", "Edit");
  await dialog(page).getByRole("heading", { name: "Edit Milk 500ml" }).waitFor();
  await dialog(page).getByRole("switch", { name: "Archived" }).click();
  await save(page);
  await page.getByRole("row", { name: /Milk 500ml/ }).waitFor({ state: "detached" });
  await page.getByRole("radio", { name: /Archived 1/ }).click();
  await page.getByRole("row", { name: /Milk 500ml/ }).waitFor();
  await page.getByRole("radio", { name: /All 1/ }).click();

  // The list on screen, and the engine's CSV of every field.
  harness.host.files.nextChoice = { name: "stock.csv" };
  await page.getByRole("button", { name: "Export", exact: true }).click();
  await page.getByRole("menuitem", { name: "CSV", exact: true }).click();
  await waitUntil(() => harness.host.files.written.has("stock.csv"));
  const listed = Buffer.from(harness.host.files.written.get("stock.csv")).toString("utf8");
  assert.match(listed, /Item,SKU,On hand,Unit,Cost each,Value,Sells at/);
  assert.match(listed, /Maize flour 2kg,,20,U,/);
  assert.doesNotMatch(listed, /Milk 500ml/, "the export holds what the filter shows");
  harness.host.files.nextChoice = { name: "stock-items.csv" };
  await page.getByRole("button", { name: "Export", exact: true }).click();
  await page.getByRole("menuitem", { name: "CSV · Items with every field" }).click();
  await waitUntil(() => harness.host.files.written.has("stock-items.csv"));
  const everything = Buffer.from(harness.host.files.written.get("stock-items.csv")).toString("utf8");
  assert.match(everything, /id,name,unit,quantity,average_cost_minor/);
  assert.match(everything, /Milk 500ml/, "every item, archived ones too");

  harness.host.files.nextChoice = { name: "moves.csv" };
  await page.getByRole("button", { name: "Export movements" }).click();
  await page.getByRole("radio", { name: "CSV" }).click();
  await page.getByRole("button", { name: "Download" }).click();
  await waitUntil(() => harness.host.files.written.has("moves.csv"));
  const moves = Buffer.from(harness.host.files.written.get("moves.csv")).toString("utf8");
  // Locations are off in a new book: no location column.
  assert.match(moves, /^\uFEFF?Date,Item,Movement,Quantity,Cost each,Balance,Note\r\n/);
  assert.match(moves, /Maize flour 2kg,Count: more,20,180,20,Opening stock/);

  await page.setViewportSize({ width: 390, height: 844 });
  await page.getByText("Maize flour 2kg").first().waitFor();
  await shot(page, "narrow");
  await page.getByRole("button", { name: "Actions for Maize flour 2kg" }).click();
  await page.getByRole("menuitem", { name: "History" }).click();
  await page.getByRole("dialog", { name: "Maize flour 2kg: history" }).getByText("Count: more").waitFor();
  await shot(page, "narrow-history");
  assert.deepEqual(page.problems, []);
});

test("stock in, a count, stock out refused as an oversell then allowed, and a change of cost", async (t) => {
  if (!served("requestStockMove")) return t.skip("the engine does not serve requestStockMove yet");
  // A book that does not allow negative stock: an oversell needs the person's yes.
  const { page, engine } = await openStock("Duka la Mwendo", (engine) => engine("setBusinessProfile", [{ allowNegativeStock: false }]));
  await addItem(page, { name: "Sugar 1kg", opening: "5", cost: "150" });

  await page.getByRole("button", { name: "Stock in" }).click();
  await dialog(page).getByRole("heading", { name: "Stock in: Sugar 1kg" }).waitFor();
  await fill(page, "How many", "10");
  await fill(page, "What you paid for each", "160");
  await dialog(page).getByRole("combobox", { name: "Paid from" }).click();
  await page.getByRole("option", { name: /Cash/ }).first().click();
  await save(page);
  await page.getByRole("row", { name: /Sugar 1kg/ }).filter({ hasText: "15 U" }).waitFor();

  await page.getByRole("button", { name: "Count", exact: true }).click();
  await dialog(page).getByRole("heading", { name: "Count Sugar 1kg" }).waitFor();
  assert.equal(await dialog(page).getByLabel("How many you counted").inputValue(), "15");
  await dialog(page).getByText("Books: 15 U on Today").waitFor();
  await fill(page, "How many you counted", "14");
  await save(page);
  await page.getByRole("row", { name: /Sugar 1kg/ }).filter({ hasText: "14 U" }).waitFor();

  await rowAction(page, "Sugar 1kg", "Stock out");
  await fill(page, "How many", "30");
  await dialog(page).getByRole("button", { name: "Save" }).click();
  await dialog(page).locator('[data-slot="refusal"]').filter({ hasText: "This sale oversells stock. Confirm to continue." }).waitFor();
  await shot(page, "oversell");
  await dialog(page).getByRole("switch", { name: "Allow this movement to oversell" }).click();
  await save(page);
  await page.getByRole("row", { name: /Sugar 1kg/ }).filter({ hasText: "Oversold" }).waitFor();

  await rowAction(page, "Sugar 1kg", "Change cost");
  await fill(page, "New cost for each", "170");
  await save(page);
  const [sugar] = await engine("stockItems", [{ search: "Sugar" }]);
  assert.equal(sugar.cost, 17_000);
  const latest = page.getByRole("list", { name: "Latest movements" });
  await latest.getByText("Cost changed: KSh 170 per U").waitFor();
  const lines = await latest.innerText();
  for (const label of ["Bought", "Count: less", "Damaged or expired"]) assert.ok(lines.includes(label), label);
  await shot(page, "moves");
  assert.deepEqual(page.problems, []);
});

test("a batch bought in, its expiry sheet and its write-off", async (t) => {
  if (!served("requestStockMove") || !served("stockExpiryReport")) return t.skip("the engine does not serve the batch methods yet");
  const { page } = await openStock("Duka la Maziwa");
  await addItem(page, { name: "Milk 500ml", opening: "0", batches: true });
  await page.getByRole("button", { name: "Stock in" }).click();
  await fill(page, "How many", "6");
  await fill(page, "What you paid for each", "55");
  await dialog(page).getByRole("button", { name: "Save" }).click();
  await dialog(page).getByText("Enter the batch number from the pack.").waitFor();
  await fill(page, "Batch number", "L-204");
  await dialog(page).getByRole("combobox", { name: "Paid from" }).click();
  await page.getByRole("option", { name: /Cash/ }).first().click();
  await save(page);

  await page.getByRole("button", { name: "More" }).click();
  await page.getByRole("menuitem", { name: "Expiry and recalls" }).click();
  const sheet = page.getByRole("dialog", { name: "Expiry and recalls" });
  await sheet.getByText("Nothing expired or expiring.").waitFor();
  await sheet.getByRole("textbox", { name: "Batch number" }).fill("l-204");
  await sheet.getByRole("textbox", { name: "Batch number" }).press("Enter");
  await sheet.getByText("6 still on the shelf").waitFor();
  await sheet.getByText("No sales from that batch.").waitFor();
  await shot(page, "expiry");
  await page.keyboard.press("Escape");

  await page.getByRole("row", { name: /Milk 500ml/ }).click();
  const history = page.getByRole("dialog", { name: "Milk 500ml: history" });
  await history.getByRole("list", { name: "Batches" }).getByText("Milk 500ml · L-204").waitFor();
  await history.getByRole("button", { name: "Write off" }).click();
  const confirm = page.getByRole("dialog", { name: "Write off batch L-204?" });
  await confirm.getByText("6 U come off stock and KSh 330 goes to Stock adjustments as a loss.").waitFor();
  await shot(page, "write-off");
  await confirm.getByRole("button", { name: "Write off" }).click();
  await page.getByText("Written off.").waitFor();
  assert.deepEqual(page.problems, []);
});

test("with locations on: the picker, a location holding nothing, one location's figures, and a count there", async () => {
  const { page } = await openStock("Duka la Matawi", async (engine) => {
    await engine("setModuleEnabled", ["locations", true]);
    const main = await engine("saveDimension", [{ kind: "branch", code: "MAIN", name: "Main store", isDefault: true }]);
    await engine("saveDimension", [{ kind: "branch", code: "NDOGO", name: "Duka Ndogo" }]);
    await engine("saveStockItem", [{ name: "Cooking oil 1L", openingQuantity: 8, cost: 30_000, locationId: main.id, date: TODAY }]);
    await engine("saveStockItem", [{ name: "Soap bar", openingQuantity: 0, cost: 5_000, date: TODAY }]);
  });
  await page.getByRole("link", { name: "Transfers" }).waitFor();
  const picker = page.getByRole("combobox", { name: "All locations" });
  await picker.click();
  await page.getByRole("option", { name: "Duka Ndogo" }).click();
  await page.getByText("Nothing held at this location yet.").waitFor();
  await shot(page, "location-empty");
  await page.getByRole("button", { name: "Show all locations" }).click();
  await page.getByRole("row", { name: /Soap bar/ }).waitFor();

  await picker.click();
  await page.getByRole("option", { name: "Main store" }).click();
  const summary = page.locator('[data-slot="stock-summary"]');
  await summary.getByText("Stock value at Main store").waitFor();
  assert.match(await summary.innerText(), /KSh 2,400/);
  await page.getByRole("row", { name: /Soap bar/ }).waitFor({ state: "detached" });
  await page.getByRole("row", { name: /Cooking oil 1L/ }).waitFor();
  await shot(page, "location");

  // Counting starts at what the chosen location holds, and at 0 where it holds nothing.
  await rowAction(page, "Cooking oil 1L", "Count");
  assert.equal(await dialog(page).getByLabel("How many you counted").inputValue(), "8");
  await dialog(page).getByRole("combobox", { name: "Location" }).click();
  await page.getByRole("option", { name: "Duka Ndogo" }).click();
  assert.equal(await dialog(page).getByLabel("How many you counted").inputValue(), "", "a zero waits as the placeholder");
  assert.equal(await dialog(page).getByLabel("How many you counted").getAttribute("placeholder"), "0");
  await dialog(page).getByText("Books: 0 U on Today").waitFor();
  await shot(page, "location-count");
  assert.deepEqual(page.problems, []);
});

test("a VAT-registered book: the item's VAT choice, a purchase owed to a new supplier with VAT in its cost, and ?move= on arrival", async () => {
  const { page, engine } = await openStock("Duka la Kodi", async (call) => {
    await call("setBusinessProfile", [{ vatRegistered: true, taxId: "P051234567X" }]);
    await call("saveStockItem", [{ name: "Rice 5kg", openingQuantity: 2, cost: 60_000, date: TODAY }]);
  });
  await page.getByRole("button", { name: "Add item" }).first().click();
  await dialog(page).getByRole("combobox", { name: "VAT" }).waitFor();
  assert.match(await dialog(page).getByRole("combobox", { name: "VAT" }).innerText(), /Default \(16%/);
  await dialog(page).getByRole("button", { name: "Cancel" }).click();

  await page.goto(`${new URL(page.url()).origin}/stock/?move=in`, { waitUntil: "load" });
  await dialog(page).getByRole("heading", { name: "Stock in: Rice 5kg" }).waitFor({ timeout: 20_000 });
  await page.waitForURL((url) => !url.search.includes("move"));
  await fill(page, "How many", "10");
  await fill(page, "What you paid for each, before VAT", "580");
  await dialog(page).getByRole("combobox", { name: "Supplier" }).click();
  await page.getByRole("option", { name: "New supplier…" }).click();
  await fill(page, "Supplier name", "Mchele Wholesalers");
  // The supplier makes it "not paid yet" and turns "Cost includes VAT" on.
  assert.match(await dialog(page).getByRole("combobox", { name: "Paid from" }).innerText(), /Not paid yet \(supplier\)/);
  assert.equal(await dialog(page).getByRole("switch", { name: "Cost includes VAT" }).getAttribute("aria-checked"), "true");
  await dialog(page).getByText("KSh 800 goes to Input VAT at 16%; stock is valued without it.").waitFor();
  assert.equal(await dialog(page).getByText("Choose the supplier first").count(), 0, "naming the supplier answers the check");
  await shot(page, "vat-purchase");
  await save(page);
  const [rice] = await engine("stockItems", [{ search: "Rice" }]);
  assert.equal(rice.quantity, 12);
  const [bought] = await engine("stockMoves", [{ itemId: rice.id, limit: 1 }]);
  assert.equal(bought.unitCost, 50_000, "stock is valued without the VAT");
  assert.match(bought.note, /Mchele Wholesalers/);
  assert.deepEqual(page.problems, []);
});

test("a count held by an approval policy waits on the stock page until it is discarded", async () => {
  const { page, engine } = await openStock("Duka la Idhini", (engine) => engine("setModuleEnabled", ["approvals", true]));
  await addItem(page, { name: "Rice 2kg", opening: "10", cost: "200" });
  // Any stock adjustment is held for the Owner's approval.
  await engine("saveApprovalPolicy", [{ id: "stock-counts", docKind: "stock_adjustment", minAmount: 0, steps: [{ kind: "role", id: "Owner" }] }]);
  await page.getByRole("button", { name: "Count", exact: true }).click();
  await fill(page, "How many you counted", "8");
  await save(page);
  await page.getByText("Sent for approval").first().waitFor();
  const held = page.locator('[data-slot="stock-held"]');
  await held.getByText("Waiting for approval").waitFor({ timeout: 10_000 });
  await held.getByText(/Count of 8/).waitFor();
  assert.match(await page.getByRole("row", { name: /Rice 2kg/ }).innerText(), /10 U/, "stock stays as it was until approved");
  await shot(page, "held");
  await held.getByRole("button", { name: "Discard" }).click();
  await page.getByRole("dialog", { name: "Discard the change to Rice 2kg?" }).getByRole("button", { name: "Discard" }).click();
  await page.getByText("Discarded.").first().waitFor();
  await held.waitFor({ state: "detached", timeout: 10_000 });
  assert.deepEqual(await engine("listStockAdjustmentRequests", []), []);
  assert.deepEqual(page.problems, []);
});
