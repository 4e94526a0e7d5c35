// The accountant's trial balance and Verify books screens on a set-up book, in Chromium
// through the real engine: an empty book, entries that balance, the split by branch that
// hides the export, and a chain that checks out.
// Screenshots go to build/web-screenshots/accountant-trial-balance-*.png.
import assert from "node:assert/strict";
import { readFileSync, writeFileSync } from "node:fs";
import { test } from "node:test";
import { harnessForFile, pageOnSetUpBook, screenshots } from "./helpers.mjs";

const shot = screenshots("accountant-trial-balance");

const harness = await harnessForFile({ webService: true });

async function choose(page, select, option) {
  await page.getByRole("combobox", { name: select }).click();
  await page.getByRole("option", { name: option }).click();
  await page.getByRole("listbox").waitFor({ state: "hidden" });
}

test("trial balance: empty book, balanced entries, split by branch, verify", async () => {
  const { page, call } = await pageOnSetUpBook(harness, "/accountant/trial-balance");
  await page.setViewportSize({ width: 1280, height: 1000 });
  await page.getByRole("heading", { level: 1, name: "Trial balance" }).waitFor({ timeout: 20_000 });
  const nav = page.getByRole("navigation", { name: "Accountant tools" });
  assert.equal(await nav.getByRole("link", { name: "Trial balance" }).getAttribute("aria-current"), "page");
  await page.getByText("Debits equal credits.").waitFor();
  await page.getByText("No balances at this date.").waitFor();
  assert.equal(await page.getByRole("button", { name: "Export" }).count(), 0, "nothing to export from an empty book");
  await shot(page, "empty");

  await call("setModuleEnabled", ["dimensions", true]);
  const nairobi = (await call("saveDimension", [{ kind: "branch", code: "NAI", name: "Nairobi" }])).id;
  await call("saveDimension", [{ kind: "branch", code: "MSA", name: "Mombasa" }]);
  const accounts = await call("listAccounts");
  const id = (code) => accounts.find((account) => account.code === code).id;
  const posted = await call("postEntry", [
    { date: "2026-03-02", memo: "Sales at the Nairobi shop", source: "manual", lines: [{ accountId: id("1000"), amount: 1_250_050 }, { accountId: id("4000"), amount: -1_250_050 }] },
    { branch: nairobi },
  ]);
  assert.ok(posted.id, "the entry is posted");
  await call("postEntry", [
    { date: "2026-03-05", memo: "Owner's money in", source: "manual", lines: [{ accountId: id("1020"), amount: 5_000_000 }, { accountId: id("3000"), amount: -5_000_000 }] },
  ]);
  await page.reload();
  const table = page.locator("main [data-slot=trial-balance-table]");
  await table.getByRole("cell", { name: "Cash on hand" }).waitFor({ timeout: 20_000 });
  await page.getByText("Debits equal credits.").waitFor();
  const totals = table.locator("tfoot tr");
  assert.match(await totals.innerText(), /Totals\s+KSh\s?62,500\.50\s+KSh\s?62,500\.50/);
  const sales = table.getByRole("row").filter({ hasText: "Sales" });
  assert.match(await sales.innerText(), /4000\s+Sales\s+KSh\s?12,500\.50$/, "a credit balance leaves its debit side blank");
  await page.getByRole("button", { name: "Export" }).waitFor();
  await shot(page, "balanced");

  // Columns by branch: an active branch keeps its column even with nothing in it.
  await choose(page, "Columns", "By branch");
  const split = page.locator("[data-slot=trial-balance-split]");
  await split.getByRole("columnheader", { name: "Nairobi" }).waitFor();
  await split.getByRole("columnheader", { name: "Mombasa" }).waitFor();
  assert.equal(await page.getByRole("button", { name: "Export" }).count(), 0, "no export while columns are shown");
  const cashRow = split.getByRole("row").filter({ hasText: "Cash on hand" });
  assert.match(await cashRow.innerText(), /12,500\.50/);
  await shot(page, "by-branch");

  // Narrowed to a branch with nothing in it: no balances, nothing to export.
  await choose(page, "Columns", "No columns");
  await choose(page, "Show", "Mombasa");
  await page.getByText("No balances at this date.").waitFor();
  assert.equal(await page.getByRole("button", { name: "Export" }).count(), 0);
  await choose(page, "Show", "Nairobi");
  await table.getByRole("cell", { name: "Cash on hand" }).waitFor();
  await page.getByRole("button", { name: "Export" }).waitFor();

  await page.getByRole("button", { name: "Verify my books" }).click();
  await page.getByText("All entries check out.").waitFor();
  await shot(page, "verified");

  await page.setViewportSize({ width: 390, height: 844 });
  await shot(page, "by-branch-narrow");

  await nav.getByRole("link", { name: "Verify books" }).click();
  await page.getByRole("heading", { level: 1, name: "Verify books" }).waitFor();
  assert.equal(await page.getByText("All entries check out.").count(), 0, "the result lasts only while its screen is shown");
  await page.getByRole("button", { name: "Verify my books" }).click();
  await page.getByText("All entries check out.").waitFor();
  await shot(page, "verify-narrow");
  await page.setViewportSize({ width: 1280, height: 800 });
  await shot(page, "verify");
});

test("verify books names the entry whose sealed line was changed in the book file", async () => {
  const { page, businessId, call } = await pageOnSetUpBook(harness, "/accountant/verify");
  const accounts = await call("listAccounts");
  const id = (code) => accounts.find((account) => account.code === code).id;
  for (let n = 1; n <= 14; n += 1) {
    const memo = `till-line-${String(n).padStart(2, "0")}`;
    await call("postEntry", [
      { date: "2026-03-02", memo: `Till day ${n}`, source: "manual", lines: [{ accountId: id("1000"), amount: 100 * n, memo }, { accountId: id("4000"), amount: -100 * n }] },
    ]);
  }
  const entries = await call("listEntries", [{ to: "2026-12-31" }]);
  const target = entries.find((entry) => entry.memo === "Till day 12");
  assert.equal(target.seq, 12, "a new book has no entry before the first till day");

  // Another program changes one byte of that entry's line note in the file itself,
  // with the book shut meanwhile: a request of the page's on its way waits, then
  // opens the changed file.
  await page.getByRole("heading", { level: 1, name: "Verify books" }).waitFor({ timeout: 20_000 });
  await page.getByRole("button", { name: "Verify my books" }).waitFor();
  await harness.books.whileReleased(businessId, (file) => {
    const bytes = readFileSync(file);
    const at = bytes.indexOf("till-line-12");
    assert.ok(at >= 0, "the line note is in the book file");
    bytes[at] = "T".charCodeAt(0);
    writeFileSync(file, bytes);
  });

  await page.getByRole("button", { name: "Verify my books" }).click();
  const alert = page.locator("[data-slot=verify-card] [role=alert]");
  await alert.waitFor();
  assert.equal(
    await alert.innerText(),
    `The chain breaks at entry #${target.seq}: content does not match hash. Restore your latest backup and contact support.`,
  );
  await shot(page, "verify-broken");
});
