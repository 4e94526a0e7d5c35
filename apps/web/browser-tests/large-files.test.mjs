// The largest files the readers take, read in Chromium through the real engine while
// a ticker on the page runs every 10 ms: the cash book's largest CSV reaches its
// column step, the statement import's longest statement its account step and its file
// of the most rows the refusal of a statement longer than one import takes, and the
// ticker keeps running throughout, so the page answered all along. How long the
// page was ever held is the benchmark's (bench/browser/large-file-stall-bench.mjs).
// Screenshots go to build/web-screenshots/large-files-*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import { harnessForFile, pageOnSetUpBook, screenshots } from "./helpers.mjs";
import { largestCashBook, MOST_STATEMENT_LINES, mostRows, onDisk, startTicker, tickerReading } from "./large-files.mjs";

const harness = await harnessForFile({ clock: "2026-04-10T07:00:00Z" });
const shot = screenshots("large-files");

// Reads the file on the page at `path` until `ready` shows, and answers how far the
// ticker got against the ticks the time taken would hold.
async function readWhileTicking(page, input, file, ready) {
  await startTicker(page);
  const start = Date.now();
  await page.getByLabel(input).setInputFiles(file);
  const during = (await tickerReading(page)).ticks;
  await page.getByText(ready).first().waitFor({ timeout: 180_000 });
  const { ticks } = await tickerReading(page);
  return { ticks, during, possible: (Date.now() - start) / 10 };
}

test("the cash book's largest CSV reaches its columns while the page keeps answering", async () => {
  const { page } = await pageOnSetUpBook(harness, "/money/spreadsheet", { startDate: "2025-01-01" });
  await page.getByRole("heading", { level: 1, name: "Bring your spreadsheet" }).waitFor({ timeout: 20_000 });
  const file = onDisk("cash-book.csv", largestCashBook());
  const { ticks, during, possible } = await readWhileTicking(page, "Spreadsheet file", file, "Which column is which?");
  // A page held for most of the reading would have let few ticks through.
  assert.ok(ticks > during && ticks >= possible / 3, `the ticker ran ${ticks} times of a possible ${possible.toFixed(0)}`);
  assert.equal((await page.getByRole("combobox", { name: "Column 4: Receipts" }).innerText()).trim(), "Money in");
  await shot(page, "cash-book-columns");
});

test("the statement import's longest statement is read, and its file of the most rows refused, while the page keeps answering", async () => {
  const { page } = await pageOnSetUpBook(harness, "/money/import");
  await page.getByRole("heading", { level: 1, name: "Import a statement" }).waitFor({ timeout: 20_000 });
  // More lines than one import takes are refused as they are read, not after the page
  // has held them all.
  const most = onDisk("statement.csv", mostRows("Date,Description,Amount"));
  const refused = await readWhileTicking(page, "Statement file", most, "Import at most 100,000 lines at a time. Split the file and try again.");
  assert.ok(refused.ticks > refused.during && refused.ticks >= refused.possible / 3, `the ticker ran ${refused.ticks} times of a possible ${refused.possible.toFixed(0)}`);
  await shot(page, "statement-refused");

  const longest = onDisk("statement.csv", mostRows("Date,Description,Amount", MOST_STATEMENT_LINES));
  const { ticks, during, possible } = await readWhileTicking(page, "Statement file", longest, "Read as: Bank statement");
  assert.ok(ticks > during && ticks >= possible / 3, `the ticker ran ${ticks} times of a possible ${possible.toFixed(0)}`);
  await shot(page, "statement-account");
});
