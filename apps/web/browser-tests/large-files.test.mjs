// The largest files the readers take, read in Chromium through the real engine while
// a ticker on the page runs every 10 ms: the cash book's largest CSV is read to its
// categories and check, to the cent, and its save refused as longer than one import
// takes; a cash book of the most lines one import takes is saved; the statement
// import's longest statement reaches its account step and its file of the most rows
// the refusal of a statement longer than one import takes; and the ticker keeps
// running throughout, so the page answered all along. How long the page was ever
// held is the benchmark's (bench/browser/large-file-stall-bench.mjs).
// Screenshots go to build/web-screenshots/large-files-*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import { harnessForFile, pageOnSetUpBook, screenshots } from "./helpers.mjs";
import { largestCashBook, MOST_STATEMENT_LINES, mostRows, onDisk, startTicker, tickerReading } from "./large-files.mjs";

const TOO_MANY_LINES = "Import at most 100,000 lines at a time. Split the file and try again.";

const harness = await harnessForFile({ clock: "2026-04-10T07:00:00Z" });
const shot = screenshots("large-files");

// Reads the file on the page at `path` until `ready` shows, and answers how far the
// ticker got against the ticks the time taken would hold.
async function readWhileTicking(page, input, file, ready) {
  return tickingUntil(page, () => page.getByLabel(input).setInputFiles(file), ready);
}

// Does `act` and waits for `ready` with the ticker running.
async function tickingUntil(page, act, ready) {
  await startTicker(page);
  const start = Date.now();
  await act();
  const during = (await tickerReading(page)).ticks;
  const acted = Date.now();
  await page.getByText(ready).first().waitFor({ timeout: 180_000 });
  const { ticks } = await tickerReading(page);
  const end = Date.now();
  return { ticks, during, possible: (end - start) / 10, possibleAfter: (end - acted) / 10 };
}

// A page held for most of the step would have let few ticks through, and one held from the
// action's return to the end of its work none after it. A step whose work ended within a few
// ticks of the action's return has no room after it to show a tick in, so that is not asked.
const answered = ({ ticks, during, possible, possibleAfter }) =>
  assert.ok(
    (ticks > during || possibleAfter < 3) && ticks >= possible / 3,
    `the ticker ran ${ticks} times of a possible ${possible.toFixed(0)}, ${ticks - during} of ${possibleAfter.toFixed(0)} after the action`,
  );

// The screens show whole shillings without their cents.
const shillings = (minor) => `KSh ${(minor / 100).toLocaleString("en", { minimumFractionDigits: minor % 100 === 0 ? 0 : 2 })}`;
const rows = (count) => `${count.toLocaleString("en")} ${count === 1 ? "row" : "rows"}`;

// The check step's money in and out, to the cent.
async function checkTotals(page, moneyIn, moneyOut) {
  for (const [label, minor] of [["Money in", moneyIn], ["Money out", moneyOut]]) {
    const figure = page.locator("dl div").filter({ has: page.getByText(label, { exact: true }) }).locator("dd");
    assert.equal((await figure.innerText()).trim(), shillings(minor), label);
  }
}

// The sum and count of each category's amounts in the largest cash book, as its own lines give them.
function largestCashBookGroups() {
  const groups = { Sales: { count: 0, total: 0 }, Rent: { count: 0, total: 0 } };
  const [, ...lines] = largestCashBook().toString("utf8").trimEnd().split("\n");
  for (const line of lines) {
    const [, , category, receipts, payments] = line.split(",");
    groups[category].count += 1;
    groups[category].total += Number(receipts || payments) * 100;
  }
  return groups;
}

test("the cash book's largest CSV is read to its end while the page keeps answering", async () => {
  const { page, call } = await pageOnSetUpBook(harness, "/money/spreadsheet", { startDate: "2025-01-01" });
  await page.getByRole("heading", { level: 1, name: "Bring your spreadsheet" }).waitFor({ timeout: 20_000 });
  const file = onDisk("cash-book.csv", largestCashBook());
  answered(await readWhileTicking(page, "Spreadsheet file", file, "Which column is which?"));
  assert.equal((await page.getByRole("combobox", { name: "Column 4: Receipts" }).innerText()).trim(), "Money in");
  await shot(page, "cash-book-columns");

  // Read to its end in the worker: the page is given each category's count and sum, not the rows.
  answered(await tickingUntil(page, () => page.getByRole("button", { name: "Continue" }).click(), "Match your categories"));
  const { Sales, Rent } = largestCashBookGroups();
  const categories = page.locator('[data-slot="sheet-category"]');
  await categories.filter({ hasText: "Sales" }).getByText(`${rows(Sales.count)} · ${shillings(Sales.total)}`, { exact: true }).waitFor();
  await categories.filter({ hasText: "Rent" }).getByText(`${rows(Rent.count)} · ${shillings(Rent.total)}`, { exact: true }).waitFor();
  await shot(page, "cash-book-categories");

  const count = Sales.count + Rent.count;
  answered(await tickingUntil(page, () => page.getByRole("button", { name: "Continue" }).click(), `${count.toLocaleString("en")} transactions ready`));
  await page.getByText("1 Jan 2025 – 28 Dec 2025", { exact: true }).waitFor();
  await checkTotals(page, Sales.total, Rent.total);
  await shot(page, "cash-book-check");

  // More rows than one import takes: refused before anything is written.
  const chart = await call("listAccounts");
  await page.getByRole("button", { name: `Import ${count.toLocaleString("en")} transactions` }).click();
  await page.getByText(TOO_MANY_LINES).waitFor({ timeout: 30_000 });
  assert.equal((await call("listAccounts")).length, chart.length, "no category is made for a refused import");
  await shot(page, "cash-book-refused");
});

test("a cash book of the most lines one import takes is read and saved while the page keeps answering", async () => {
  const { page } = await pageOnSetUpBook(harness, "/money/spreadsheet", { startDate: "2025-01-01" });
  await page.getByRole("heading", { level: 1, name: "Bring your spreadsheet" }).waitFor({ timeout: 20_000 });
  const file = onDisk("cash-book.csv", mostRows("Date,Details,Amount", MOST_STATEMENT_LINES));
  answered(await readWhileTicking(page, "Spreadsheet file", file, "Which column is which?"));
  answered(await tickingUntil(page, () => page.getByRole("button", { name: "Continue" }).click(), "100,000 transactions ready"));
  // Row n is 1 + n % 9 shillings, in on odd rows and out on even ones.
  let moneyIn = 0;
  let moneyOut = 0;
  for (let n = 0; n < MOST_STATEMENT_LINES; n += 1) {
    if (n % 2) moneyIn += (1 + (n % 9)) * 100;
    else moneyOut += (1 + (n % 9)) * 100;
  }
  await checkTotals(page, moneyIn, moneyOut);
  answered(await tickingUntil(page, () => page.getByRole("button", { name: "Import 100,000 transactions" }).click(), "Your spreadsheet is in"));
  const result = page.locator('[data-slot="sheet-result"]');
  const imported = (await result.locator("div").filter({ has: page.getByText("imported", { exact: true }) }).last().locator("dd").innerText()).trim();
  assert.equal(imported, "100,000");
  await page.getByRole("dialog", { name: "Opening balances" }).getByRole("button", { name: "Not now" }).click();
  await shot(page, "cash-book-saved");
});

test("the statement import's longest statement is read, and its file of the most rows refused, while the page keeps answering", async () => {
  const { page } = await pageOnSetUpBook(harness, "/money/import");
  await page.getByRole("heading", { level: 1, name: "Import a statement" }).waitFor({ timeout: 20_000 });
  // More lines than one import takes are refused as they are read, not after the page
  // has held them all.
  const most = onDisk("statement.csv", mostRows("Date,Description,Amount"));
  const refused = await readWhileTicking(page, "Statement file", most, TOO_MANY_LINES);
  assert.ok(refused.ticks > refused.during && refused.ticks >= refused.possible / 3, `the ticker ran ${refused.ticks} times of a possible ${refused.possible.toFixed(0)}`);
  await shot(page, "statement-refused");

  const longest = onDisk("statement.csv", mostRows("Date,Description,Amount", MOST_STATEMENT_LINES));
  const { ticks, during, possible } = await readWhileTicking(page, "Statement file", longest, "Read as: Bank statement");
  assert.ok(ticks > during && ticks >= possible / 3, `the ticker ran ${ticks} times of a possible ${possible.toFixed(0)}`);
  await shot(page, "statement-account");
});
