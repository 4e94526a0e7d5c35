// A file's lines dated and signed as the file does, in Chromium through the real
// engine: an Equity-headed statement with the day it was drawn up in a column of its
// own is dated by its lines' own dates, a one-line statement whose two date columns
// nothing tells apart asks which is the transaction's, a Txn Date, Narration and Dr/Cr
// file gets its columns guessed, and a Dr/Cr cash book is offered the way its running
// balance goes on the statement import and read so on the cash book's. A card's
// statement under "Money Out", a Kenyan layout whose cheques clear two days later and
// a cash book with a Dr/Cr column are saved, each to the cent.
// Screenshots go to build/web-screenshots/dates-and-signs-*.png.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { fileURLToPath } from "node:url";
import { harnessForFile, pageOnSetUpBook, savedStatementLines, screenshots, summaryFigure } from "./helpers.mjs";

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

const picked = async (page, name) => (await page.getByRole("combobox", { name }).innerText()).trim();

test("the statement import dates lines by their own dates and signs a cash book by its balance", { skip: served ? false : "the engine does not serve importStatement yet" }, async () => {
  const { page } = await onPage("/money/import", "Import a statement");

  await page.getByLabel("Statement file").setInputFiles(DRAWN_UP);
  await page.getByText("Read as: Equity Bank statement").waitFor({ timeout: 20_000 });
  await page.getByText("equity-march.csv · 2 Mar 2025 – 16 Mar 2025").waitFor();
  assert.equal(await summaryFigure(page, "Money in"), "KSh 500");
  assert.equal(await summaryFigure(page, "Money out"), "KSh 1,200");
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
  const guessed = [
    ["Column 1: Txn Date", "Date"],
    ["Column 2: Narration", "Description"],
    ["Column 3: Amount", "Amount (+ in, − out)"],
    ["Column 4: Dr/Cr", "Debit/credit (Dr/Cr)"],
  ];
  for (const [column, role] of guessed) assert.equal(await picked(page, column), role, column);
  await page.getByRole("button", { name: "Read the file" }).click();
  await page.getByText("bidco.csv · 4 May 2026 – 4 May 2026").waitFor({ timeout: 20_000 });
  assert.equal(await summaryFigure(page, "Money out"), "KSh 2,000");

  // A statement's Dr is money out; this file's balance runs a cash book's way, so the
  // sides are asked, the balance's offered first.
  await page.getByRole("button", { name: "Choose another file" }).click();
  await page.getByLabel("Statement file").setInputFiles(CASH_BOOK);
  await page.getByTestId("sign-question").waitFor({ timeout: 20_000 });
  assert.equal(await picked(page, "Column 3: Dr"), "Money in");
  assert.equal(await picked(page, "Column 4: Cr"), "Money out");
  await shot(page, "cash-book-sides");
  await page.getByRole("button", { name: "Read the file" }).click();
  await page.getByText("cash-book.csv · 2 Mar 2025 – 3 Mar 2025").waitFor({ timeout: 20_000 });
  assert.equal(await summaryFigure(page, "Money in"), "KSh 500");
  assert.equal(await summaryFigure(page, "Money out"), "KSh 200");
  await shot(page, "cash-book-statement");
});

test("the cash book import reads Dr as money in where the balance shows it, and asks where none does", async () => {
  const { page } = await onPage("/money/spreadsheet", "Bring your spreadsheet");
  await page.getByLabel("Spreadsheet file").setInputFiles(CASH_BOOK);
  await page.getByText("Which column is which?").waitFor({ timeout: 30_000 });
  assert.equal(await picked(page, "Column 3: Dr"), "Money in");
  assert.equal(await picked(page, "Column 4: Cr"), "Money out");
  await shot(page, "cash-book-columns");
  await page.getByRole("button", { name: "Continue" }).click();
  await page.getByText("2 transactions ready").waitFor({ timeout: 20_000 });
  assert.equal(await summaryFigure(page, "Money in"), "KSh 500");
  assert.equal(await summaryFigure(page, "Money out"), "KSh 200");
  await shot(page, "cash-book-check");

  // Without a balance nothing shows whose Dr it is: read as a cash book's, and asked.
  await page.goto("/money/spreadsheet");
  await page.getByLabel("Spreadsheet file").setInputFiles(csv("no-balance.csv", ["Date,Particulars,Dr,Cr", "02/03/2025,Sales,500.00,", "03/03/2025,Rent,,200.00"]));
  await page.getByTestId("sides-question").waitFor({ timeout: 30_000 });
  assert.equal(await picked(page, "Column 3: Dr"), "Money in");
  assert.equal(await picked(page, "Column 4: Cr"), "Money out");
  await shot(page, "cash-book-sides-question");
});

const CARD = csv("card-march.csv", [
  "Date,Details,Money Out,Money In,Outstanding Balance",
  "03/03/2025,Naivas Westlands,4500.00,,14500.00",
  "05/03/2025,Shell Waiyaki Way,3000.50,,17500.50",
  "12/03/2025,Payment - thank you,,10000.00,7500.50",
  "20/03/2025,Java House,1200.25,,8700.75",
]);
const KCB_CLEARING = csv("kcb-january.csv", [
  "TXN DATE,DESCRIPTION,VALUE DATE,MONEY OUT,MONEY IN,LEDGER BALANCE",
  "17/01/2025,Rent for January,17/01/2025,1000.00,,9000.00",
  "17/01/2025,Cheque deposit Otieno,19/01/2025,,2500.40,11500.40",
  "18/01/2025,Cheque deposit Achieng,20/01/2025,,700.35,12200.75",
  "18/01/2025,Fuel Westlands,18/01/2025,200.15,,12000.60",
]);
const MARKED_BOOK = csv("marked-book.csv", [
  "Date,Particulars,Category,Amount,Dr/Cr,Balance",
  "01/03/2025,Bal b/f,,,,1000.00",
  "02/03/2025,Sales,Sales,500.00,Dr,1500.00",
  "03/03/2025,Rent,Rent,200.00,Cr,1300.00",
  "04/03/2025,Sales,Sales,350.00,Dr,1650.00",
  "05/03/2025,Airtime,Rent,120.50,Cr,1529.50",
]);

// Other headers than the book's first sheet, so no remembered mapping reads it.
const BANK_WAY_BOOK = csv("bank-way-book.csv", [
  "Date,Details,Category,Amount,Dr/Cr,Balance",
  "01/03/2025,Bal b/f,,,,1000.00",
  "02/03/2025,Sales,Sales,500.00,Cr,1500.00",
  "03/03/2025,Rent,Rent,200.00,Dr,1300.00",
  "04/03/2025,Sales,Sales,350.00,Cr,1650.00",
  "05/03/2025,Airtime,Rent,120.50,Dr,1529.50",
]);

// A cash book of a Dr/Cr column through its columns (waiting for `columns`, the
// column read as `marker`) and categories to the check, its money to the cent.
async function toTheCheck(page, file, columns, marker, name) {
  await page.goto("/money/spreadsheet");
  await page.getByRole("heading", { level: 1, name: "Bring your spreadsheet" }).waitFor({ timeout: 20_000 });
  await page.getByLabel("Spreadsheet file").setInputFiles(file);
  await page.getByText(columns).waitFor({ timeout: 30_000 });
  assert.equal(await picked(page, "Column 4: Amount"), "Amount");
  assert.equal(await picked(page, "Column 5: Dr/Cr"), marker);
  await shot(page, `${name}-columns`);
  await page.getByRole("button", { name: "Continue" }).click();
  await page.getByText("Match your categories").waitFor({ timeout: 20_000 });
  await page.getByRole("button", { name: "Continue" }).click();
  await page.getByText("4 transactions ready").waitFor({ timeout: 20_000 });
  assert.equal(await summaryFigure(page, "Money in"), "KSh 850");
  assert.equal(await summaryFigure(page, "Money out"), "KSh 320.50");
  await shot(page, `${name}-check`);
}

test("a card's statement, a Kenyan layout with value dates and a cash book's Dr/Cr column are saved to the cent", { skip: served ? false : "the engine does not serve importStatement yet" }, async () => {
  const { page, call } = await onPage("/money/import", "Import a statement");
  await page.getByLabel("Statement file").setInputFiles(CARD);
  await page.getByText("card-march.csv · 3 Mar 2025 – 20 Mar 2025").waitFor({ timeout: 20_000 });
  assert.equal(await summaryFigure(page, "Money in"), "KSh 10,000");
  assert.equal(await summaryFigure(page, "Money out"), "KSh 8,700.75");
  await page.getByTestId("balance-owed").waitFor();
  await shot(page, "card-owed");
  await page.getByRole("button", { name: "Save" }).click();
  await page.getByTestId("import-result").waitFor({ timeout: 20_000 });
  await page.getByText("4 transactions imported").waitFor();
  await shot(page, "card-saved");
  const card = [
    ["2025-03-03", "Naivas Westlands", -450_000],
    ["2025-03-05", "Shell Waiyaki Way", -300_050],
    ["2025-03-12", "Payment - thank you", 1_000_000],
    ["2025-03-20", "Java House", -120_025],
  ];
  assert.deepEqual(await savedStatementLines(call, card), card);

  await page.getByRole("button", { name: "Import another file" }).click();
  await page.getByLabel("Statement file").setInputFiles(KCB_CLEARING);
  await page.getByText(/^Read as: KCB/).waitFor({ timeout: 20_000 });
  await page.getByText("kcb-january.csv · 17 Jan 2025 – 18 Jan 2025").waitFor();
  await shot(page, "value-dates");
  await page.getByRole("button", { name: "Save" }).click();
  await page.getByTestId("import-result").waitFor({ timeout: 20_000 });
  const cleared = [
    ["2025-01-17", "Cheque deposit Otieno", 250_040],
    ["2025-01-17", "Rent for January", -100_000],
    ["2025-01-18", "Cheque deposit Achieng", 70_035],
    ["2025-01-18", "Fuel Westlands", -20_015],
  ];
  assert.deepEqual(await savedStatementLines(call, cleared), cleared);

  await toTheCheck(page, MARKED_BOOK, "Which column is which?", "Dr/Cr (Dr in)", "marked-book");
  await page.getByRole("button", { name: "Import 4 transactions" }).click();
  await page.getByText("Your spreadsheet is in").waitFor({ timeout: 30_000 });
  await shot(page, "marked-book-done");
  const book = [
    ["2025-03-02", "Sales", 50_000],
    ["2025-03-03", "Rent", -20_000],
    ["2025-03-04", "Sales", 35_000],
    ["2025-03-05", "Airtime", -12_050],
  ];
  assert.deepEqual(await savedStatementLines(call, book), book);

  // A sheet whose balance shows its Dr/Cr is a bank's is offered so, and asked.
  await toTheCheck(page, BANK_WAY_BOOK, /^In a cash book Dr \(debit\) is money in/, "Dr/Cr (Dr out)", "bank-way-book");
  assert.deepEqual(page.problems, []);
});
