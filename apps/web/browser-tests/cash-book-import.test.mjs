// The spreadsheet cash book import on `/money/spreadsheet` in Chromium through the real
// engine, with LibreOffice-saved workbooks: a cash book of a January and a February tab
// (and a notes tab of other columns) read together, its categories matched (two known,
// one made a new category, one left to review), the books' start moved to its first
// row and the sheet's opening balance offered; the lines posted from the review match
// the sheet's category totals, and the same file again adds nothing. A monthly summary
// of three months comes in as three journal entries of the sheet's totals.
// A hostile sparse workbook reads at once, and a CSV of the largest size is read in
// the readers' worker while the page answers.
// Screenshots go to build/web-screenshots/cash-book-*.png.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { fileURLToPath } from "node:url";
import { harnessForFile, pageOnSetUpBook, screenshots } from "./helpers.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const FIXTURES = path.resolve(here, "../../../tests/fixtures/cashbook");
const XLSX = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
const workbook = (name) => ({ name, mimeType: XLSX, buffer: readFileSync(path.join(FIXTURES, name)) });
const TODAY = "2026-04-10";
const harness = await harnessForFile({ clock: `${TODAY}T07:00:00Z` });
const shot = screenshots("cash-book");

async function choose(page, select, option) {
  await page.getByRole("combobox", { name: select }).click();
  await page.getByRole("option", { name: option, exact: true }).click();
  await page.getByRole("listbox").waitFor({ state: "hidden" });
}

const picked = async (page, name) => (await page.getByRole("combobox", { name }).innerText()).trim();

async function balancesByCode(call) {
  const accounts = await call("listAccounts");
  const rows = await call("balances", [{ to: TODAY }]);
  const byId = new Map(rows.map((row) => [row.accountId, row.signed]));
  return (code) => byId.get(accounts.find((account) => account.code === code)?.id) ?? 0;
}

test("cash book: two monthly tabs through every step to Done, posted to the sheet's totals, and the same file adds nothing", async () => {
  const { page, call } = await pageOnSetUpBook(harness, "/money/spreadsheet", { startDate: "2026-01-05" });
  await page.getByRole("heading", { level: 1, name: "Bring your spreadsheet" }).waitFor({ timeout: 20_000 });
  await page.getByText("Your Excel or CSV cash book, into your books.").waitFor();
  await page.getByText("Choose your spreadsheet").waitFor();
  await shot(page, "file");

  // A file of another kind is refused at the first step.
  await page.getByLabel("Spreadsheet file").setInputFiles({ name: "notes.pdf", mimeType: "application/pdf", buffer: Buffer.from("%PDF-1.4") });
  await page.getByTestId("sheet-error").filter({ hasText: "Choose an Excel (.xlsx) or CSV file." }).waitFor();

  await page.getByLabel("Spreadsheet file").setInputFiles(workbook("cash-book.xlsx"));
  await page.getByText("Which tabs?").waitFor({ timeout: 30_000 });
  const tab = (name) => page.locator('[data-slot="sheet-tab"]').filter({ hasText: name });
  await tab("Jan").getByText("Same columns").waitFor();
  await tab("Feb").getByText("Same columns").waitFor();
  await tab("Notes").getByText("Different columns").waitFor();
  assert.equal(await tab("Jan").getByRole("checkbox").isChecked(), true);
  assert.equal(await tab("Feb").getByRole("checkbox").isChecked(), true);
  assert.equal(await tab("Notes").getByRole("checkbox").isChecked(), false);
  await shot(page, "tabs");
  // No tab is no cash book; the notes tab, chosen, is told as of other columns at the check.
  await tab("Jan").getByRole("checkbox").uncheck();
  await tab("Feb").getByRole("checkbox").uncheck();
  await page.getByRole("button", { name: "Continue" }).click();
  await page.getByText("Pick at least one tab.").waitFor();
  for (const name of ["Jan", "Feb", "Notes"]) await tab(name).getByRole("checkbox").check();
  await page.getByRole("button", { name: "Continue" }).click();

  await page.getByText("Which column is which?").waitFor();
  // The sheet keeps its dates as day numbers without a date format; the columns are still guessed.
  const roles = [
    ["Column 1: Date", "Date"],
    ["Column 2: Description", "Description"],
    ["Column 3: Category", "Category"],
    ["Column 4: Money in", "Money in"],
    ["Column 5: Money out", "Money out"],
  ];
  for (const [column, role] of roles) assert.equal(await picked(page, column), role, `${column} is guessed`);
  // Both kinds of amount columns at once are refused with the mapper's words.
  await choose(page, "Column 6: Balance", "Amount");
  await page.getByRole("button", { name: "Continue" }).click();
  await page.getByTestId("columns-error").filter({ hasText: "Use either one Amount column or Money in + Money out, not both." }).waitFor();
  await page.getByText("Your amounts").waitFor();
  await choose(page, "Column 6: Balance", "Balance");
  await shot(page, "columns");
  await page.getByRole("button", { name: "Continue" }).click();

  await page.getByText("Match your categories").waitFor({ timeout: 20_000 });
  assert.match(await picked(page, "Category for Sales"), /Sales/);
  assert.match(await picked(page, "Category for Rent"), /Rent/);
  assert.match(await picked(page, "Category for Hair products"), /New category: Hair products/);
  await page.locator('[data-slot="sheet-category"]').filter({ hasText: "Sales" }).getByText(/^2 rows · /).waitFor();
  await choose(page, "Category for Misc", "Decide in To review");
  await shot(page, "categories");
  await page.getByRole("button", { name: "Continue" }).click();

  await page.getByText("8 transactions ready").waitFor({ timeout: 20_000 });
  await page.getByText("3 Jan 2026 – 20 Feb 2026 · Jan, Feb", { exact: true }).waitFor();
  await page.getByText("Not read (different columns): Notes").waitFor();
  const notice = page.locator('[data-slot="start-notice"]');
  await notice.getByText("Your books start on 5 Jan 2026").waitFor();
  await notice.getByText("1 row is before that and would be left out.").waitFor();
  await notice.getByText("Start my books on 3 Jan 2026").waitFor();
  const skipped = page.locator('[data-slot="skipped-rows"]');
  await skipped.getByText("2 rows left out").click();
  await skipped.getByText("Balance brought forward").waitFor();
  await skipped.getByText("Jan, row 4").waitFor();
  await skipped.getByText("Jan, row 9").waitFor();
  await shot(page, "check");
  await page.getByRole("button", { name: "Import 8 transactions" }).click();

  // The start moved to the first row, so the sheet's opening balance is offered for the day before.
  const opening = page.getByRole("dialog", { name: "Opening balances" });
  await opening.getByText("What did you have at the end of 2 Jan 2026, the day before your first row?").waitFor({ timeout: 30_000 });
  await opening.getByText("From your sheet's first balance. Leave a place empty if you're not sure.").waitFor();
  await shot(page, "opening");
  await opening.getByRole("button", { name: "Save opening balances" }).click();
  await page.getByText("Opening balances saved").first().waitFor({ timeout: 10_000 });
  assert.equal((await call("company")).startDate, "2026-01-03");

  await page.getByText("Your spreadsheet is in").waitFor();
  const result = page.locator('[data-slot="sheet-result"]');
  const figure = async (label) => (await result.locator("div").filter({ has: page.getByText(label, { exact: true }) }).last().locator("dd").innerText()).trim();
  assert.equal(await figure("imported"), "8");
  assert.equal(await figure("with your categories"), "6");
  await page.getByRole("link", { name: /^Review 2$/ }).waitFor();
  await shot(page, "done");

  const meta = JSON.parse(await call("getMeta", ["import.sheetCategories"]));
  assert.equal(Object.keys(meta).length, 3, "the three categories with an account are remembered, Misc is not");
  assert.equal(JSON.parse(await call("getMeta", ["import.sheetMappings"])).length, 1);
  const accounts = await call("listAccounts");
  const hair = accounts.find((account) => account.name === "Hair products");
  assert.equal(hair?.code, "7000");
  assert.equal(hair?.type, "expense");

  // Every imported line waits in the money account; the categorised ones are posted from the review.
  const cash = accounts.find((account) => account.role === "cash").id;
  const lines = (await call("listStatementLines", ["new"])).filter((line) => line.moneyAccountId === cash);
  assert.equal(lines.length, 8);
  await page.getByRole("link", { name: /^Review 2$/ }).click();
  await page.getByRole("heading", { level: 1, name: "Review statement lines" }).waitFor({ timeout: 20_000 });
  await page.getByRole("checkbox", { name: "Select all" }).check();
  await page.getByRole("button", { name: "Post selected" }).click();
  await page.locator('[data-slot="review-count"]').filter({ hasText: "2 lines" }).waitFor({ timeout: 20_000 });
  const balance = await balancesByCode(call);
  assert.equal(balance("4000"), -1_150_000, "Sales as the sheet: 5,000 + 6,500 in");
  assert.equal(balance("6000"), 600_000, "Rent as the sheet: 3,000 + 3,000 out");
  assert.equal(balance("7000"), 200_000, "Hair products as the sheet: 1,200 + 800 out");
  assert.equal(balance("1000"), 1_000_000 + 1_150_000 - 600_000 - 200_000, "cash: the opening balance and the posted lines");

  // The same file again: nothing is added.
  await page.goto("/money/spreadsheet");
  await page.getByLabel("Spreadsheet file").setInputFiles(workbook("cash-book.xlsx"));
  await page.getByRole("button", { name: "Continue" }).click({ timeout: 30_000 });
  await page.getByText("Which column is which?").waitFor();
  await page.getByRole("button", { name: "Continue" }).click();
  await page.getByText("Match your categories").waitFor({ timeout: 20_000 });
  assert.match(await picked(page, "Category for Hair products"), /Hair products/, "the new category is remembered");
  assert.doesNotMatch(await picked(page, "Category for Hair products"), /New category/);
  await page.getByRole("button", { name: "Continue" }).click();
  await page.getByRole("button", { name: "Import 8 transactions" }).click({ timeout: 20_000 });
  await page.getByText("Nothing new: every transaction in this file was imported before.").waitFor({ timeout: 30_000 });
  assert.equal(await figure("imported"), "0");
  assert.equal(await figure("already imported"), "8");
  await shot(page, "again");
  assert.equal((await call("listStatementLines", ["new"])).filter((line) => line.moneyAccountId === cash).length, 2);
});

test("monthly summary: three months across become three journal entries of the sheet's totals", async () => {
  const { page, call } = await pageOnSetUpBook(harness, "/money/spreadsheet");
  await page.getByRole("heading", { level: 1, name: "Bring your spreadsheet" }).waitFor({ timeout: 20_000 });
  await page.getByLabel("Spreadsheet file").setInputFiles(workbook("monthly-summary.xlsx"));
  await page.getByText("A monthly summary").waitFor({ timeout: 30_000 });
  await page.getByText("One row per category, a column per month").waitFor();
  await page.getByText("3 months, 3 categories. Each month becomes one entry in your books.").waitFor();
  await shot(page, "monthly");
  await page.getByRole("button", { name: "Continue" }).click();

  await page.getByText("Match your categories").waitFor();
  assert.match(await picked(page, "Category for Cash sales"), /Sales/);
  assert.match(await picked(page, "Category for Rent"), /Rent/);
  assert.match(await picked(page, "Category for Transport"), /Transport & fuel/);
  await shot(page, "monthly-categories");
  await page.getByRole("button", { name: "Continue" }).click();

  await page.getByText("3 months ready").waitFor();
  await page.getByText("Which account did this money go through?").waitFor();
  await shot(page, "monthly-check");
  await page.getByRole("button", { name: "Bring 3 months in" }).click();
  await page.getByText("Your monthly summary is in").waitFor({ timeout: 30_000 });
  await shot(page, "monthly-done");

  const entries = (await call("listEntries", [{}])).filter((entry) => (entry.memo ?? "").startsWith("Monthly summary: "));
  assert.deepEqual(entries.map((entry) => entry.memo).sort(), ["Monthly summary: 2026-01", "Monthly summary: 2026-02", "Monthly summary: 2026-03"]);
  assert.deepEqual(entries.map((entry) => entry.date).sort(), ["2026-01-31", "2026-02-28", "2026-03-31"]);
  const balance = await balancesByCode(call);
  assert.equal(balance("4000"), -6_700_000, "Sales: 20,000 + 22,000 + 25,000");
  assert.equal(balance("6000"), 1_800_000, "Rent: 6,000 a month");
  assert.equal(balance("6300"), 540_000, "Transport: 1,500 + 1,800 + 2,100");
  assert.equal(balance("1000"), 6_700_000 - 1_800_000 - 540_000);
});

test("hostile files: a sheet whose one line is its last row reads at once, and the largest CSV is read while the page answers", async () => {
  const { page } = await pageOnSetUpBook(harness, "/money/spreadsheet", { startDate: "2026-01-01" });
  await page.getByRole("heading", { level: 1, name: "Bring your spreadsheet" }).waitFor({ timeout: 20_000 });
  // A 2.6 KB workbook whose statement tab's one line is row 1,048,576: its empty rows
  // are one run, named by its first rows.
  const sparse = readFileSync(path.resolve(here, "../../../tests/fixtures/statements/hostile-sparse.xlsx"));
  await page.getByLabel("Spreadsheet file").setInputFiles({ name: "statement.xlsx", mimeType: XLSX, buffer: sparse });
  await page.getByText("Which tabs?").waitFor({ timeout: 30_000 });
  await page.getByRole("button", { name: "Continue" }).click();
  await page.getByText("Which column is which?").waitFor();
  await page.getByRole("button", { name: "Continue" }).click();
  await page.getByText("1 transaction ready").waitFor({ timeout: 30_000 });
  const skipped = page.locator('[data-slot="skipped-rows"]');
  await skipped.getByText(/^1,?048,?574 rows left out$/).click();
  await skipped.getByText("Empty rows").waitFor();
  await skipped.getByText(/Row 2, Row 3/).waitFor();
  await skipped.getByText(/and 1,?048,?534 more/).waitFor();
  await shot(page, "sparse-check");

  // A CSV of the largest size the readers take is read in the readers' worker: while
  // the screen says it is reading, the page still answers.
  const lines = ["Date,Details,Category,Receipts,Payments\n"];
  let size = lines[0].length;
  for (let n = 0; ; n += 1) {
    const money = String(100 + (n % 9000));
    const line = `${1 + (n % 28)}/${1 + (n % 12)}/2025,Takings ${n % 100},${n % 3 === 0 ? `Rent,,${money}` : `Sales,${money},`}\n`;
    if (size + line.length > 20_971_520) break;
    lines.push(line);
    size += line.length;
  }
  await page.goto(page.url());
  await page.getByRole("heading", { level: 1, name: "Bring your spreadsheet" }).waitFor({ timeout: 20_000 });
  await page.getByLabel("Spreadsheet file").setInputFiles({ name: "cash-book.csv", mimeType: "text/csv", buffer: Buffer.from(lines.join("")) });
  await page.getByText("Reading your spreadsheet…").waitFor();
  assert.equal(await page.evaluate(() => globalThis.document.body.innerText.includes("Reading your spreadsheet…")), true, "the page answers while the file is read");
  await shot(page, "reading");
  await page.getByText("Which column is which?").waitFor({ timeout: 120_000 });
  for (const [column, role] of [["Column 4: Receipts", "Money in"], ["Column 5: Payments", "Money out"]]) {
    assert.equal(await picked(page, column), role, `${column} is guessed`);
  }
});
