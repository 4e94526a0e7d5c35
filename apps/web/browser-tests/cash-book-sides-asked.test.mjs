// A cash book mapped by hand on `/money/spreadsheet` in Chromium through the real
// engine: Debit and Credit chosen the bank's way round, against a balance that runs
// the book's way on every row. The page does not turn them unsaid: it asks, with the
// columns as chosen offered first; answered the way the balance runs, the rows are
// saved to the cent, and the answer is not asked again.
// Screenshots go to build/web-screenshots/cash-book-sides-*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import { harnessForFile, pageOnSetUpBook, screenshots } from "./helpers.mjs";

const harness = await harnessForFile({ clock: "2026-04-10T07:00:00Z" });
const shot = screenshots("cash-book-sides");

const BOOK = [
  "Date,Particulars,Debit,Credit,Balance",
  '01/03/2026,Balance b/f,,,"10,000.00"',
  '02/03/2026,Cash sales,"6,420.00",,"16,420.00"',
  '03/03/2026,Stock,,"9,000.00","7,420.00"',
  '04/03/2026,Rent,,"2,500.50","4,919.50"',
].join("\n");

async function choose(page, select, option) {
  await page.getByRole("combobox", { name: select }).click();
  await page.getByRole("option", { name: option, exact: true }).click();
  await page.getByRole("listbox").waitFor({ state: "hidden" });
}

test("cash book mapped by hand against its balance: asked, answered the balance's way, saved to the cent", async () => {
  const { page, call } = await pageOnSetUpBook(harness, "/money/spreadsheet", { startDate: "2026-03-01" });
  await page.getByRole("heading", { level: 1, name: "Bring your spreadsheet" }).waitFor({ timeout: 20_000 });
  await page.getByLabel("Spreadsheet file").setInputFiles({ name: "cash-book.csv", mimeType: "text/csv", buffer: Buffer.from(BOOK) });
  await page.getByText("Which column is which?").waitFor({ timeout: 30_000 });
  // The guess reads the book's way, as its balance runs, and asks nothing.
  assert.equal(await page.getByTestId("sides-question").count(), 0);

  // The person maps Debit as money out, as a bank's statement has it.
  await choose(page, "Column 3: Debit", "Money out");
  await choose(page, "Column 4: Credit", "Money in");
  await page.getByRole("button", { name: "Continue" }).click();

  const question = page.getByTestId("sides-question");
  await question.filter({ hasText: "The balance in this file runs against the columns you chose on every row" }).waitFor({ timeout: 20_000 });
  assert.equal(await page.getByRole("radio", { name: "As you chose them" }).isChecked(), true, "the columns as chosen are offered first");
  await shot(page, "asked");

  await page.getByRole("radio", { name: "The way the balance runs" }).check();
  assert.equal((await page.getByRole("combobox", { name: "Column 3: Debit" }).innerText()).trim(), "Money in");
  assert.equal((await page.getByRole("combobox", { name: "Column 4: Credit" }).innerText()).trim(), "Money out");
  await shot(page, "answered");
  await page.getByRole("button", { name: "Continue" }).click();

  await page.getByText("3 transactions ready").waitFor({ timeout: 20_000 });
  await shot(page, "check");
  await page.getByRole("button", { name: "Import 3 transactions" }).click();
  const opening = page.getByRole("dialog", { name: "Opening balances" });
  await Promise.race([page.getByText("Your spreadsheet is in").waitFor({ timeout: 30_000 }), opening.waitFor({ timeout: 30_000 })]);
  if (await opening.isVisible()) await opening.getByRole("button", { name: "Not now" }).click();
  await page.getByText("Your spreadsheet is in").waitFor({ timeout: 30_000 });
  await shot(page, "done");

  const cash = (await call("listAccounts")).find((account) => account.role === "cash").id;
  const lines = (await call("listStatementLines", ["new"])).filter((line) => line.moneyAccountId === cash);
  const saved = lines.map((line) => [line.date, line.amount]).sort(([a], [b]) => a.localeCompare(b));
  assert.deepEqual(saved, [
    ["2026-03-02", 642_000],
    ["2026-03-03", -900_000],
    ["2026-03-04", -250_050],
  ]);
});
