// The reports screen on a Kenyan book with two branches, in Chromium through the real
// engine: every tab with its figures or chart and a split by branch, an account's
// transactions, the PDF, Excel and CSV files as the desktop's file dialog writes them
// (each PDF read back with pdftotext, the workbook tested with unzip) and printing.
// Screenshots go to build/web-screenshots/reports-*.png.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, test } from "node:test";
import { harnessForFile, pageOnSetUpBook, screenshots, waitUntil } from "./helpers.mjs";

const shot = screenshots("reports");
const harness = await harnessForFile({ webService: true, clock: "2026-03-20T07:00:00Z" });
const files = mkdtempSync(path.join(tmpdir(), "reports-files-"));
after(() => rmSync(files, { recursive: true, force: true }));

async function choose(page, select, option) {
  await page.getByRole("combobox", { name: select }).click();
  await page.getByRole("option", { name: option, exact: true }).click();
  await page.getByRole("listbox").waitFor({ state: "hidden" });
}

/** Exports through the menu next to `scope` and answers the bytes the file dialog received. */
async function exportAs(page, scope, format, name) {
  harness.host.files.nextChoice = { name };
  await scope.getByRole("button", { name: "Export" }).click();
  await page.getByRole("menuitem", { name: format, exact: true }).click();
  await waitUntil(() => harness.host.files.written.has(name), 20_000);
  return harness.host.files.written.get(name);
}

function pdfText(bytes, name) {
  const file = path.join(files, name);
  writeFileSync(file, bytes);
  return execFileSync("pdftotext", ["-layout", file, "-"], { encoding: "utf8" });
}

function workbookTests(bytes, name) {
  const file = path.join(files, name);
  writeFileSync(file, bytes);
  return execFileSync("unzip", ["-t", file], { encoding: "utf8" });
}

async function openTab(page, name) {
  await page.getByRole("tab", { name }).click();
  await page.getByRole("tabpanel", { name }).waitFor();
}

async function setUpBook(call) {
  await call("setModuleEnabled", ["dimensions", true]);
  const nairobi = (await call("saveDimension", [{ kind: "branch", code: "NAI", name: "Nairobi" }])).id;
  const mombasa = (await call("saveDimension", [{ kind: "branch", code: "MSA", name: "Mombasa" }])).id;
  // An archived branch with nothing in it gets no column; one with figures keeps its column.
  const archived = async (code, name) => {
    const { id } = await call("saveDimension", [{ kind: "branch", code, name }]);
    await call("saveDimension", [{ id, kind: "branch", code, name, archived: true }]);
    return id;
  };
  await archived("KSM", "Kisumu");
  const eldoret = await archived("ELD", "Eldoret");
  const accounts = await call("listAccounts");
  const id = (code) => accounts.find((account) => account.code === code).id;
  const post = (date, memo, debit, credit, amount, branch) =>
    call("postEntry", [
      { date, memo, source: "manual", lines: [{ accountId: id(debit), amount }, { accountId: id(credit), amount: -amount }] },
      ...(branch ? [{ branch }] : []),
    ]);
  await post("2026-01-20", "January takings", "1000", "4000", 600_000, nairobi);
  await post("2026-02-12", "February takings", "1000", "4000", 800_000, nairobi);
  await post("2026-02-15", "February rent", "6000", "1020", 300_000, mombasa);
  await post("2026-03-01", "Owner's money in", "1020", "3000", 5_000_000);
  await post("2026-03-02", "Sales at the Nairobi shop", "1000", "4000", 1_250_050, nairobi);
  await post("2026-03-05", "M-PESA sales in Mombasa", "1010", "4000", 400_000, mombasa);
  await post("2026-03-06", "Shop rent for March", "6000", "1020", 500_000, mombasa);
  await post("2026-03-07", "Old Eldoret stall takings", "1000", "4000", 10_000, eldoret);
  await post("2026-03-08", "KPLC tokens", "6200", "1000", 120_000, nairobi);
  await call("createInvoice", [
    { customerName: "Amina Traders", issueDate: "2026-02-10", dueDate: "2026-02-20", lines: [{ description: "Sugar 2kg", quantity: 10, unitPrice: 25_000, taxRateBps: 1_600 }], dims: { branch: nairobi } },
  ]);
  await call("createInvoice", [
    { customerName: "Baraka Hardware", issueDate: "2026-03-10", dueDate: "2026-04-09", lines: [{ description: "Cement", quantity: 2, unitPrice: 50_000, taxRateBps: 1_600 }] },
  ]);
  const unga = await call("upsertContact", [{ kind: "supplier", name: "Unga Millers" }]);
  const bill = await call("createBill", [
    {
      contactId: unga.id,
      issueDate: "2026-03-02",
      dueDate: "2026-03-05",
      lines: [{ accountId: id("5000"), description: "Maize flour", quantity: 20, unitPrice: 15_000, taxClass: "standard", taxRateBps: 1_600 }],
    },
  ]);
  await call("issueBill", [bill.id]);
}

test("reports: every tab, split by branch, drill-down, exports and printing", async () => {
  const { page, call } = await pageOnSetUpBook(harness, "/reports");
  await page.setViewportSize({ width: 1280, height: 1000 });
  await page.getByRole("heading", { level: 1, name: "Reports" }).waitFor({ timeout: 20_000 });
  await page.getByText("Nothing to show yet").waitFor();
  assert.equal(await page.getByRole("link", { name: "Go to Home" }).getAttribute("href"), "/");
  await setUpBook(call);
  await page.reload();

  // Did I make money? This month so far against the same days of February.
  const figures = page.locator("[data-slot=stat-card]");
  await figures.filter({ hasText: "Earned" }).getByText("KSh 17,600.50").waitFor({ timeout: 20_000 });
  // The comparison with February is a read of its own, which may land after this month's figures.
  for (const card of ["Earned", "Spent"]) await figures.filter({ hasText: card }).locator("[data-slot=stat-trend]").waitFor();
  assert.match(await figures.filter({ hasText: "Earned" }).innerText(), /68%\s*\(up\)\s*vs last month/);
  assert.match(await figures.filter({ hasText: "Spent" }).innerText(), /KSh 9,200[\s\S]*207%[\s\S]*vs last month/);
  assert.equal(await figures.filter({ hasText: "Spent" }).locator("[data-slot=stat-trend]").getAttribute("data-good"), "false");
  assert.match(await figures.filter({ hasText: "Profit" }).innerText(), /KSh 8,400\.50/);
  const earned = page.locator("[data-slot=report-section]").filter({ hasText: "Money you earned" });
  assert.match(await earned.innerText(), /Sales\s+KSh 17,600\.50\s+Total earned\s+KSh 17,600\.50/);
  const spent = page.locator("[data-slot=report-section]").filter({ hasText: "Money you spent on the business" });
  // Largest first, under the owner's names of the accounts.
  assert.match(await spent.innerText(), /Rent\s+KSh 5,000[\s\S]*Stock bought to sell\s+KSh 3,000[\s\S]*Electricity \(KPLC\)\s+KSh 1,200/);
  await shot(page, "profit");

  const profitPdf = pdfText(await exportAs(page, page.locator("main"), "PDF", "profit.pdf"), "profit.pdf");
  assert.match(profitPdf, /Money you earned/);
  assert.match(profitPdf, /Total spent\s+KSh\s?9,200\.00/);
  assert.match(profitPdf, /Profit\s+KSh\s?8,400\.50/);
  assert.match(workbookTests(await exportAs(page, page.locator("main"), "Excel", "profit.xlsx"), "profit.xlsx"), /No errors detected/);
  const profitCsv = (await exportAs(page, page.locator("main"), "CSV", "profit.csv")).toString("utf8");
  assert.match(profitCsv, /Item,Amount/);
  assert.match(profitCsv, /Total earned,17600\.5/);

  // Printing: the page's title names the report and only the print-out reaches the paper.
  await page.evaluate(() => {
    const page = globalThis;
    page.printed = [];
    page.print = () => page.printed.push({ title: page.document.title, text: page.document.getElementById("print-only-root").innerText });
  });
  await page.getByRole("button", { name: "Export" }).click();
  await page.getByRole("menuitem", { name: "Print" }).click();
  const [printed] = await page.evaluate(() => globalThis.printed);
  assert.equal(printed.title, "Mama Mboga Stores profit and loss 2026-03-01 to 2026-03-20");
  assert.match(printed.text, /Profit and loss\s*Mama Mboga Stores\s*This month \(1 Mar 2026 – 20 Mar 2026\)/);
  assert.match(printed.text, /Made with Tavoro · /);
  await page.emulateMedia({ media: "print" });
  await shot(page, "profit-print");
  await page.emulateMedia({ media: "screen" });

  // One column per branch; Kisumu is archived and empty, Eldoret archived with takings, and
  // untagged documents went to the default branch, so no money is unassigned.
  await choose(page, "Columns", "By branch");
  const split = page.locator("main [data-slot=dimension-split-table]");
  await split.getByRole("columnheader", { name: "Nairobi" }).waitFor();
  const heads = await split.getByRole("columnheader").allInnerTexts();
  assert.deepEqual(heads, ["Item", "Eldoret", "Mombasa", "Nairobi", "Total"]);
  assert.match(await split.getByRole("row").filter({ hasText: "Total spent" }).innerText(), /Total spent\s+KSh 0\s+KSh 5,000\s+KSh 4,200\s+KSh 9,200/);
  assert.match(await split.locator("tfoot").innerText(), /Profit\s+KSh 100\s+−KSh 1,000\s+KSh 9,300\.50\s+KSh 8,400\.50/);
  await shot(page, "profit-by-branch");
  const splitCsv = (await exportAs(page, page.locator("main"), "CSV", "profit-by-branch.csv")).toString("utf8");
  assert.match(splitCsv, /Item,Eldoret,Mombasa,Nairobi,Total/);
  await choose(page, "Columns", "No columns");

  // An account's transactions, and their file.
  await spent.getByRole("button", { name: /Rent/ }).click();
  const dialog = page.getByRole("dialog", { name: "Rent" });
  await dialog.getByText("Transactions in This month (1 Mar 2026 – 20 Mar 2026)").waitFor();
  assert.match(await dialog.locator("[data-slot=account-activity]").innerText(), /Shop rent for March\s+6 Mar\s+KSh 5,000/);
  assert.equal(await dialog.getByText("February rent").count(), 0, "only the period's lines");
  await shot(page, "drill-down");
  const activity = (await exportAs(page, dialog, "CSV", "rent.csv")).toString("utf8");
  assert.match(activity, /Date,Details,Amount/);
  assert.match(activity, /2026-03-06,Shop rent for March,5000/);
  await page.keyboard.press("Escape");
  await dialog.waitFor({ state: "hidden" });

  // A busy account shows 50 lines, then 50 more at a time.
  const accounts = await call("listAccounts");
  const airtime = accounts.find((account) => account.code === "6230").id;
  const cash = accounts.find((account) => account.code === "1000").id;
  for (let day = 0; day < 55; day += 1) {
    const date = `2026-03-${String(1 + (day % 19)).padStart(2, "0")}`;
    await call("postEntry", [{ date, memo: `Airtime top-up ${day + 1}`, source: "manual", lines: [{ accountId: airtime, amount: 5_000 }, { accountId: cash, amount: -5_000 }] }]);
  }
  await page.reload();
  await spent.getByRole("button", { name: /Airtime & data/ }).click();
  const busy = page.getByRole("dialog", { name: "Airtime & data" });
  const lines = busy.locator("[data-slot=account-activity] li");
  await lines.first().waitFor();
  assert.equal(await lines.count(), 50);
  await busy.getByRole("button", { name: "Show more" }).click();
  await lines.nth(54).waitFor();
  assert.equal(await lines.count(), 55);
  assert.equal(await busy.getByRole("button", { name: "Show more" }).count(), 0, "nothing more to show");
  await page.keyboard.press("Escape");
  await busy.waitFor({ state: "hidden" });

  // Picked dates compare with as many days before.
  await page.getByRole("radio", { name: "Pick dates" }).click();
  await page.waitForURL((url) => url.searchParams.get("preset") === "custom");
  await page.goto("/reports?preset=custom&from=2026-02-01&to=2026-03-20");
  await figures.filter({ hasText: "Earned" }).getByText("vs the period before").waitFor({ timeout: 20_000 });

  // What I own & owe, as at the period's end.
  await page.goto("/reports");
  await openTab(page, "What I own & owe");
  assert.equal(new URL(page.url()).searchParams.get("view"), "worth");
  const sentence = page.locator("[data-slot=worth-sentence]");
  await sentence.waitFor();
  assert.match(await sentence.innerText(), /^As at 20 Mar 2026\. After paying everything you owe, the business is worth KSh\u00a0/);
  const stake = page.locator("[data-slot=report-section]").filter({ hasText: "Your share" });
  await stake.getByText("Profit kept in the business").waitFor();
  assert.equal(await stake.getByRole("button", { name: /Profit kept/ }).count(), 0, "the year's result opens nothing");
  await shot(page, "worth");
  const worthPdf = pdfText(await exportAs(page, page.locator("main"), "PDF", "worth.pdf"), "worth.pdf");
  assert.match(worthPdf, /What I own & owe/);
  assert.match(worthPdf, /What the business is worth/);
  await choose(page, "Columns", "By branch");
  await page.locator("main [data-slot=dimension-split-table]").getByRole("columnheader", { name: "Mombasa" }).waitFor();
  await shot(page, "worth-by-branch");
  await choose(page, "Columns", "No columns");

  // Month by month over the year so far.
  await openTab(page, "Month by month");
  await page.getByRole("radio", { name: "This year" }).click();
  const chart = page.getByRole("img", { name: "Earned and spent per month" });
  // The chart of the period before stays until the year's months arrive.
  await chart.locator('g[data-month="2026-01"]').waitFor();
  assert.equal(await chart.locator("g[data-month]").count(), 3);
  assert.match(await chart.locator('g[data-month="2026-02"] title').textContent(), /February 2026: earned KSh 10,500\.00, spent KSh 3,000\.00/);
  await page.getByRole("button", { name: "Show the numbers" }).click();
  assert.match(await page.locator("[data-slot=month-table]").innerText(), /March 2026\s+KSh 17,600\.50\s+KSh 11,950\s+KSh 5,650\.50/);
  await choose(page, "Show", "Mombasa");
  await page.locator("[data-slot=month-table]").getByText("−KSh 1,000").waitFor();
  await shot(page, "months-mombasa");
  assert.match(workbookTests(await exportAs(page, page.locator("main"), "Excel", "months.xlsx"), "months.xlsx"), /No errors detected/);
  await page.getByRole("button", { name: "Clear" }).click();

  // Who owes me: as at today, by age.
  await openTab(page, "Who owes me");
  assert.equal(await page.getByRole("radiogroup", { name: "Period" }).count(), 0, "no period for the ageing");
  const owed = page.locator("[data-slot=aged-table]");
  await owed.getByRole("rowheader", { name: "Amina Traders" }).waitFor();
  assert.match(await owed.getByRole("row").filter({ hasText: "Amina Traders" }).innerText(), /Amina Traders\s+KSh 0\s+KSh 2,900\s+KSh 0\s+KSh 0\s+KSh 0\s+KSh 2,900/);
  assert.match(await owed.getByRole("row").filter({ hasText: "Baraka Hardware" }).innerText(), /Baraka Hardware\s+KSh 1,160/);
  await shot(page, "receivables");
  const owedPdf = pdfText(await exportAs(page, page.locator("main"), "PDF", "owed.pdf"), "owed.pdf");
  assert.match(owedPdf, /Who owes you, by age/);
  assert.match(owedPdf, /Amina Traders/);

  // Who I owe, narrowed to a branch the bill is not tagged with.
  await openTab(page, "Who I owe");
  const owing = page.locator("[data-slot=aged-table]");
  await owing.getByRole("rowheader", { name: "Unga Millers" }).waitFor();
  assert.match(await owing.getByRole("row").filter({ hasText: "Unga Millers" }).innerText(), /Unga Millers\s+KSh 0\s+KSh 3,480/);
  assert.equal(await page.getByRole("combobox", { name: "Columns" }).count(), 0, "the payables are narrowed, never split");
  await shot(page, "payables");
  await choose(page, "Show", "Mombasa");
  await page.getByText("You owe no supplier on this date").waitFor();
  await choose(page, "Show", "Everything");

  // Sales and purchases of the year so far (the period stays as the months tab left it).
  await openTab(page, "Sales & purchases");
  const breakdown = page.locator("[data-slot=breakdown-table]");
  await breakdown.getByRole("rowheader", { name: "Baraka Hardware" }).waitFor();
  assert.deepEqual(await breakdown.locator("tbody th").allInnerTexts(), ["Amina Traders", "Baraka Hardware"], "largest total first");
  assert.match(await breakdown.locator("tfoot").innerText(), /Total\s+2\s+KSh 3,500\s+KSh 560\s+KSh 4,060/);
  await shot(page, "sales-by-customer");
  await page.getByRole("radio", { name: "Purchases by item" }).click();
  await breakdown.getByRole("rowheader", { name: "Maize flour" }).waitFor();
  assert.match(await breakdown.getByRole("row").filter({ hasText: "Maize flour" }).innerText(), /Maize flour\s+20\s+KSh 3,000/);
  await shot(page, "purchases-by-item");
  const itemsCsv = (await exportAs(page, page.locator("main"), "CSV", "purchases-by-item.csv")).toString("utf8");
  assert.match(itemsCsv, /Item,Quantity,Before VAT/);

  // Narrow screens: each tab once more.
  await page.setViewportSize({ width: 390, height: 844 });
  for (const [name, slug] of [
    ["Did I make money?", "profit"],
    ["What I own & owe", "worth"],
    ["Month by month", "months"],
    ["Who owes me", "receivables"],
    ["Who I owe", "payables"],
    ["Sales & purchases", "breakdown"],
  ]) {
    await openTab(page, name);
    await page.locator("[data-slot=reports-screen] [data-slot=skeleton]").first().waitFor({ state: "detached" }).catch(() => {});
    await shot(page, `${slug}-narrow`);
  }
  await openTab(page, "Did I make money?");
  await choose(page, "Columns", "By branch");
  await page.locator("main [data-slot=dimension-split-table]").waitFor();
  await shot(page, "profit-by-branch-narrow");

  assert.deepEqual(page.problems, []);
});

test("reports: a read that fails says so and reads again on Try again", async () => {
  const { page } = await pageOnSetUpBook(harness, "/settings");
  let failures = 1;
  await page.route("**/ipc/db_request", (route) => {
    const envelope = route.request().postDataJSON();
    if (envelope?.method !== "agedReceivables" || failures === 0) return route.fallback();
    failures -= 1;
    return route.fulfill({ status: 400, contentType: "application/json", body: JSON.stringify({ code: "UNAVAILABLE", message: "The books could not be read." }) });
  });
  await page.goto("/reports?view=receivables");
  await page.setViewportSize({ width: 1280, height: 800 });
  const failed = page.getByRole("alert").filter({ hasText: "Couldn't load this report" });
  await failed.waitFor({ timeout: 20_000 });
  await shot(page, "read-failed");
  await failed.getByRole("button", { name: "Try again" }).click();
  await page.getByText("No customer owes you on this date").waitFor({ timeout: 10_000 });
  assert.equal(await failed.count(), 0);
});
