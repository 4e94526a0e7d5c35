// A statement's rows read by the file's own evidence, in Chromium through the real
// engine: a KCB statement whose Turnover Tax payment and a line narrated "Total"
// stand amid its lines saves every line, and a statement headed TRANSACTION_DATE
// and VALUE_DATE saves each line on its transaction's day, each to the cent.
// Screenshots go to build/web-screenshots/own-evidence-*.png.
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
const shot = screenshots("own-evidence");
const csv = (name, lines) => ({ name, mimeType: "text/csv", buffer: Buffer.from([...lines, ""].join("\n")) });

const KCB_TAX = csv("kcb-february.csv", [
  "TXN DATE,DESCRIPTION,VALUE DATE,MONEY OUT,MONEY IN,LEDGER BALANCE",
  "18/02/2025,Sale to Mwangi Stores,18/02/2025,,50000.00,50000.00",
  "20/02/2025,TURNOVER TAX PAYMENT PRN 2025,20/02/2025,1500.00,,48500.00",
  "21/02/2025,Total,22/02/2025,250.35,,48249.65",
  "24/02/2025,Rent for February,24/02/2025,12000.00,,36249.65",
]);
const VALUE_DATED = csv("transaction-value.csv", [
  "TRANSACTION_DATE,VALUE_DATE,DESCRIPTION,DEBIT,CREDIT,BALANCE",
  "17/03/2025,17/03/2025,Supplier Bidco,1000.00,,9000.00",
  "17/03/2025,19/03/2025,Cheque deposit Otieno,,2500.40,11500.40",
  "18/03/2025,20/03/2025,Cheque deposit Achieng,,700.35,12200.75",
  "18/03/2025,21/03/2025,Fuel Kilimani,200.15,,12000.60",
]);

test("a Turnover Tax line and a line narrated Total are saved, and value dates never date a line", { skip: served ? false : "the engine does not serve importStatement yet" }, async () => {
  const { page, call } = await pageOnSetUpBook(harness, "/money/import", { startDate: "2025-01-01" });
  await page.setViewportSize({ width: 1280, height: 1000 });
  await page.getByRole("heading", { level: 1, name: "Import a statement" }).waitFor({ timeout: 20_000 });

  await page.getByLabel("Statement file").setInputFiles(KCB_TAX);
  await page.getByText(/^Read as: KCB/).waitFor({ timeout: 20_000 });
  await page.getByText("kcb-february.csv · 18 Feb 2025 – 24 Feb 2025").waitFor();
  assert.equal(await summaryFigure(page, "Money in"), "KSh 50,000");
  assert.equal(await summaryFigure(page, "Money out"), "KSh 13,750.35");
  await shot(page, "turnover-tax");
  await page.getByRole("button", { name: "Save" }).click();
  await page.getByTestId("import-result").waitFor({ timeout: 20_000 });
  await page.getByText("4 transactions imported").waitFor();
  const taxed = [
    ["2025-02-18", "Sale to Mwangi Stores", 5_000_000],
    ["2025-02-20", "TURNOVER TAX PAYMENT PRN 2025", -150_000],
    ["2025-02-21", "Total", -25_035],
    ["2025-02-24", "Rent for February", -1_200_000],
  ];
  assert.deepEqual(await savedStatementLines(call, taxed), taxed);

  await page.getByRole("button", { name: "Import another file" }).click();
  await page.getByLabel("Statement file").setInputFiles(VALUE_DATED);
  await page.getByText("transaction-value.csv · 17 Mar 2025 – 18 Mar 2025").waitFor({ timeout: 20_000 });
  assert.equal(await summaryFigure(page, "Money in"), "KSh 3,200.75");
  assert.equal(await summaryFigure(page, "Money out"), "KSh 1,200.15");
  await shot(page, "transaction-date");
  await page.getByRole("button", { name: "Save" }).click();
  await page.getByTestId("import-result").waitFor({ timeout: 20_000 });
  await page.getByText("4 transactions imported").waitFor();
  await shot(page, "transaction-date-saved");
  const dated = [
    ["2025-03-17", "Cheque deposit Otieno", 250_040],
    ["2025-03-17", "Supplier Bidco", -100_000],
    ["2025-03-18", "Cheque deposit Achieng", 70_035],
    ["2025-03-18", "Fuel Kilimani", -20_015],
  ];
  assert.deepEqual(await savedStatementLines(call, dated), dated);
  assert.deepEqual(page.problems, []);
});
