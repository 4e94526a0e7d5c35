// Bringing books across in Chromium through the real engine: the five steps with
// QuickBooks Online exports made here (an account list, a trial balance, a
// customer list and an A/R aging, plus a file the readers don't know), a new
// account created, the import with its reconciliation and sign-off PDF, an
// engine refusal shown on the check step, and the screen 390 px wide.
// Screenshots go to build/web-screenshots/bring-across-*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import { DEVICE_BOOK_VIEWPORT, engineCall, harnessForFile, pageOnSetUpBook, screenshots } from "./helpers.mjs";
import { pdfText, savedFile } from "./sales-helpers.mjs";

const harness = await harnessForFile();
const shot = screenshots("bring-across");

const csv = (name, text) => ({ name, mimeType: "text/csv", buffer: Buffer.from(text) });

const ACCOUNT_LIST = csv(
  "account-list.csv",
  [
    "Account List",
    "Account #,Full name,Type,Detail type",
    "1000,Checking,Bank,Checking",
    "1200,Accounts Receivable (A/R),Accounts receivable (A/R),Accounts Receivable",
    "1500,Office Equipment,Fixed Assets,Machinery & Equipment",
    "2000,Accounts Payable (A/P),Accounts payable (A/P),Accounts Payable",
    "4000,Sales,Income,Sales of Product Income",
  ].join("\n"),
);

const trialBalance = (asOf) =>
  csv(
    "trial-balance.csv",
    [
      "Kamau Hardware Ltd",
      "Trial Balance",
      `As of ${asOf}`,
      "",
      ",Debit,Credit",
      'Checking,"1,500.00",',
      "Accounts Receivable (A/R),500.00,",
      'Office Equipment,"2,000.00",',
      "Accounts Payable (A/P),,400.00",
      'Sales,,"3,600.00"',
      'TOTAL,"4,000.00","4,000.00"',
    ].join("\n"),
  );

const CUSTOMERS = csv(
  "customers.csv",
  ["Customer Contact List", "Customer,Phone Numbers,Email,Tax ID,Open Balance", "Wanjiru Stores,Phone: 0722 111222,wanjiru@example.ke,P052,500.00"].join("\n"),
);

const AGING = csv(
  "ar-aging.csv",
  [
    "Kamau Hardware Ltd",
    "A/R Aging Detail",
    "As of March 31, 2026",
    ",Date,Transaction Type,Num,Customer,Due Date,Amount,Open Balance",
    ",15/03/2026,Invoice,1001,Wanjiru Stores,14/04/2026,500.00,500.00",
    ",16/03/2026,Invoice,1002,Wanjiru Stores,15/04/2026,100.00,n/a",
    "TOTAL,,,,,,,500.00",
  ].join("\n"),
);

const JOURNAL = csv(
  "journal.csv",
  [
    "Kamau Hardware Ltd",
    "Journal",
    "Date,Transaction Type,Num,Name,Memo/Description,Account,Debit,Credit",
    "10/02/2026,Sales Receipt,501,Walk-in,Cash sale,Checking,300.00,",
    ",,,,,Sales,,300.00",
    "14/03/2026,Sales Receipt,502,Walk-in,Cash sale,Checking,200.00,",
    ",,,,,Sales,,200.00",
  ].join("\n"),
);

const STATEMENT = csv("bank-statement.csv", "Date,Description,Amount,Balance\n2026-03-01,Deposit,100.00,100.00\n");

async function openBringAcross(name, prepare) {
  const { page, businessId } = await pageOnSetUpBook(harness, "/money/bring-across", { name, viewport: DEVICE_BOOK_VIEWPORT, prepare });
  await page.getByRole("heading", { level: 1, name: "Bring your books across" }).waitFor({ timeout: 20_000 });
  return { page, engine: (method, args = []) => engineCall(harness, businessId, method, args) };
}

async function chooseQuickBooks(page) {
  await page.getByRole("radio", { name: "QuickBooks Online" }).check();
  await page.getByRole("button", { name: "Continue" }).click();
  await page.getByText("Everything is read on this device. Nothing is uploaded.").waitFor();
}

async function addFiles(page, files) {
  await page.getByLabel("Add files").setInputFiles(files);
  await page.locator('[data-slot="switch-file"]').nth(files.length - 1).waitFor({ timeout: 20_000 });
}

const fileRow = (page, name) => page.locator('[data-slot="switch-file"]').filter({ hasText: name });

test("the five steps bring a QuickBooks book across, with a new account, the reconciliation and its PDF", async () => {
  const { page, engine } = await openBringAcross("Kamau Hardware");
  await page.getByText("Which software do you use today?").waitFor();
  assert.equal(await page.getByRole("button", { name: "Continue" }).isDisabled(), true, "nothing chosen yet");
  await shot(page, "system");

  await chooseQuickBooks(page);
  await page.getByText("Add the trial balance (or, from Tally, the masters with opening balances) to continue.").waitFor();
  assert.equal(await page.getByRole("button", { name: "Continue" }).isDisabled(), true);
  await shot(page, "files-empty");

  // The same trial balance twice, under two names, is listed once.
  const tb = trialBalance("March 31, 2026");
  await addFiles(page, [ACCOUNT_LIST, tb, CUSTOMERS, AGING, STATEMENT]);
  await page.getByLabel("Add files").setInputFiles([{ ...tb, name: "trial-balance-copy.csv" }]);
  await fileRow(page, "trial-balance-copy.csv").waitFor();
  assert.equal(await page.locator('[data-slot="switch-file"]').count(), 5);
  assert.match(await fileRow(page, "bank-statement.csv").innerText(), /Not one we know\. Check the list of exports\./);
  assert.match(await fileRow(page, "account-list.csv").innerText(), /5 accounts/);
  assert.match(await fileRow(page, "trial-balance-copy.csv").innerText(), /5 lines of the trial balance/);
  assert.match(await fileRow(page, "customers.csv").innerText(), /1 customer/);
  assert.match(await fileRow(page, "ar-aging.csv").innerText(), /1 open invoice\s+1 row needs a look/);
  await shot(page, "files");

  // The trial balance fixes the day and there is no journal: straight to the accounts.
  await page.getByRole("button", { name: "Continue" }).click();
  await page.getByText("Match your old accounts").waitFor();
  const picker = (name) => page.getByRole("combobox", { name: `Account for ${name}` });
  const picked = async (name) => (await picker(name).innerText()).trim();
  assert.match(await picked("Checking"), /Bank account/);
  assert.match(await picked("Accounts Receivable (A/R)"), /Customers owe us/);
  assert.match(await picked("Accounts Payable (A/P)"), /We owe suppliers/);
  assert.match(await picked("Sales"), /4000 Sales/);
  assert.match(await picked("Office Equipment"), /New account: Office Equipment/);
  await shot(page, "accounts");

  await page.getByRole("button", { name: "Continue" }).click();
  await page.getByText("Check and bring across").waitFor();
  const check = await page.locator('[data-slot="switch-check"]').innerText();
  assert.match(check, /Balances at the end of/);
  assert.match(check, /First day in Tavoro/);
  assert.match(check, /Debits and credits agree\./);
  assert.match(check, /Open invoices come across as history/);
  assert.doesNotMatch(check, /The totals printed on the trial balance/);
  assert.doesNotMatch(check, /Open invoices add up to/);
  await shot(page, "check");

  await page.getByRole("button", { name: "Bring my books across" }).click();
  await page.getByRole("heading", { name: "Your books are across" }).waitFor({ timeout: 30_000 });
  await page.getByText("Every account matches your old trial balance.").waitFor();
  const done = await page.locator('[data-slot="switch-done"]').innerText();
  assert.match(done, /Customers and suppliers:\s*1 added/);
  assert.match(done, /Open invoices:\s*1 added/);
  assert.equal(await page.locator('[data-slot="step-bar"]').count(), 0, "no step bar once done");
  await shot(page, "done");

  // What the engine now holds: the new account, the switch date as the start, the map for next time.
  const accounts = await engine("listAccounts");
  const equipment = accounts.find((account) => account.name === "Office Equipment");
  assert.ok(equipment, "the new account was created");
  assert.equal(equipment.type, "asset");
  const status = await engine("switchStatus");
  assert.equal(status.startDate, "2026-04-01");
  assert.equal(status.runs.length, 1);
  const map = JSON.parse(await engine("getMeta", ["switch.accountMap"]));
  assert.equal(Object.values(map).includes(equipment.id), true);
  const balances = await engine("switchReconciliation", []);
  assert.equal(balances.matches, true);

  // The sign-off sheet is saved and its export recorded with the number of lines.
  const pdf = pdfText(await savedFile(harness, page.getByRole("button", { name: "Download the report to sign" }), "books-brought-across-2026-03-31.pdf"));
  assert.match(pdf, /Kamau Hardware/);
  assert.match(pdf, /Office Equipment/);
  const { rows } = await engine("auditLog", [{ limit: 10 }]);
  assert.deepEqual(
    rows.filter((row) => row.action === "export.file").map((row) => [row.detail.kind, row.detail.format, row.detail.rows]),
    [["report.switchReconciliation", "pdf", 5]],
  );

  // The same files again add nothing.
  await page.getByRole("button", { name: "Bring more files across" }).click();
  await page.getByText("Everything is read on this device. Nothing is uploaded.").waitFor();
  assert.equal(await page.locator('[data-slot="switch-file"]').count(), 0, "everything cleared");
  await addFiles(page, [ACCOUNT_LIST, tb, CUSTOMERS, AGING]);
  await page.getByRole("button", { name: "Continue" }).click();
  await page.getByText("Match your old accounts").waitFor();
  // The saved map brings the new account back as the choice.
  assert.match(await picked("Office Equipment"), /Office Equipment/);
  assert.doesNotMatch(await picked("Office Equipment"), /New account/);
  await page.getByRole("button", { name: "Continue" }).click();
  await page.getByText(/Balances were brought across for .* before\./).waitFor();
  await page.getByRole("button", { name: "Bring my books across" }).click();
  await page.getByRole("heading", { name: "Your books are across" }).waitFor({ timeout: 30_000 });
  await page.getByText("These files were already brought across. Nothing new was added.").waitFor();
  await shot(page, "again");

  // The first step now lists the run with its report.
  await page.goto(`${new URL(page.url()).origin}/money/bring-across`, { waitUntil: "load" });
  await page.getByText(/QuickBooks Online, first day 1 Apr 2026/).first().waitFor({ timeout: 20_000 });
  await shot(page, "runs");
  assert.deepEqual(page.problems, []);
});

test("an engine refusal shows on the check step with the files kept, and the screen 390 px wide", async () => {
  const { page } = await openBringAcross("Kamau Future");
  await page.setViewportSize({ width: 390, height: 844 });
  await chooseQuickBooks(page);
  await page.getByLabel("Add files").setInputFiles([{ name: "books.pdf", mimeType: "application/pdf", buffer: Buffer.from("%PDF-1.4") }]);
  await page.locator('[data-slot="switch-file-error"]').getByText("Choose an Excel, CSV, IIF or XML file.").waitFor();
  await addFiles(page, [ACCOUNT_LIST, trialBalance("December 31, 2099")]);
  await shot(page, "narrow-files");
  await page.getByRole("button", { name: "Continue" }).click();
  await page.getByText("Match your old accounts").waitFor();
  await shot(page, "narrow-accounts");
  await page.getByRole("button", { name: "Continue" }).click();
  await page.getByRole("button", { name: "Bring my books across" }).click();
  const refusal = page.locator('[data-slot="switch-error"]');
  await refusal.waitFor({ timeout: 30_000 });
  assert.match(await refusal.innerText(), /The balances can't be for a day in the future/);
  await page.getByText("Check and bring across").waitFor();
  await shot(page, "narrow-refused");
  // Back keeps what was read and chosen; the account made before the refusal is now the choice, not made twice.
  await page.getByRole("button", { name: "Back" }).click();
  const equipment = page.getByRole("combobox", { name: "Account for Office Equipment" });
  await page.waitForFunction(() => globalThis.document.body.innerText.includes("Match your old accounts"));
  // The step shows "Choose…" until it has read the accounts again.
  await equipment.filter({ hasText: "1500 Office Equipment" }).waitFor();
  assert.match(await equipment.innerText(), /1500 Office Equipment/);
  await page.getByRole("button", { name: "Back" }).click();
  assert.equal(await page.locator('[data-slot="switch-file"]').count(), 2);
  const width = await page.evaluate(() => globalThis.document.documentElement.scrollWidth);
  assert.ok(width <= 390, `no sideways scroll (${width})`);
});

test("a business that said it is switching sees the home step, and Start opens this screen", async () => {
  const { page } = await pageOnSetUpBook(harness, "/", {
    name: "Kamau Switching",
    viewport: DEVICE_BOOK_VIEWPORT,
    prepare: (engine) => engine("setMeta", ["setup.profile", JSON.stringify({ size: "small", switching: true })]),
  });
  const step = page.getByText("Bring your books across", { exact: true }).first();
  await step.waitFor({ timeout: 20_000 });
  await shot(page, "home-step");
  await step.locator("xpath=..").getByRole("button", { name: "Start" }).click();
  await page.waitForURL((url) => url.pathname === "/money/bring-across");
  await page.getByText("Which software do you use today?").waitFor();
  assert.deepEqual(page.problems, []);
});

test("a journal export offers monthly history from its first month, and the months come across as journals in place of opening balances made by hand", async () => {
  const { page, engine } = await openBringAcross("Kamau History", async (engine) => {
    const accounts = await engine("listAccounts");
    const role = (name) => accounts.find((account) => account.role === name).id;
    await engine("postEntry", [{ date: "2025-12-31", memo: "Opening balances", source: "opening", lines: [{ accountId: role("cash"), amount: 10_000 }, { accountId: role("openingBalances"), amount: -10_000 }] }]);
  });
  await chooseQuickBooks(page);
  await addFiles(page, [ACCOUNT_LIST, trialBalance("March 31, 2026"), JOURNAL]);
  assert.match(await fileRow(page, "journal.csv").innerText(), /2 transactions/);
  await page.getByRole("button", { name: "Continue" }).click();
  // The trial balance fixes the day; the journal's months make the date step worth showing.
  await page.getByText(/Your trial balance is for 31 Mar 2026\./).waitFor();
  await page.getByText("Balances come across as they stood at the end of the day before.").waitFor();
  await page.getByRole("checkbox", { name: "Also bring history as monthly summaries" }).check();
  await page.getByText(/First day in Tavoro: 1 Feb 2026/).waitFor();
  await shot(page, "date-history");
  await page.getByRole("button", { name: "Continue" }).click();
  await page.getByText("Match your old accounts").waitFor();
  await page.getByRole("button", { name: "Continue" }).click();
  const tile = page.locator('[data-slot="switch-tiles"] [data-slot="card"]').filter({ hasText: "Months of history" });
  assert.match(await tile.innerText(), /2/);
  // Opening balances made by hand stand until the user says to replace them.
  await page.getByText("Your books already have opening balances dated 31 Dec 2025.").waitFor();
  const bring = page.getByRole("button", { name: "Bring my books across" });
  assert.equal(await bring.isDisabled(), true);
  await shot(page, "replace-opening");
  await page.getByRole("checkbox", { name: "Replace them with the balances from my old books" }).check();
  await bring.click();
  await page.getByRole("heading", { name: "Your books are across" }).waitFor({ timeout: 30_000 });
  assert.match(await page.locator('[data-slot="switch-counts"]').innerText(), /Months of history:\s*2 added/);
  const status = await engine("switchStatus");
  assert.equal(status.startDate, "2026-02-01");
  assert.equal(status.runs[0].balancesDate, "2026-03-31");
  assert.equal(status.runs[0].summary.replacedOpening, 1);
  assert.deepEqual(status.opening.map((entry) => entry.broughtAcross), [true]);
  assert.deepEqual(page.problems, []);
});
