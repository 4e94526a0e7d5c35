// A statement's first and last lines and its dates read by the file's own evidence,
// in Chromium through the real engine: a KCB statement newest first whose oldest
// line is a Turnover Tax payment saves all three lines, the payment among them; a
// statement whose bare Date is the same day on every line saves each line on the
// day of its moving value date; a row naming the balance brought forward whose
// figure stands where an amount does, with no running balance, is asked about and
// saved as the user says. Each to the cent.
// Screenshots go to build/web-screenshots/ends-and-dates-*.png.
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
const shot = screenshots("ends-and-dates");
const csv = (name, lines) => ({ name, mimeType: "text/csv", buffer: Buffer.from([...lines, ""].join("\n")) });

const KCB_NEWEST_FIRST = csv("kcb-newest-first.csv", [
  "TXN DATE,DESCRIPTION,VALUE DATE,MONEY OUT,MONEY IN,LEDGER BALANCE",
  "24/02/2025,KPLC token,24/02/2025,1250.50,,47249.50",
  "11/02/2025,Salary Acme Ltd,11/02/2025,,45000.00,48500.00",
  "03/02/2025,TURNOVER TAX PAYMENT PRN 2025,03/02/2025,1500.00,,3500.00",
]);
const CONSTANT_DATE = csv("drawn-up-31-march.csv", [
  "Date,Value Date,Description,Amount,Balance",
  "31/03/2025,03/03/2025,Sale to Wanjiru,5000.00,15000.00",
  "31/03/2025,08/03/2025,KPLC prepaid,-1250.50,13749.50",
  "31/03/2025,14/03/2025,Rent Ngara,-8000.00,5749.50",
  "31/03/2025,21/03/2025,Till 509876 sales,2300.25,8049.75",
]);
const BROUGHT_FORWARD = csv("brought-forward.csv", [
  "Date,Narrative,Amount",
  "30/04/2025,Balance brought forward,10000.00",
  "01/05/2025,Rent Ngara,-1000.00",
  "02/05/2025,Fuel Kilimani,-200.50",
  "03/05/2025,Sale to Achieng,500.25",
]);

test("a Turnover Tax payment oldest in a newest-first KCB statement is saved, and a constant Date dates no line", { skip: served ? false : "the engine does not serve importStatement yet" }, async () => {
  const { page, call } = await pageOnSetUpBook(harness, "/money/import", { startDate: "2025-01-01" });
  await page.setViewportSize({ width: 1280, height: 1000 });
  await page.getByRole("heading", { level: 1, name: "Import a statement" }).waitFor({ timeout: 20_000 });

  await page.getByLabel("Statement file").setInputFiles(KCB_NEWEST_FIRST);
  await page.getByText(/^Read as: KCB/).waitFor({ timeout: 20_000 });
  await page.getByText("kcb-newest-first.csv · 3 Feb 2025 – 24 Feb 2025").waitFor();
  assert.equal(await summaryFigure(page, "Money in"), "KSh 45,000");
  assert.equal(await summaryFigure(page, "Money out"), "KSh 2,750.50");
  // The newest line's balance closes the statement.
  assert.equal(await page.getByLabel("Closing balance").inputValue(), "47,249.50");
  await shot(page, "kcb-read");
  await page.getByRole("button", { name: "Save" }).click();
  await page.getByTestId("import-result").waitFor({ timeout: 20_000 });
  await page.getByText("3 transactions imported").waitFor();
  await shot(page, "kcb-saved");
  const kcb = [
    ["2025-02-03", "TURNOVER TAX PAYMENT PRN 2025", -150_000],
    ["2025-02-11", "Salary Acme Ltd", 4_500_000],
    ["2025-02-24", "KPLC token", -125_050],
  ];
  assert.deepEqual(await savedStatementLines(call, kcb), kcb);

  await page.getByRole("button", { name: "Import another file" }).click();
  await page.getByLabel("Statement file").setInputFiles(CONSTANT_DATE);
  await page.getByText("drawn-up-31-march.csv · 3 Mar 2025 – 21 Mar 2025").waitFor({ timeout: 20_000 });
  assert.equal(await summaryFigure(page, "Money in"), "KSh 7,300.25");
  assert.equal(await summaryFigure(page, "Money out"), "KSh 9,250.50");
  await shot(page, "constant-date-read");
  await page.getByRole("button", { name: "Save" }).click();
  await page.getByTestId("import-result").waitFor({ timeout: 20_000 });
  await page.getByText("4 transactions imported").waitFor();
  await shot(page, "constant-date-saved");
  const dated = [
    ["2025-03-03", "Sale to Wanjiru", 500_000],
    ["2025-03-08", "KPLC prepaid", -125_050],
    ["2025-03-14", "Rent Ngara", -800_000],
    ["2025-03-21", "Till 509876 sales", 230_025],
  ];
  assert.deepEqual(await savedStatementLines(call, dated), dated);
  assert.deepEqual(page.problems, []);
});

test("a row naming the balance brought forward that nothing else holds to is asked about, and saved as money that moved", { skip: served ? false : "the engine does not serve importStatement yet" }, async () => {
  const { page, call } = await pageOnSetUpBook(harness, "/money/import", { startDate: "2025-01-01" });
  await page.setViewportSize({ width: 1280, height: 1000 });
  await page.getByRole("heading", { level: 1, name: "Import a statement" }).waitFor({ timeout: 20_000 });
  await page.getByLabel("Statement file").setInputFiles(BROUGHT_FORWARD);
  await page.getByTestId("balance-rows-question").waitFor({ timeout: 20_000 });
  assert.equal(await page.getByTestId("balance-rows").innerText(), "Row 2: 30/04/2025 · Balance brought forward · 10000.00");
  assert.equal((await page.getByRole("combobox", { name: "These rows are" }).innerText()).trim(), "The balance: leave them out");
  await shot(page, "balance-row-asked");
  await page.getByRole("combobox", { name: "These rows are" }).click();
  await page.getByRole("option", { name: "Money that moved: keep them as transactions" }).click();
  await page.getByRole("button", { name: "Read the file" }).click();
  await page.getByText("brought-forward.csv · 30 Apr 2025 – 3 May 2025").waitFor({ timeout: 20_000 });
  assert.equal(await summaryFigure(page, "Money in"), "KSh 10,500.25");
  assert.equal(await summaryFigure(page, "Money out"), "KSh 1,200.50");
  await page.getByRole("button", { name: "Save" }).click();
  await page.getByTestId("import-result").waitFor({ timeout: 20_000 });
  await page.getByText("4 transactions imported").waitFor();
  await shot(page, "balance-row-saved");
  const moved = [
    ["2025-04-30", "Balance brought forward", 1_000_000],
    ["2025-05-01", "Rent Ngara", -100_000],
    ["2025-05-02", "Fuel Kilimani", -20_050],
    ["2025-05-03", "Sale to Achieng", 50_025],
  ];
  assert.deepEqual(await savedStatementLines(call, moved), moved);
  assert.deepEqual(page.problems, []);
});
