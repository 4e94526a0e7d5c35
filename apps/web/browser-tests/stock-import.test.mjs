// The stock imports in Chromium through the real engine: 500 items from a workbook
// that a real spreadsheet program (LibreOffice) wrote, its title row above the
// column names, rows with problems listed, VAT written as words, an item already in
// stock left as it was; then, on a computer set up as the eTIMS device against KRA's
// counterpart, items imported with eTIMS on reach KRA through the runner, and a
// customs import KRA offers is accepted into stock (after the books first refused the
// movement, the import stays to accept and KRA is not asked twice), and another is
// declared not ours. Needs soffice (libreoffice-calc-nogui) and the eTIMS host
// program (tavoro-etims-host, or $TAVORO_ETIMS_HOST).
// Screenshots go to build/web-screenshots/stock-import-*.png.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";
import { EtimsHost, findEtimsHostBinary } from "../../../tools/web-harness/etims-host.mjs";
import { engineCall, harnessForFile, pageOnSetUpBook, screenshots, waitUntil } from "./helpers.mjs";

const shot = screenshots("stock-import");
// The item import opens from the stock page (its "More" menu and /stock/?import=1).
const STOCK_PAGE = path.resolve(import.meta.dirname, "../src/stock/page/stock-page.tsx");
const stockPageImports = existsSync(STOCK_PAGE) && readFileSync(STOCK_PAGE, "utf8").includes("ImportItemsDialog");
const NO_STOCK_PAGE = "the stock page does not open the item import yet";
const PIN = "P051234567X";
const SERIAL = "SN-300";
const day = new Intl.DateTimeFormat("en-CA", { timeZone: "Africa/Nairobi" }).format(new Date());

function soffice() {
  try {
    execFileSync("soffice", ["--version"], { stdio: "pipe", timeout: 60_000 });
    return "soffice";
  } catch {
    throw new Error("soffice is not installed: the item import is tested on a workbook LibreOffice writes. Install libreoffice-calc-nogui (scripts/install-deps.sh).");
  }
}

const work = mkdtempSync(path.join(tmpdir(), "tavoro-stock-import-"));
after(() => rmSync(work, { recursive: true, force: true }));

/** The CSV as LibreOffice Calc saves it as a workbook. */
function workbookFrom(csvName, text) {
  const csv = path.join(work, csvName);
  writeFileSync(csv, text);
  execFileSync(
    soffice(),
    [`-env:UserInstallation=file://${path.join(work, "profile")}`, "--headless", "--infilter=CSV:44,34,76,1", "--convert-to", "xlsx", "--outdir", work, csv],
    { stdio: "pipe", timeout: 120_000 },
  );
  return readFileSync(csv.replace(/\.csv$/, ".xlsx"));
}

const quote = (cell) => (/[",]/.test(cell) ? `"${cell.replaceAll('"', '""')}"` : cell);
const csvOf = (rows) => `${rows.map((row) => row.map(quote).join(",")).join("\n")}\n`;

// Every seventh item is exempt, every eleventh zero-rated, every thirteenth at 8 %;
// the rest at 16 % written as 16%, 16 or 0.16.
function vatCell(n) {
  if (n % 7 === 0) return n % 2 ? "Exempt" : "n/a";
  if (n % 11 === 0) return "Zero rated";
  if (n % 13 === 0) return "8";
  return ["16%", "16", "0.16"][n % 3];
}

const ITEMS = 500;
const itemRows = Array.from({ length: ITEMS }, (_, at) => {
  const n = at + 1;
  return [`Item ${String(n).padStart(3, "0")}`, `6161${String(n).padStart(6, "0")}`, n % 2 ? "pcs" : "KG", "1,250.50", "1,160", vatCell(n), String(n % 5 === 0 ? 0 : n)];
});
const FILE_ROWS = [
  ["Mama Mboga Stores: price list"],
  ["Product", "Barcode", "Unit", "Cost", "Selling price", "VAT", "Qty"],
  ...itemRows,
  ["SUGAR 1KG", "", "pkt", "150", "180", "16", "4"],
  ["Broken row", "", "", "10", "12", "16", "lots"],
  ["Odd VAT", "", "", "10", "12", "10", "1"],
  ["", "999", "", "", "", "", "3"],
];

async function chooseFile(page, name, buffer) {
  const chooser = page.waitForEvent("filechooser");
  await page.getByRole("button", { name: "Choose a CSV or Excel file" }).click();
  await (await chooser).setFiles({ name, mimeType: "application/octet-stream", buffer });
}

let workbook;
before(() => {
  workbook = workbookFrom("price-list.csv", csvOf(FILE_ROWS));
});

test("500 items come in from a LibreOffice workbook, its problems listed and what is in stock left alone", { skip: stockPageImports ? false : NO_STOCK_PAGE }, async () => {
  const harness = await harnessForFile();
  const { page, call } = await pageOnSetUpBook(harness, "/stock/?import=1", {
    viewport: { width: 1280, height: 1000 },
    prepare: async (engine) => {
      await engine("setModuleEnabled", ["stock", true]);
      await engine("setBusinessProfile", [{ taxId: PIN, vatRegistered: true }]);
      await engine("saveStockItem", [{ name: "Sugar 1kg", price: 18_000 }]);
    },
  });
  const dialog = page.getByRole("dialog", { name: "Import items" });
  await dialog.waitFor({ timeout: 20_000 });
  await shot(page, "choose");

  await chooseFile(page, "price-list.xlsx", workbook);
  // The title row is passed over: the column names are on row two and each takes its role.
  await dialog.getByText("What each column holds").waitFor({ timeout: 20_000 });
  await dialog.getByRole("combobox", { name: "Column names are in" }).getByText(/^Row 2: Product/).waitFor();
  for (const [column, role] of [[1, "Item name"], [2, "Code or barcode"], [3, "Unit"], [4, "Cost each"], [5, "Selling price"], [6, "VAT %"], [7, "Quantity on hand"]]) {
    await dialog.getByRole("combobox", { name: new RegExp(`^Column ${column}:`) }).getByText(role, { exact: true }).waitFor();
  }
  await shot(page, "columns");
  await dialog.getByRole("button", { name: "Continue" }).click();

  await dialog.getByText("500 items ready").waitFor();
  await dialog.getByText("3 rows can't be read").waitFor();
  await dialog.getByText("Already in stock, left as they are: SUGAR 1KG.").waitFor();
  const problems = dialog.locator("[data-slot=import-problems]");
  assert.deepEqual(await problems.getByRole("listitem").allTextContents(), [
    'Row 504: Quantity "lots" is not a number',
    'Row 505: VAT "10" is not a rate you charge. Use 16%, 8% 0 or Exempt',
    "Row 506: No item name",
  ]);
  // The file's prices include VAT and the book's do not: they are shown and sent without it.
  await dialog.getByRole("columnheader", { name: "Sells at, before VAT" }).waitFor();
  await dialog.getByText("and 492 more").waitFor();
  await shot(page, "check");
  await dialog.getByRole("button", { name: "Import 500 items" }).click();
  await page.getByText("500 added.").waitFor({ timeout: 60_000 });
  await dialog.waitFor({ state: "detached" });

  const items = await call("stockItems", [{ archived: true }]);
  assert.equal(items.length, 501);
  const byName = new Map(items.map((item) => [item.name, item]));
  assert.equal(byName.get("Sugar 1kg").price, 18_000, "the item already in stock is left as it was");
  for (const [name, expected] of [
    ["Item 001", { sku: "6161000001", unit: "PCS", cost: 125_050, price: 100_000, taxClass: "standard", quantity: 1 }],
    ["Item 007", { price: 116_000, taxClass: "exempt", quantity: 7 }],
    ["Item 011", { price: 116_000, taxClass: "zero_rated" }],
    ["Item 013", { price: 107_407, taxClass: "reduced", unit: "PCS" }],
    ["Item 014", { taxClass: "exempt", unit: "KG" }],
    ["Item 005", { quantity: 0 }],
    ["Item 500", { quantity: 0, price: 100_000 }],
  ]) {
    const item = byName.get(name);
    assert.ok(item, `${name} was imported`);
    for (const [field, value] of Object.entries(expected)) assert.equal(item[field], value, `${name} ${field}`);
  }

  // The same file again on a phone: every row is in stock now, so nothing is sent.
  await page.setViewportSize({ width: 390, height: 844 });
  await page.goto("/stock/?import=1");
  await dialog.waitFor({ timeout: 20_000 });
  await chooseFile(page, "price-list.xlsx", workbook);
  await dialog.getByText("What each column holds").waitFor({ timeout: 20_000 });
  await shot(page, "columns-390");
  await dialog.getByRole("button", { name: "Continue" }).click();
  await dialog.getByText("0 items ready").waitFor();
  assert.equal(await dialog.getByRole("button", { name: "Import 0 items" }).isDisabled(), true);
  await shot(page, "check-390");

  // A file that is not a spreadsheet is refused in a sentence; a header-only one has no rows to take.
  await dialog.getByRole("button", { name: "Back to columns" }).click();
  await dialog.getByRole("button", { name: "Choose another file" }).click();
  await chooseFile(page, "price-list.pdf", Buffer.from("%PDF-1.4"));
  await dialog.getByText("Choose a CSV or Excel file.").waitFor();
  await shot(page, "wrong-file-390");
  await page.close();
});

const hostBinary = findEtimsHostBinary();

/** A page on a Kenyan book whose computer is set up as KRA's device SERIAL, stock on. */
async function station() {
  const agent = await EtimsHost.start(hostBinary);
  // Registered after the harness's own, so the harness lets go of the agent before it stops.
  const harness = await harnessForFile({ etimsAgent: agent });
  after(() => agent.close());
  await agent.addKraDevice({ serial: SERIAL, tin: PIN });
  const { page, businessId } = await pageOnSetUpBook(harness, "/settings/etims");
  const call = (method, args = []) => engineCall(harness, businessId, method, args);
  await page.setViewportSize({ width: 1280, height: 900 });
  await call("setBusinessProfile", [{ taxId: PIN, vatRegistered: true }]);
  await call("setModuleEnabled", ["stock", true]);
  const form = page.locator("[data-slot=etims-setup]").getByRole("tabpanel");
  await form.getByLabel("KRA PIN").fill(PIN);
  await form.getByLabel("Branch ID").fill("00");
  await form.getByLabel("Device serial").fill(SERIAL);
  await form.getByLabel("Name of this computer").fill("Back office");
  await form.getByLabel("Business mobile number").fill("0712 345 678");
  await form.getByRole("button", { name: "Set up this computer" }).click();
  const confirm = page.locator("[data-slot=etims-confirm]");
  await confirm.getByText("Test Traders Ltd").waitFor({ timeout: 20_000 });
  await confirm.getByRole("button", { name: "Yes, use this device" }).click();
  await page.locator("[data-slot=etims-device]").getByText("Main device").waitFor({ timeout: 20_000 });
  return { agent, harness, page, call };
}

const SODA = {
  taskCd: "2026TK07",
  dclDe: "20260301",
  itemSeq: 1,
  dclNo: "C-2026-0042",
  hsCd: "22021000",
  itemNm: "Soft drinks 330ml cans",
  orgnNatCd: "AE",
  qty: 240,
  qtyUnitCd: "U",
  pkgUnitCd: "CT",
  spplrNm: "Gulf Beverages LLC",
  imptItemsttsCd: "2",
};
const TYRES = { ...SODA, itemSeq: 2, hsCd: "40111000", itemNm: "Car tyres", qty: 8, spplrNm: "Gulf Beverages LLC" };

test("on the eTIMS device, items imported with eTIMS on reach KRA through the runner", { skip: !hostBinary ? "the eTIMS host program is not built" : stockPageImports ? false : NO_STOCK_PAGE }, async () => {
  const { page, call } = await station();

  // Items imported with eTIMS on: the mapped one's opening stock reaches KRA and keeps
  // the item code KRA gave; the unmapped one waits, saying what it needs.
  await call("etimsSaveItems", [[{ key: "maize flour 2kg", name: "Maize flour 2kg", itemClassCode: "5000000000", packagingUnit: "BG", quantityUnit: "KG", taxType: "B" }]]);
  await page.goto("/stock/?import=1");
  const dialog = page.getByRole("dialog", { name: "Import items" });
  await dialog.waitFor({ timeout: 20_000 });
  await chooseFile(page, "two.csv", Buffer.from(csvOf([["Item", "Cost", "Qty"], ["Maize flour 2kg", "150", "10"], ["Cooking oil 1L", "300", "4"]])));
  await dialog.getByRole("button", { name: "Continue" }).click();
  await dialog.getByRole("button", { name: "Import 2 items" }).click();
  await page.getByText("2 added.").waitFor({ timeout: 20_000 });
  const items = await call("stockItems", [{ archived: true }]);
  const flour = items.find((item) => item.name === "Maize flour 2kg");
  const oil = items.find((item) => item.name === "Cooking oil 1L");
  assert.notEqual((await call("stockMoves", [{ itemId: flour.id }]))[0].etimsState, null, "the opening stock is marked for eTIMS");
  await waitUntil(async () => (await call("stockMoves", [{ itemId: flour.id }]))[0]?.etimsState === "sent", 30_000);
  await waitUntil(async () => Boolean((await call("etimsItems")).find((entry) => entry.key === "maize flour 2kg")?.itemCode), 20_000);
  await waitUntil(async () => (await call("stockMoves", [{ itemId: oil.id }]))[0]?.etimsError !== null, 20_000);
  const [oilMove] = await call("stockMoves", [{ itemId: oil.id }]);
  assert.equal(oilMove.etimsState, "pending");
  assert.equal(oilMove.etimsError, "Choose what Cooking oil 1L is on eTIMS (Settings → eTIMS invoices) to send it to KRA.");
  assert.deepEqual((await call("stockMoves", [{ pendingEtims: true }])).map((move) => move.id), [oilMove.id]);
  await page.close();
});

test("on the eTIMS device, a customs import is accepted into stock and another declared not ours", { skip: hostBinary ? false : "the eTIMS host program is not built" }, async () => {
  const { agent, harness, page, call } = await station();
  // KRA not answering: its sentence, and nothing to act on.
  await agent.failKra({ endpoint: "selectImportItemList", resultCd: "999", times: 1 });
  await page.goto("/stock/imports");
  const list = page.locator("[data-slot=customs-imports]");
  await list.locator("[data-slot=imports-error]").waitFor({ timeout: 20_000 });
  await shot(page, "customs-error");
  // Asked again: KRA holds nothing for the PIN yet.
  await list.getByRole("button", { name: "Check KRA now" }).click();
  await list.getByText("KRA has no imports for your PIN.").waitFor({ timeout: 20_000 });
  await shot(page, "customs-empty");

  // KRA offers two customs imports under the PIN.
  await agent.addKraImport({ tin: PIN, bhfId: "00", item: SODA });
  await agent.addKraImport({ tin: PIN, bhfId: "00", item: TYRES });
  await list.getByRole("button", { name: "Check KRA now" }).click();
  const soda = list.locator("[data-slot=customs-import]", { hasText: "Soft drinks 330ml cans" });
  const tyres = list.locator("[data-slot=customs-import]", { hasText: "Car tyres" });
  await soda.getByText("240 U declared").waitFor({ timeout: 20_000 });
  await soda.getByText("C-2026-0042 · Gulf Beverages LLC").waitFor();
  await soda.getByText("Waiting", { exact: true }).waitFor();
  await shot(page, "customs");

  // Not mine: KRA is told, and the import shows refused with nothing left to do.
  await tyres.getByRole("button", { name: "Not mine" }).click();
  await tyres.getByText("Rejected", { exact: true }).waitFor({ timeout: 20_000 });
  assert.equal(await tyres.getByRole("button").count(), 0);

  // The books are locked up to today: KRA accepts the import, the books refuse the
  // movement, and the import stays to accept.
  await call("setLockDate", [day, "Checking the import"]);
  await soda.getByRole("button", { name: "Accept into stock" }).click();
  const accept = page.getByRole("dialog", { name: "Accept Soft drinks 330ml cans" });
  await accept.waitFor();
  assert.equal(await accept.getByLabel("Item name").inputValue(), "Soft drinks 330ml cans");
  assert.equal(await accept.getByLabel("Quantity").inputValue(), "240");
  await accept.getByRole("button", { name: "Accept into stock" }).click();
  await accept.getByText("Choose where the money came from").last().waitFor();
  await accept.getByRole("combobox", { name: "Paid from" }).click();
  await page.getByRole("option", { name: "Not paid yet (supplier)" }).click();
  await accept.getByLabel("Cost per unit").fill("45");
  await accept.getByRole("button", { name: "Accept into stock" }).click();
  await accept.locator("[data-slot=accept-problem]").getByText(/Your books are closed up to/).waitFor({ timeout: 20_000 });
  await shot(page, "accept-refused");
  await accept.getByRole("button", { name: "Cancel" }).click();
  await page.getByRole("dialog", { name: "Leave without saving?" }).getByRole("button", { name: "Leave" }).click();
  await soda.getByText("Accepted", { exact: true }).waitFor({ timeout: 20_000 });
  await soda.getByText("KRA has it as accepted; it is not in your stock yet.").waitFor();
  await shot(page, "accepted-not-booked");
  const decisions = () => harness.host.calls.filter((each) => each.command === "etims_decide_import" && each.args?.item?.itemSeq === 1).length;
  assert.equal(decisions(), 1);

  // Unlocked, the second accept books it into the item the first one made, without asking KRA again.
  await call("setLockDate", [null, "Checked"]);
  await soda.getByRole("button", { name: "Accept into stock" }).click();
  await accept.waitFor();
  await accept.getByRole("combobox", { name: "Add to stock as" }).getByText("Soft drinks 330ml cans").waitFor();
  await accept.getByRole("combobox", { name: "Paid from" }).click();
  await page.getByRole("option", { name: "Not paid yet (supplier)" }).click();
  await accept.getByLabel("Cost per unit").fill("45");
  await accept.getByRole("button", { name: "Accept into stock" }).click();
  await page.getByText("Added to stock").waitFor({ timeout: 20_000 });
  await soda.getByText("Accepted", { exact: true }).waitFor();
  await waitUntil(async () => (await soda.getByRole("button").count()) === 0, 20_000);
  assert.equal(decisions(), 1, "KRA is asked once");
  await shot(page, "customs-done");

  const stock = (await call("stockItems", [{ archived: true }])).filter((item) => item.name === "Soft drinks 330ml cans");
  assert.equal(stock.length, 1, "one stock item for the import");
  assert.equal(stock[0].quantity, 240);
  const [move] = await call("stockMoves", [{ itemId: stock[0].id }]);
  assert.deepEqual([move.kind, move.quantity, move.unitCost, move.note], ["import", 240, 4_500, "Gulf Beverages LLC: C-2026-0042 / 1"]);
  const entry = (await call("etimsItems")).find((each) => each.key === "soft drinks 330ml cans");
  assert.ok(entry?.itemCode, "the eTIMS item keeps the code KRA registered it under");
  assert.equal(entry.itemClassCode, "5020230000");
  // The runner reports the import movement to KRA with that code.
  await waitUntil(async () => (await call("stockMoves", [{ itemId: stock[0].id }]))[0]?.etimsState === "sent", 30_000);

  await page.setViewportSize({ width: 390, height: 844 });
  await shot(page, "customs-390");
  await page.close();
});

test("without eTIMS the customs imports say to switch it on", async () => {
  const harness = await harnessForFile();
  const { page } = await pageOnSetUpBook(harness, "/stock/imports", {
    viewport: { width: 390, height: 844 },
    prepare: (engine) => engine("setModuleEnabled", ["stock", true]),
  });
  await page.getByText("Switch on eTIMS to see customs imports.").waitFor({ timeout: 20_000 });
  assert.equal(await page.getByRole("button", { name: "Check KRA now" }).count(), 0);
  await shot(page, "customs-off-390");
  await page.close();
});
