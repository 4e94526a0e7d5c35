// The statement import on `/money/import` in Chromium through the real engine: a CSV
// read through the column mapper and saved, the same file again with its saved mapping
// ("Nothing new"), an M-PESA PDF found by detection, a PDF that asks for a password, a
// till export that goes to the M-PESA account of its till, an OFX file of two accounts,
// a file whose dates could be read either way, files read by what they hold rather
// than their names, a card's statement whose signs the user is asked about, and a
// statement whose marker column and balance rows say which way and how much, and a
// CSV of the largest size read in the readers' worker while the page answers.
// Skipped while the engine does not serve `importStatement`.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { fileURLToPath } from "node:url";
import { startHarness } from "../../../tools/web-harness/index.mjs";
import { pageOnSetUpBook, screenshots } from "./helpers.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const FIXTURES = path.resolve(here, "../../../tests/fixtures/statements");
const PDFS = path.join(FIXTURES, "pdf");
const PASSWORD = "4821";
const catalogue = readFileSync(path.join(here, "../src/engine/catalogue.generated.ts"), "utf8");
const served = /"importStatement": \{[^}]*served: true/.test(catalogue);
const shot = screenshots("statement-import");

// Column names no layout knows, so the mapper asks.
const CSV = ["Col A,Col B,Col C,Col D", "2026-02-01,Opening deposit,5000.00,5000.00", "2026-02-03,Shop rent,-1200.00,3800.00", "2026-02-05,Sale to Wanjiru,450.50,4250.50", ""].join("\n");
const csvFile = { name: "february.csv", mimeType: "text/csv", buffer: Buffer.from(CSV) };

// A statement that marks only its credits ("CR", the rest blank), with a posting date
// beside the transaction date and its opening and closing balances as rows of their own.
const MARKED = [
  "Transaction Date,Posting Date,Details,Amount,",
  "30/04/2026,30/04/2026,Opening balance,10000.00,CR",
  "01/05/2026,03/05/2026,Fuel Westlands,1000.00,",
  "02/05/2026,04/05/2026,Sale to Wanjiru,500.00,CR",
  "Closing balance,,,9500.00,CR",
  "",
].join("\n");
const markedFile = { name: "may-marked.csv", mimeType: "text/csv", buffer: Buffer.from(MARKED) };

let harness;

async function pageOnImport() {
  const opened = await pageOnSetUpBook(harness, "/money/import");
  await opened.page.setViewportSize({ width: 1280, height: 1000 });
  await opened.page.getByRole("heading", { level: 1, name: "Import a statement" }).waitFor({ timeout: 20_000 });
  return opened;
}

async function chooseRole(page, column, role) {
  await page.getByRole("combobox", { name: new RegExp(`^Column ${column}:`) }).click();
  await page.getByRole("option", { name: role, exact: true }).click();
}

async function saveAndWait(page) {
  await page.getByRole("button", { name: "Save" }).click();
  await page.getByTestId("import-result").waitFor({ timeout: 20_000 });
}

describe("statement import", { skip: served ? false : "the engine does not serve importStatement yet" }, () => {
  before(async () => {
    harness = await startHarness();
  });

  after(async () => {
    await harness?.close();
  });

  test("a CSV through the mapper, then again with its saved mapping", async () => {
    const { page, call } = await pageOnImport();
    await shot(page, "choose");
    await page.getByLabel("Statement file").setInputFiles(csvFile);
    await page.getByText("Which column is which?").waitFor({ timeout: 20_000 });
    await chooseRole(page, 1, "Date");
    await chooseRole(page, 2, "Description");
    await chooseRole(page, 3, "Money in");
    await page.getByRole("button", { name: "Read the file" }).click();
    await page.getByText("Choose an Amount column, or both a Money in and a Money out column.").waitFor();
    await chooseRole(page, 3, "Amount (+ in, − out)");
    await chooseRole(page, 4, "Balance");
    await shot(page, "mapper");
    await page.getByRole("button", { name: "Read the file" }).click();
    await page.getByText("Read as: Bank statement").waitFor({ timeout: 20_000 });
    await shot(page, "account");
    await saveAndWait(page);
    await page.getByText("3 transactions imported").waitFor();
    await page.getByText(/^Statement closing balance KSh 4,250\.50/).waitFor();
    await shot(page, "csv-result");

    const lines = await call("listStatementLines", ["new"]);
    assert.equal(lines.length, 3);
    const saved = JSON.parse(await call("getMeta", ["import.mappings"]));
    assert.deepEqual(saved[0], { signature: "col a|col b|col c|col d", mapping: { headerRow: 0, date: 0, description: 1, amount: 2, balance: 3 } });
    assert.ok(await call("getMeta", ["checklist.import"]));

    await page.getByRole("button", { name: "Import another file" }).click();
    await page.getByLabel("Statement file").setInputFiles(csvFile);
    await page.getByText("Read as: Bank statement").waitFor({ timeout: 20_000 });
    await saveAndWait(page);
    await page.getByText("Nothing new: every transaction in this file was imported before.").waitFor();
    await shot(page, "nothing-new");
    assert.equal((await call("listStatementLines", ["new"])).length, 3);
    assert.deepEqual(page.problems, []);
  });

  test("an M-PESA PDF by detection, and a locked one through the password step", async () => {
    const { page, call } = await pageOnImport();
    await page.getByLabel("Statement file").setInputFiles(path.join(PDFS, "mpesa-statement.pdf"));
    await page.getByText(/^Read as: /).waitFor({ timeout: 30_000 });
    await page.getByText("M-PESA", { exact: true }).first().waitFor();
    await shot(page, "mpesa-account");
    await saveAndWait(page);
    await page.getByText("5 transactions imported").waitFor();
    await shot(page, "mpesa-result");
    const accounts = await call("listAccounts");
    const mpesa = accounts.find((account) => account.name === "M-PESA");
    const lines = await call("listStatementLines", ["new"]);
    assert.equal(lines.filter((line) => line.moneyAccountId === mpesa.id).length, 5);

    await page.getByRole("button", { name: "Import another file" }).click();
    await page.getByLabel("Statement file").setInputFiles(path.join(PDFS, "mpesa-statement-locked.pdf"));
    await page.getByText("This statement has a password").waitFor({ timeout: 30_000 });
    await page.getByRole("button", { name: "Open" }).click();
    await page.getByText("Enter the code from the SMS").waitFor();
    await page.getByLabel("Password").fill("0000");
    await page.getByRole("button", { name: "Open" }).click();
    await page.getByText("That code didn't open it. Use the one from the SMS that came with this statement.").waitFor({ timeout: 20_000 });
    await shot(page, "password-wrong");
    await page.getByLabel("Password").fill(PASSWORD);
    await page.getByRole("button", { name: "Open" }).click();
    await page.getByText(/^Read as: /).waitFor({ timeout: 30_000 });
    await saveAndWait(page);
    await page.getByText("Nothing new: every transaction in this file was imported before.").waitFor();
    assert.deepEqual(page.problems, []);
  });

  test("a till export goes to the M-PESA account of its till, once; an OFX of two accounts asks which; undecided dates are asked", async () => {
    const { page, call } = await pageOnImport();
    await call("setBusinessProfile", [{ tillNumber: "5123456" }]);
    await page.reload();
    await page.getByRole("heading", { level: 1, name: "Import a statement" }).waitFor({ timeout: 20_000 });
    const accounts = await call("listAccounts");
    const mpesa = accounts.find((account) => account.name === "M-PESA");
    for (const round of [1, 2]) {
      if (round > 1) await page.getByRole("button", { name: "Import another file" }).click();
      await page.getByLabel("Statement file").setInputFiles(path.join(FIXTURES, "mpesa-business.csv"));
      await page.getByText("Read as: M-PESA business statement").waitFor({ timeout: 30_000 });
      // The business profile with its till comes with the account step.
      await page.getByRole("combobox", { name: "Account" }).filter({ hasText: /^M-PESA$/ }).waitFor({ timeout: 10_000 });
      assert.equal(await page.getByLabel("Opening balance").inputValue(), "", "a zero waits as the placeholder");
      assert.equal(await page.getByLabel("Opening balance").getAttribute("placeholder"), "0.00");
      assert.equal(await page.getByLabel("Closing balance").inputValue(), "538.00");
      if (round === 1) await shot(page, "till-account");
      await saveAndWait(page);
      if (round === 1) {
        await page.getByText("4 transactions imported").waitFor();
        await page.getByTestId("skipped-reasons").getByText("Skipped failed transaction SCM5EE5EE5.").waitFor();
        // The review is open now: the result leads there.
        await page.getByRole("link", { name: "To review" }).waitFor();
        await shot(page, "till-result");
      } else {
        await page.getByText("Nothing new: every transaction in this file was imported before.").waitFor();
      }
    }
    const lines = await call("listStatementLines", [null]);
    assert.equal(lines.length, 4);
    assert.ok(lines.every((line) => line.moneyAccountId === mpesa.id));
    assert.equal((await call("listAccounts")).length, accounts.length);

    await page.getByRole("button", { name: "Import another file" }).click();
    await page.getByLabel("Statement file").setInputFiles(path.join(FIXTURES, "two-accounts.ofx"));
    await page.getByText("This file holds 2 accounts").waitFor({ timeout: 30_000 });
    await shot(page, "ofx-accounts");
    await page.getByRole("button", { name: /^Card ••1111 · 3 transactions/ }).click();
    await page.getByText("Read as: Bank statement").waitFor();
    await saveAndWait(page);
    await page.getByText("3 transactions imported").waitFor();

    await page.getByRole("button", { name: "Import another file" }).click();
    await page.getByLabel("Statement file").setInputFiles(path.join(FIXTURES, "either-order.csv"));
    await page.getByTestId("date-question").waitFor({ timeout: 30_000 });
    await page.getByRole("combobox", { name: "Dates are written" }).click();
    await page.getByRole("option", { name: "Month first (01/31/2026)" }).click();
    await shot(page, "date-question");
    await page.getByRole("button", { name: "Read the file" }).click();
    await page.getByText("Read as: Bank statement").waitFor({ timeout: 20_000 });
    await saveAndWait(page);
    const dates = (await call("listStatementLines", [null])).map((line) => line.date);
    for (const date of ["2026-01-02", "2026-03-02", "2026-04-05"]) assert.ok(dates.includes(date), date);
    assert.deepEqual(page.problems, []);
  });

  test("a file is read by what it holds, a card's signs are asked about, and the card shows the file's period and balances as money", async () => {
    const { page, call } = await pageOnImport();
    await page.getByLabel("Statement file").setInputFiles(path.join(FIXTURES, "cdata.ofx"));
    await page.getByText("Read as: Bank statement").waitFor({ timeout: 30_000 });
    await page.getByText("cdata.ofx · 1 May 2026 – 31 May 2026").waitFor();
    assert.equal(await page.getByLabel("Closing balance").inputValue(), "4,650.00");
    await shot(page, "period-and-balance");
    await saveAndWait(page);
    const ofxLines = await call("listStatementLines", [null]);
    assert.ok(ofxLines.some((line) => line.description === "JAVA HOUSE Card payment Westlands & Co"));

    await page.getByRole("button", { name: "Import another file" }).click();
    await page.getByLabel("Statement file").setInputFiles(path.join(FIXTURES, "html-table.xls"));
    // The HTML table saved as ".xls" is read as its rows, here by a Kenyan bank's layout.
    await page.getByText("Read as: Equity Bank statement").waitFor({ timeout: 30_000 });
    assert.equal(await page.getByLabel("Opening balance").inputValue(), "15,000.00");
    await shot(page, "html-as-xls");
    await saveAndWait(page);
    await page.getByText("2 transactions imported").waitFor();

    await page.getByRole("button", { name: "Import another file" }).click();
    await page.getByLabel("Statement file").setInputFiles(path.join(FIXTURES, "card-no-balance.csv"));
    await page.getByTestId("sign-question").waitFor({ timeout: 30_000 });
    await page.getByRole("combobox", { name: "A plus amount is" }).click();
    await page.getByRole("option", { name: "Money out (a card's statement: spending plus, payments minus)" }).click();
    await shot(page, "sign-question");
    await page.getByRole("button", { name: "Read the file" }).click();
    await page.getByText("Read as: Bank statement").waitFor({ timeout: 20_000 });
    await saveAndWait(page);
    const card = (await call("listStatementLines", [null])).filter((line) => line.sourceFileName === "card-no-balance.csv" || ["Java Cafe", "Shell fuel", "Payment - thank you"].includes(line.description));
    assert.deepEqual(card.map((line) => [line.description, line.amount]).sort(), [["Java Cafe", -5000], ["Payment - thank you", 15000], ["Shell fuel", -3000]]);
    assert.deepEqual(page.problems, []);
  });

  test("a statement with a credits-only marker column and balance rows is read right", async () => {
    const { page, call } = await pageOnImport();
    await page.getByLabel("Statement file").setInputFiles(markedFile);
    await page.getByText("Read as: Bank statement").waitFor({ timeout: 30_000 });
    assert.equal(await page.getByLabel("Opening balance").inputValue(), "10,000.00");
    assert.equal(await page.getByLabel("Closing balance").inputValue(), "9,500.00");
    await shot(page, "marked-account");
    await saveAndWait(page);
    await page.getByText("2 transactions imported").waitFor();
    await shot(page, "marked-result");
    const lines = await call("listStatementLines", ["new"]);
    assert.deepEqual(
      lines.map((line) => [line.date, line.description, line.amount]),
      [
        ["2026-05-01", "Fuel Westlands", -100_000],
        ["2026-05-02", "Sale to Wanjiru", 50_000],
      ],
    );
    assert.deepEqual(page.problems, []);
  });

  test("every other kind of file reads through the screen: OFX, XLSX, XLS, a bank's CSV and a text statement", async () => {
    const { page, call } = await pageOnImport();
    const files = ["statement.ofx", "statement-deflated.xlsx", "statement.xls", "equity.csv", "airtel-money.txt"];
    for (const [index, file] of files.entries()) {
      if (index > 0) await page.getByRole("button", { name: "Import another file" }).click();
      await page.getByLabel("Statement file").setInputFiles(path.join(FIXTURES, file));
      await page.getByText(/^Read as: /).waitFor({ timeout: 30_000 });
      await saveAndWait(page);
      await page.getByText(/transactions? imported|Nothing new/).first().waitFor({ timeout: 20_000 });
      await shot(page, `kind-${file.replace(/\W+/g, "-")}`);
    }
    const statements = await call("listStatements", [null]);
    assert.equal(new Set(statements.map((statement) => statement.sourceFileName)).size, files.length);
    assert.deepEqual(page.problems, []);
  });

  test("a CSV of the largest size is read in the readers' worker: the screen says it is reading and the page answers meanwhile", async () => {
    const { page } = await pageOnImport();
    const lines = ["Col A,Col B,Col C\n"];
    let size = lines[0].length;
    for (let n = 0; ; n += 1) {
      const line = `2025-${String(1 + (n % 12)).padStart(2, "0")}-${String(1 + (n % 28)).padStart(2, "0")},Till takings ${n % 1000},${n % 3 === 0 ? "-" : ""}${100 + (n % 9000)}.00\n`;
      if (size + line.length > 20_971_520) break;
      lines.push(line);
      size += line.length;
    }
    await page.getByLabel("Statement file").setInputFiles({ name: "large.csv", mimeType: "text/csv", buffer: Buffer.from(lines.join("")) });
    await page.getByText("Reading the file…").waitFor();
    assert.equal(await page.evaluate(() => globalThis.document.body.innerText.includes("Reading the file…")), true, "the page answers while the file is read");
    await shot(page, "reading");
    await page.getByText("Which column is which?").waitFor({ timeout: 120_000 });
    assert.deepEqual(page.problems, []);
  });
});
