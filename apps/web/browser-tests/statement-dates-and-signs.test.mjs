// A file's lines dated and signed as the file does, in Chromium through the real
// engine: an Equity-headed statement with the day it was drawn up in a column of its
// own is dated by its lines' own dates, a one-line statement whose two date columns
// nothing tells apart asks which is the transaction's, a Txn Date, Narration and Dr/Cr
// file gets its columns guessed, and a Dr/Cr cash book is read
// the way its running balance goes, on the statement import and on the cash book's.
// Screenshots go to build/web-screenshots/dates-and-signs-*.png.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { fileURLToPath } from "node:url";
import { harnessForFile, pageOnSetUpBook, screenshots } from "./helpers.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const catalogue = readFileSync(path.join(here, "../src/engine/catalogue.generated.ts"), "utf8");
const served = /"importStatement": \{[^}]*served: true/.test(catalogue);
const harness = await harnessForFile({ clock: "2025-04-10T07:00:00Z" });
const shot = screenshots("dates-and-signs");
const csv = (name, lines) => ({ name, mimeType: "text/csv", buffer: Buffer.from([...lines, ""].join("\n")) });

const DRAWN_UP = csv("equity-march.csv", [
  "Date,Transaction Date,Particulars,Withdrawals,Deposits,Balance",
  "31/03/2025,02/03/2025,Rent for March,1000.00,,9000.00",
  "31/03/2025,09/03/2025,Sale to Wanjiru,,500.00,9500.00",
  "31/03/2025,16/03/2025,Fuel Westlands,200.00,,9300.00",
]);
const ONE_LINE = csv("one-line.csv", ["Date,Txn Date,Narration,Amount", "31/03/2025,02/03/2025,Rent for March,-1000.00"]);
const TXN_DATE = csv("bidco.csv", ["Txn Date,Narration,Amount,Dr/Cr", "04/05/2026,Supplier Bidco,2000.00,DR"]);
const CASH_BOOK = csv("cash-book.csv", [
  "Date,Particulars,Dr,Cr,Balance",
  "01/03/2025,Bal b/f,,,1000.00",
  "02/03/2025,Sales,500.00,,1500.00",
  "03/03/2025,Rent,,200.00,1300.00",
]);

async function onPage(pathname, heading) {
  const opened = await pageOnSetUpBook(harness, pathname, { startDate: "2025-01-01" });
  await opened.page.setViewportSize({ width: 1280, height: 1000 });
  await opened.page.getByRole("heading", { level: 1, name: heading }).waitFor({ timeout: 20_000 });
  return opened;
}

const figure = (page, label) => page.locator("dt", { hasText: new RegExp(`^${label}$`) }).locator("xpath=following-sibling::dd").innerText();

test("the statement import dates lines by their own dates and signs a cash book by its balance", { skip: served ? false : "the engine does not serve importStatement yet" }, async () => {
  const { page } = await onPage("/money/import", "Import a statement");

  await page.getByLabel("Statement file").setInputFiles(DRAWN_UP);
  await page.getByText("Read as: Equity Bank statement").waitFor({ timeout: 20_000 });
  await page.getByText("equity-march.csv · 2 Mar 2025 – 16 Mar 2025").waitFor();
  assert.equal(await figure(page, "Money in"), "KSh 500");
  assert.equal(await figure(page, "Money out"), "KSh 1,200");
  await shot(page, "drawn-up");

  await page.getByRole("button", { name: "Choose another file" }).click();
  await page.getByLabel("Statement file").setInputFiles(ONE_LINE);
  await page.getByTestId("date-column-question").waitFor({ timeout: 20_000 });
  await shot(page, "which-date");
  await page.getByRole("combobox", { name: "The transaction's date is in" }).click();
  await page.getByRole("option", { name: "Txn Date", exact: true }).click();
  await page.getByRole("button", { name: "Read the file" }).click();
  await page.getByText("one-line.csv · 2 Mar 2025 – 2 Mar 2025").waitFor({ timeout: 20_000 });

  await page.getByRole("button", { name: "Choose another file" }).click();
  await page.getByLabel("Statement file").setInputFiles(TXN_DATE);
  await page.getByTestId("date-question").waitFor({ timeout: 20_000 });
  const picked = async (name) => (await page.getByRole("combobox", { name }).innerText()).trim();
  const guessed = [
    ["Column 1: Txn Date", "Date"],
    ["Column 2: Narration", "Description"],
    ["Column 3: Amount", "Amount (+ in, − out)"],
    ["Column 4: Dr/Cr", "Debit/credit (Dr/Cr)"],
  ];
  for (const [column, role] of guessed) assert.equal(await picked(column), role, column);
  await page.getByRole("button", { name: "Read the file" }).click();
  await page.getByText("bidco.csv · 4 May 2026 – 4 May 2026").waitFor({ timeout: 20_000 });
  assert.equal(await figure(page, "Money out"), "KSh 2,000");

  await page.getByRole("button", { name: "Choose another file" }).click();
  await page.getByLabel("Statement file").setInputFiles(CASH_BOOK);
  await page.getByText("cash-book.csv · 2 Mar 2025 – 3 Mar 2025").waitFor({ timeout: 20_000 });
  assert.equal(await figure(page, "Money in"), "KSh 500");
  assert.equal(await figure(page, "Money out"), "KSh 200");
  await shot(page, "cash-book-statement");
});

test("the cash book import reads Dr as money in where the balance shows it, and asks where none does", async () => {
  const { page } = await onPage("/money/spreadsheet", "Bring your spreadsheet");
  await page.getByLabel("Spreadsheet file").setInputFiles(CASH_BOOK);
  await page.getByText("Which column is which?").waitFor({ timeout: 30_000 });
  const picked = async (name) => (await page.getByRole("combobox", { name }).innerText()).trim();
  assert.equal(await picked("Column 3: Dr"), "Money in");
  assert.equal(await picked("Column 4: Cr"), "Money out");
  await shot(page, "cash-book-columns");
  await page.getByRole("button", { name: "Continue" }).click();
  await page.getByText("2 transactions ready").waitFor({ timeout: 20_000 });
  assert.equal(await figure(page, "Money in"), "KSh 500");
  assert.equal(await figure(page, "Money out"), "KSh 200");
  await shot(page, "cash-book-check");

  // Without a balance nothing shows whose Dr it is: read as a cash book's, and asked.
  await page.goto("/money/spreadsheet");
  await page.getByLabel("Spreadsheet file").setInputFiles(csv("no-balance.csv", ["Date,Particulars,Dr,Cr", "02/03/2025,Sales,500.00,", "03/03/2025,Rent,,200.00"]));
  await page.getByTestId("sides-question").waitFor({ timeout: 30_000 });
  assert.equal(await picked("Column 3: Dr"), "Money in");
  assert.equal(await picked("Column 4: Cr"), "Money out");
  await shot(page, "cash-book-sides-question");
});
