// A book of 5,000 accounts, each with a balance, in Chromium through the real engine:
// the trial balance, "Did I make money?" and "What I own & owe" all load, their figures
// built from a balance per account. Screenshots go to build/web-screenshots/large-chart-*.png.
import assert from "node:assert/strict";
import path from "node:path";
import { test } from "node:test";
import { engineCall, harnessForFile, kenyanBook, newBusinessId, SHOTS, screenshots } from "./helpers.mjs";

screenshots("large-chart");
// The window only: a whole page of 5,000 rows makes a picture too tall to look at.
const shot = (page, name) => page.screenshot({ path: path.join(SHOTS, `large-chart-${name}.png`) });
const harness = await harnessForFile({ webService: true, clock: "2026-03-20T07:00:00Z" });

const CHART_SIZE = 5_000;
const LINE_AMOUNT = 100;

/** The pack's chart grown to CHART_SIZE accounts, alternately income and expenses. */
function largeChart() {
  const chart = [...kenyanBook("").accounts];
  for (let n = 0; chart.length < CHART_SIZE; n++) {
    const income = n % 2 === 1;
    chart.push({ code: `${income ? "4" : "6"}${String(n).padStart(4, "0")}`, name: `${income ? "Sales line" : "Cost line"} ${n}`, type: income ? "income" : "expense" });
  }
  return chart;
}

async function seedLargeChart(call) {
  const accounts = await call("listAccounts");
  assert.equal(accounts.length, CHART_SIZE);
  const grown = accounts.filter((account) => /^[46]\d{4}$/.test(account.code));
  const lines = grown.map((account) => ({ accountId: account.id, amount: account.type === "income" ? -LINE_AMOUNT : LINE_AMOUNT }));
  const cash = accounts.find((account) => account.code === "1000").id;
  lines.push({ accountId: cash, amount: -lines.reduce((sum, line) => sum + line.amount, 0) });
  await call("postEntry", [{ date: "2026-03-02", memo: "A line on every account", source: "manual", lines }]);
}

test("a book of 5,000 accounts: the trial balance and both statements load", async () => {
  const chart = largeChart();
  const incomeLines = chart.filter((account) => /^4\d{4}$/.test(account.code)).length;
  const expenseLines = chart.filter((account) => /^6\d{4}$/.test(account.code)).length;
  // The amount of so many lines, in shillings with or without the cents, as the screens write it.
  const ksh = (lines) => new RegExp(`KSh\\s?${((lines * LINE_AMOUNT) / 100).toLocaleString("en-KE")}(\\.00)?`);
  const businessId = newBusinessId();
  const call = (method, args = []) => engineCall(harness, businessId, method, args);
  await call("setupCompany", [{ ...kenyanBook("Mama Mboga Stores"), accounts: chart }]);
  await seedLargeChart(call);
  const page = await harness.openPage("/accountant/trial-balance", { business: businessId, viewport: { width: 1280, height: 1000 } });
  const table = page.locator("main [data-slot=trial-balance-table]");
  await table.getByRole("cell", { name: "Cost line 0", exact: true }).waitFor({ timeout: 30_000 });
  await page.getByText("Debits equal credits.").waitFor();
  assert.match(await table.locator("tfoot tr").innerText(), new RegExp(`Totals\\s+${ksh(expenseLines).source}\\s+${ksh(expenseLines).source}`));
  await shot(page, "trial-balance");

  await page.goto("/reports");
  const figures = page.locator("[data-slot=stat-card]");
  await figures.filter({ hasText: "Earned" }).locator("[data-slot=stat-value]").getByText(ksh(incomeLines)).waitFor({ timeout: 30_000 });
  await figures.filter({ hasText: "Spent" }).locator("[data-slot=stat-value]").getByText(ksh(expenseLines)).waitFor();
  await shot(page, "profit");

  await page.getByRole("tab", { name: "What I own & owe" }).click();
  await page.locator("[data-slot=worth-sentence]").waitFor({ timeout: 30_000 });
  assert.equal(await page.getByText("This page didn't load").count(), 0);
  await shot(page, "worth");
});
