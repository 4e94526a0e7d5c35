// The accountant's journal and chart of accounts on a Kenyan book with two branches, in
// Chromium through the real engine: reversals inside and outside the loaded period, a
// reversal into a closed period offered for today, the new entry's line problems, a
// manual entry posted under a branch and reversed, and an account added to the chart.
// Screenshots go to build/web-screenshots/accountant-journal-*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import { harnessForFile, pageOnSetUpBook, screenshots } from "./helpers.mjs";

const shot = screenshots("accountant-journal");

// 09:00 in Nairobi on 20 May 2026: the book's today is 2026-05-20.
const harness = await harnessForFile({ clock: "2026-05-20T06:00:00Z" });

async function choose(scope, page, select, option) {
  await scope.getByRole("combobox", { name: select }).click();
  await page.getByRole("option", { name: option, exact: true }).click();
  await page.getByRole("listbox").waitFor({ state: "hidden" });
}

async function pickAccount(page, line, search, option) {
  const picker = line.getByRole("combobox", { name: "Account" });
  await picker.click();
  await picker.fill(search);
  await page.getByRole("option", { name: option }).click();
}

test("journal: states, a closed period, line problems, a manual entry under a branch reversed", async () => {
  const { page, call } = await pageOnSetUpBook(harness, "/accountant/journal");
  await page.setViewportSize({ width: 1280, height: 1000 });
  await page.getByRole("heading", { level: 1, name: "Journal" }).waitFor({ timeout: 20_000 });
  await page.getByText("No entries in this period").waitFor();
  await page.getByText("Choose another period, or post a manual entry.").waitFor();
  await shot(page, "journal-empty");

  await call("setModuleEnabled", ["dimensions", true]);
  const nairobi = (await call("saveDimension", [{ kind: "branch", code: "NAI", name: "Nairobi" }])).id;
  await call("saveDimension", [{ kind: "branch", code: "MSA", name: "Mombasa" }]);
  const accounts = await call("listAccounts");
  const id = (code) => accounts.find((account) => account.code === code).id;
  const post = async (date, memo, debit, credit, amount) =>
    (await call("postEntry", [{ date, memo, source: "manual", lines: [{ accountId: id(debit), amount }, { accountId: id(credit), amount: -amount }] }])).id;
  await post("2026-05-04", "Owner's money in", "1020", "3000", 5_000_000);
  const wrongRent = await post("2026-05-06", "Wrong rent", "6000", "1000", 1_200_000);
  assert.ok((await call("reverseEntry", [wrongRent])).id);
  const april = await post("2026-04-10", "April takings", "1000", "4000", 350_000);
  assert.ok((await call("reverseEntry", [april, "2026-05-10"])).id);
  const march = await post("2026-03-15", "March stock count", "6500", "1000", 80_000);
  await call("setLockDate", ["2026-03-31", "March done"]);
  // A supplier's bill and its payment: their entries belong to the bill.
  const landlord = (await call("upsertContact", [{ name: "Landlord Ltd", kind: "supplier" }])).id;
  const draft = await call("createBill", [
    { contactId: landlord, issueDate: "2026-05-07", lines: [{ accountId: id("6000"), description: "Shop rent", quantity: 1, unitPrice: 3_000_000, taxClass: "exempt", taxRateBps: 0 }] },
  ]);
  const bill = await call("issueBill", [draft.id, null]);
  assert.ok(bill.entryId, "the bill is posted");
  const payment = await call("recordBillPayment", [
    { contactId: landlord, date: "2026-05-08", moneyAccountId: id("1020"), amount: 3_000_000, allocations: [{ billId: bill.id, amount: 3_000_000 }] },
  ]);
  assert.ok(payment.entryId, "the payment is posted");
  await page.reload();

  const grid = page.getByRole("table", { name: "Journal" });
  const row = (text) => grid.getByRole("row").filter({ hasText: text });
  await row("Owner's money in").getByRole("button", { name: "Reverse" }).waitFor({ timeout: 20_000 });
  assert.match(await page.locator("[data-slot=data-grid-count]").innerText(), /^6 entries$/);
  const may = await call("listEntries", [{ from: "2026-05-01", to: "2026-05-20" }]);
  const action = async (entry) => (await grid.getByRole("row").filter({ has: page.getByRole("cell", { name: String(entry.seq), exact: true }) }).getByRole("cell").last().innerText()).trim();
  const reversalOf = (entryId) => may.find((entry) => entry.reversesId === entryId);
  // Both ends of a reversal in the period: neither can be reversed again.
  assert.equal(await action(may.find((entry) => entry.id === wrongRent)), "Reversed");
  assert.equal(await action(reversalOf(wrongRent)), "Reversal");
  // April's entry is not loaded, so its reversal reads as a reversal only.
  assert.equal(await action(reversalOf(april)), "Reversal");
  // The bill's entry and the payment's (whose source reads as an invoice's) both send the
  // change to the bill, whose screen the words now lead to.
  for (const entryId of [bill.entryId, payment.entryId]) {
    const cell = grid.getByRole("row").filter({ has: page.getByRole("cell", { name: String(may.find((entry) => entry.id === entryId).seq), exact: true }) }).getByRole("cell").last();
    assert.equal((await cell.innerText()).trim(), "Change it on the bill");
    assert.match(await cell.getByRole("link", { name: "Change it on the bill" }).getAttribute("href"), new RegExp(`^/bills/${bill.id}`));
  }
  const rows = await grid.getByRole("row").allInnerTexts();
  assert.match(rows[1], new RegExp(`^\\s*${may.at(-1).seq}\\s`), "newest first");
  assert.match(rows.join("\n"), /1020 Bank account Dr 50,000\.00 · 3000 Owner's capital Cr 50,000\.00/);
  await shot(page, "journal");

  // Last month holds April's entry without its reversal: it still offers "Reverse".
  await page.getByRole("radio", { name: "Last month" }).click();
  await row("April takings").getByRole("button", { name: "Reverse" }).waitFor();
  assert.match(await page.locator("[data-slot=data-grid-count]").innerText(), /^1 entry$/);

  // March is closed: the reversal is offered for today, and declining changes nothing.
  await page.getByRole("radio", { name: "This year" }).click();
  await row("March stock count").getByRole("button", { name: "Reverse" }).click();
  await page.getByRole("dialog", { name: "Reverse this entry?" }).getByText("Posts an opposite entry on the same date.").waitFor();
  await page.getByRole("button", { name: "Reverse entry" }).click();
  const closed = page.getByRole("dialog", { name: "That period is closed" });
  await closed.getByText("The books are locked up to 31 Mar 2026. Post the reversal today instead?").waitFor();
  const before = (await call("listEntries", [{ from: "2026-01-01", to: "2026-12-31" }])).length;
  await closed.getByRole("button", { name: "Go back" }).click();
  await closed.waitFor({ state: "hidden" });
  assert.equal((await call("listEntries", [{ from: "2026-01-01", to: "2026-12-31" }])).length, before, "declining posts nothing");
  await row("March stock count").getByRole("button", { name: "Reverse" }).waitFor();

  await row("March stock count").getByRole("button", { name: "Reverse" }).click();
  await page.getByRole("button", { name: "Reverse entry" }).click();
  await closed.getByRole("button", { name: "Reverse with today's date" }).click();
  await row("March stock count").getByText("Reversed").waitFor();
  const reversal = (await call("listEntries", [{ from: "2026-05-20", to: "2026-05-20" }])).find((entry) => entry.reversesId === march);
  assert.equal(reversal?.date, "2026-05-20", "the reversal is dated the book's today");

  // A new entry: its line problems, then posted under a branch.
  await page.getByRole("radio", { name: "This month" }).click();
  await page.getByRole("button", { name: "New journal entry" }).click();
  const dialog = page.getByRole("dialog", { name: "New journal entry" });
  await dialog.getByRole("textbox", { name: "Description" }).fill("Shop fit-out at Nairobi");
  await choose(dialog, page, "Branch", "Nairobi");
  const line1 = dialog.getByRole("group", { name: "Line 1" });
  const line2 = dialog.getByRole("group", { name: "Line 2" });
  const submit = dialog.getByRole("button", { name: "Post entry" });
  const problems = dialog.locator("[data-slot=line-problems]");
  assert.equal(await problems.count(), 0, "nothing is scolded before an amount is typed");
  assert.equal(await submit.isDisabled(), true);
  await pickAccount(page, line1, "6500", "6500 Repairs & maintenance");
  await line1.getByRole("textbox", { name: "Debit" }).fill("100");
  await line2.getByRole("textbox", { name: "Credit" }).fill("100");
  await problems.getByText("Choose an account for line 2.").waitFor();
  await problems.getByText("An entry needs at least two lines with an account and an amount.").waitFor();
  assert.equal(await submit.isDisabled(), true, "submit stays off while the second line has no account");

  await pickAccount(page, line2, "cash", "1000 Cash on hand");
  await dialog.getByText("Balanced", { exact: true }).waitFor();
  // Both sides on one line is refused even though the totals balance.
  await line1.getByRole("textbox", { name: "Credit" }).fill("50");
  await dialog.getByRole("button", { name: "Add a line" }).click();
  const line3 = dialog.getByRole("group", { name: "Line 3" });
  await pickAccount(page, line3, "1020", "1020 Bank account");
  await line3.getByRole("textbox", { name: "Debit" }).fill("50");
  await dialog.getByText("Balanced", { exact: true }).waitFor();
  await problems.getByText("Line 1 has both a debit and a credit. Use one per line.").waitFor();
  assert.equal(await submit.isDisabled(), true);
  await line3.getByRole("button", { name: "Remove line 3" }).click();
  await line1.getByRole("textbox", { name: "Credit" }).fill("");
  await problems.waitFor({ state: "detached" });
  assert.equal(await line1.getByRole("button", { name: "An entry needs at least two lines" }).isDisabled(), true);
  assert.match(await dialog.locator("[data-slot=entry-totals]").innerText(), /Debit KSh 100\.00\s*·\s*Credit KSh 100\.00\s*Balanced/);
  await shot(page, "journal-entry-dialog");
  await page.setViewportSize({ width: 390, height: 844 });
  await dialog.getByText("Balanced", { exact: true }).waitFor();
  await shot(page, "journal-entry-dialog-narrow");
  await page.setViewportSize({ width: 1280, height: 1000 });

  await submit.click();
  await dialog.waitFor({ state: "hidden" });
  await row("Shop fit-out at Nairobi").getByRole("button", { name: "Reverse" }).waitFor();
  const fitOut = (await call("listEntries", [{ from: "2026-05-20", to: "2026-05-20" }])).find((entry) => entry.memo === "Shop fit-out at Nairobi");
  assert.deepEqual(
    fitOut.lines.map((line) => [line.accountId, line.amount, line.dims?.branch]),
    [
      [id("6500"), 10_000, nairobi],
      [id("1000"), -10_000, nairobi],
    ],
  );

  await row("Shop fit-out at Nairobi").getByRole("button", { name: "Reverse" }).click();
  await page.getByRole("button", { name: "Reverse entry" }).click();
  await row("Shop fit-out at Nairobi").getByText("Reversed").waitFor();
  const undone = (await call("listEntries", [{ from: "2026-05-20", to: "2026-05-20" }])).filter((entry) => entry.reversesId === fitOut.id);
  assert.equal(undone.length, 1);

  await page.setViewportSize({ width: 390, height: 844 });
  await page.getByRole("list", { name: "Journal" }).getByText("Shop fit-out at Nairobi").first().waitFor();
  await shot(page, "journal-narrow");

  // A busy month comes a page at a time, newest first: April's own entry is the
  // 101st and comes with "Show more".
  await page.setViewportSize({ width: 1280, height: 1000 });
  const steps = Array.from({ length: 100 }, (_, n) => ({
    method: "postEntry",
    args: [{ date: "2026-04-20", memo: `Till takings ${n + 1}`, source: "manual", lines: [{ accountId: id("1000"), amount: 1_000 + n }, { accountId: id("4000"), amount: -(1_000 + n) }] }],
  }));
  assert.equal((await call("batch", [steps, "A busy April"])).length, 100);
  await page.reload();
  await page.getByRole("heading", { level: 1, name: "Journal" }).waitFor({ timeout: 20_000 });
  await page.getByRole("radio", { name: "Last month" }).click();
  await row("Till takings 100").getByRole("button", { name: "Reverse" }).waitFor();
  const count = page.locator("[data-slot=data-grid-count]");
  assert.match(await count.innerText(), /^100 of 101$/);
  await shot(page, "journal-first-page");
  // The search looks through the loaded entries only.
  const searchBox = page.getByRole("searchbox", { name: "Search Journal" });
  await searchBox.fill("April takings");
  await page.getByText("No rows match your search.").waitFor();
  await searchBox.fill("");
  await row("Till takings 100").waitFor();
  const more = page.getByRole("button", { name: "Show more (1 left)" });
  await more.click();
  await more.waitFor({ state: "detached" });
  assert.match(await count.innerText(), /^101 entries$/);
  await searchBox.fill("April takings");
  await row("April takings").getByRole("button", { name: "Reverse" }).waitFor();
  await searchBox.fill("Till takings 7");
  await row("Till takings 70").waitFor();
  assert.match(await count.innerText(), /^11 entries$/);
  assert.deepEqual(page.problems, []);
});

test("chart of accounts: suggested codes follow the type, a used code is refused, an account is added", async () => {
  const { page, call } = await pageOnSetUpBook(harness, "/accountant/accounts");
  await call("createAccount", [{ code: "6010", name: "Old fuel", type: "expense", archived: true }]);
  const chart = await call("listAccounts");
  const id = (code) => chart.find((account) => account.code === code).id;
  await call("postEntry", [
    { date: "2026-05-04", memo: "Takings", source: "manual", lines: [{ accountId: id("1000"), amount: 125_050 }, { accountId: id("4000"), amount: -125_050 }] },
  ]);
  await call("postEntry", [
    { date: "2026-05-05", memo: "Float for change", source: "manual", lines: [{ accountId: id("1010"), amount: 200_000 }, { accountId: id("1000"), amount: -200_000 }] },
  ]);
  await page.setViewportSize({ width: 1280, height: 1000 });
  await page.reload();
  await page.getByRole("heading", { level: 1, name: "Chart of accounts" }).waitFor({ timeout: 20_000 });
  const nav = page.getByRole("navigation", { name: "Accountant tools" });
  assert.equal(await nav.getByRole("link", { name: "Chart of accounts" }).getAttribute("aria-current"), "page");
  const grid = page.getByRole("table", { name: "Chart of accounts" });
  const vatRow = grid.getByRole("row").filter({ hasText: "VAT on purchases (input VAT)" });
  await vatRow.waitFor({ timeout: 20_000 });
  assert.match(await vatRow.innerText(), /1300\s+VAT on purchases \(input VAT\)\s+Asset\s+VAT on purchases\s+VAT input\s+KSh\s?0\.00/);
  // Balances in each account's normal sign: income's credit reads positive, an overdrawn asset negative.
  assert.match(await grid.getByRole("row").filter({ hasText: "Cash on hand" }).innerText(), /1000\s+Cash on hand\s+Asset\s+Cash\s+\u2212KSh\s?749\.50$/);
  const search = page.getByRole("searchbox", { name: "Search Chart of accounts" });
  await search.fill("4000");
  await grid.getByRole("row").filter({ hasText: "1,250.50" }).waitFor();
  assert.match(await grid.getByRole("row").filter({ hasText: "4000" }).innerText(), /4000\s+Sales\s+Income\s+Sales for turnover tax\s+Sales\s+KSh\s?1,250\.50$/);
  // The list is long and drawn only near its view: a search brings the archived account up.
  await search.fill("Old fuel");
  assert.match(await grid.getByRole("row").filter({ hasText: "Old fuel" }).innerText(), /6010\s+Old fuel\s+Archived\s+Expense/);
  await page.locator("[data-slot=data-grid-count]").getByText("1 account", { exact: true }).waitFor();
  await search.fill("");

  await page.getByRole("button", { name: "Add account" }).click();
  const dialog = page.getByRole("dialog", { name: "Add an account" });
  const code = dialog.getByRole("textbox", { name: "Code" });
  // 6000 is Rent and 6010 an archived account: the expense suggestion is 6020.
  assert.equal(await code.inputValue(), "6020");
  await choose(dialog, page, "Type", "Asset");
  assert.equal(await code.inputValue(), "1040", "the suggestion follows the type");
  await dialog.getByRole("radiogroup", { name: "Is this a money account?" }).waitFor();
  await code.fill("1045");
  await choose(dialog, page, "Type", "Expense");
  assert.equal(await code.inputValue(), "1045", "a typed code is kept");
  assert.equal(await dialog.getByRole("radiogroup", { name: "Is this a money account?" }).count(), 0);
  await choose(dialog, page, "Type", "Asset");

  await code.fill("6010");
  await dialog.getByText("That code is already used").waitFor();
  await dialog.getByRole("textbox", { name: "Name" }).fill("Airtel Money");
  await dialog.getByRole("button", { name: "Add account" }).click();
  assert.equal(await dialog.isVisible(), true, "a used code is refused, archived ones too");
  await code.fill("");
  await dialog.getByText("Enter a code").waitFor();
  await code.fill("1045");
  await dialog.getByRole("radio", { name: "Mobile money" }).check();
  await dialog.getByRole("combobox", { name: "Tax tag" }).waitFor();
  await shot(page, "chart-add-dialog");
  await page.setViewportSize({ width: 390, height: 844 });
  await dialog.getByRole("textbox", { name: "Code" }).waitFor();
  await shot(page, "chart-add-dialog-narrow");
  await page.setViewportSize({ width: 1280, height: 1000 });

  await dialog.getByRole("button", { name: "Add account" }).click();
  await dialog.waitFor({ state: "hidden" });
  const added = grid.getByRole("row").filter({ hasText: "Airtel Money" });
  await added.waitFor();
  assert.match(await added.innerText(), /1045\s+Airtel Money\s+Asset\s+Mobile money\s+KSh\s?0\.00/);
  const created = (await call("listAccounts")).find((account) => account.code === "1045");
  assert.deepEqual([created.name, created.type, created.role, created.taxTag ?? null], ["Airtel Money", "asset", "mobileMoney", null]);
  await shot(page, "chart");

  await page.setViewportSize({ width: 390, height: 844 });
  await page.getByRole("list", { name: "Chart of accounts" }).getByText("Airtel Money").waitFor();
  await shot(page, "chart-narrow");
  assert.deepEqual(page.problems, []);
});
