// The accountant pack from the backups page of a Kenyan book, in Chromium through the
// real engine: last month's pack saved through the desktop's dialog, then opened with
// zip tools, each PDF read back as text, the workbook's sheets and the summary file.
// Screenshots go to build/web-screenshots/accountant-pack-*.png.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, test } from "node:test";
import { harnessForFile, pageOnSetUpBook, screenshots, waitUntil } from "./helpers.mjs";

const shot = screenshots("accountant-pack");
// 10 March 2026 in Nairobi: last month is February 2026.
const harness = await harnessForFile({ webService: true, clock: "2026-03-10T07:00:00Z" });

const folder = mkdtempSync(path.join(tmpdir(), "accountant-pack-"));
after(() => rmSync(folder, { recursive: true, force: true }));

function writeTemp(name, bytes) {
  const file = path.join(folder, name);
  writeFileSync(file, bytes);
  return file;
}

const unzip = (...args) => execFileSync("unzip", args, { encoding: "utf8", maxBuffer: 64 * 1024 * 1024 });
const entryBytes = (zip, name) => execFileSync("unzip", ["-p", zip, name], { maxBuffer: 64 * 1024 * 1024 });
const pdfText = (zip, name) => execFileSync("pdftotext", ["-layout", writeTemp(name, entryBytes(zip, name)), "-"], { encoding: "utf8" });

// A sheet's rows as cell texts and numbers, empty cells left out.
function sheetRows(xml) {
  return [...xml.matchAll(/<row r="\d+">(.*?)<\/row>/g)].map(([, row]) =>
    [...row.matchAll(/<c r="[A-Z]+\d+"[^>]*>(?:<v>([^<]*)<\/v>|<is><t[^>]*>([^<]*)<\/t><\/is>)<\/c>/g)].map((cell) =>
      cell[1] !== undefined ? Number(cell[1]) : cell[2].replace(/&quot;/g, '"').replace(/&lt;/g, "<").replace(/&gt;/g, ">").replace(/&amp;/g, "&"),
    ),
  );
}

// Each account's signed sum over every line of the entries.
function fold(entries) {
  const sums = {};
  for (const entry of entries) for (const line of entry.lines) sums[line.accountId] = (sums[line.accountId] ?? 0) + line.amount;
  return Object.fromEntries(Object.entries(sums).filter(([, amount]) => amount !== 0));
}

const balanceMap = (rows) => Object.fromEntries(rows.filter((row) => row.signed !== 0).map((row) => [row.accountId, row.signed]));

test("the accountant pack: last month's reports, ledger and summary in one zip from the backups page", async () => {
  const { page, call, businessId } = await pageOnSetUpBook(harness, "/settings/backups");
  await page.setViewportSize({ width: 1280, height: 1000 });

  const accounts = await call("listAccounts");
  const id = (code) => accounts.find((account) => account.code === code).id;
  const post = (date, memo, lines) => call("postEntry", [{ date, memo, source: "manual", lines }]);
  await post("2026-01-05", "Owner's money in", [{ accountId: id("1020"), amount: 10_000_000 }, { accountId: id("3000"), amount: -10_000_000 }]);
  await post("2026-02-02", "Takings", [
    { accountId: id("1010"), amount: 2_500_050, memo: "=HYPERLINK(\"http://example.com\")" },
    { accountId: id("4000"), amount: -2_500_050 },
  ]);
  await post("2026-02-03", "February rent", [{ accountId: id("6000"), amount: 1_500_000 }, { accountId: id("1020"), amount: -1_500_000 }]);
  await post("2026-02-01", "Float for the till", [{ accountId: id("1000"), amount: 200_000 }, { accountId: id("1020"), amount: -200_000 }]);
  await post("2026-03-02", "March takings", [{ accountId: id("1000"), amount: 900_000 }, { accountId: id("4000"), amount: -900_000 }]);
  const invoice = await call("createInvoice", [
    {
      customerName: "Wanjiru Kamau",
      issueDate: "2026-01-10",
      dueDate: "2026-01-25",
      lines: [{ description: "Maize flour", quantity: 1, unitPrice: 580_000, taxRateBps: 0 }],
    },
  ]);
  assert.ok(invoice?.id, "the invoice is made");

  // The engine's balances are the entries folded, to a date and over a period.
  assert.deepEqual(balanceMap(await call("balances", [{ to: "2026-02-28" }])), fold(await call("listEntries", [{ to: "2026-02-28" }])));
  assert.deepEqual(
    balanceMap(await call("balances", [{ from: "2026-02-01", to: "2026-02-28" }])),
    fold(await call("listEntries", [{ from: "2026-02-01", to: "2026-02-28" }])),
  );

  await page.reload();
  const card = page.locator("[data-slot=accountant-pack]");
  await card.getByText("Send to my accountant").waitFor({ timeout: 20_000 });
  await card.getByText("The period's reports as PDF and Excel, with the general ledger, in one zip.").waitFor();
  const lastMonth = card.getByRole("radio", { name: "Last month" }).or(card.getByRole("button", { name: "Last month" }));
  assert.equal((await lastMonth.getAttribute("aria-checked")) ?? (await lastMonth.getAttribute("aria-pressed")), "true", "the period starts on last month");
  const button = card.getByRole("button", { name: "Download the pack" });
  await shot(page, "card");

  const fileName = "tavoro-mama-mboga-stores-for-accountant-2026-02-28.zip";
  harness.host.files.nextChoice = { name: fileName };
  await button.click();
  await page.getByText(`Saved ${fileName}`).waitFor({ timeout: 30_000 });
  await waitUntil(() => harness.host.files.written.has(fileName));
  const chosen = harness.host.calls.findLast((call) => call.command === "choose_file");
  assert.deepEqual(chosen.args, { kind: "archive", access: "write", suggestedName: fileName });
  await card.getByRole("button", { name: "Download the pack" }).waitFor();

  const zip = writeTemp(fileName, harness.host.files.written.get(fileName));
  assert.match(unzip("-t", zip), /No errors detected/);
  assert.deepEqual(unzip("-Z1", zip).trim().split("\n"), [
    "1-trial-balance.pdf",
    "2-profit-and-loss.pdf",
    "3-balance-sheet.pdf",
    "4-tax-working.pdf",
    "5-aged-receivables.pdf",
    "6-aged-payables.pdf",
    "7-reports-and-general-ledger.xlsx",
    "practice.json",
  ]);

  const trial = pdfText(zip, "1-trial-balance.pdf");
  assert.match(trial, /Mama Mboga Stores/);
  assert.match(trial, /Trial balance/);
  assert.match(trial, /As at 28 Feb 2026/);
  assert.match(trial, /1010\s+M-PESA\s+KSh 25,000\.50/);
  assert.doesNotMatch(trial, /March takings|9,000\.00/, "nothing after the period's end");
  assert.match(trial, /Totals\s+KSh 130,800\.50\s+KSh 130,800\.50/);
  const pnl = pdfText(zip, "2-profit-and-loss.pdf");
  assert.match(pnl, /February 2026 \(2026-02-01 to 2026-02-28\)/);
  assert.match(pnl, /4000\s+Sales\s+KSh 25,000\.50/);
  assert.match(pnl, /6000\s+Rent\s+KSh 15,000\.00/);
  assert.match(pnl, /Net profit\s+KSh 10,000\.50/);
  const sheet = pdfText(zip, "3-balance-sheet.pdf");
  assert.match(sheet, /Total assets\s+KSh 115,800\.50/);
  assert.match(sheet, /Total equity\s+KSh 115,800\.50/);
  // Not VAT-registered, the shop owes turnover tax on February's sales, worked by the Kenyan pack.
  const tax = pdfText(zip, "4-tax-working.pdf");
  assert.match(tax, /Tax working/);
  assert.match(tax, /Turnover tax: February 2026 · due 20 Mar 2026/);
  assert.match(tax, /Gross turnover for the period\s+KSh 25,000\.50/);
  const receivables = pdfText(zip, "5-aged-receivables.pdf");
  assert.match(receivables, /Aged receivables/);
  assert.match(receivables, /Wanjiru Kamau/);
  assert.match(receivables, /Totals\s+KSh 0\.00\s+KSh 0\.00\s+KSh 5,800\.00\s+KSh 0\.00\s+KSh 0\.00\s+KSh 5,800\.00/, "34 days overdue at 28 February");
  assert.match(pdfText(zip, "6-aged-payables.pdf"), /Supplier\s+Not yet due/);

  const workbook = writeTemp("workbook.xlsx", entryBytes(zip, "7-reports-and-general-ledger.xlsx"));
  assert.match(unzip("-t", workbook), /No errors detected/);
  const names = [...unzip("-p", workbook, "xl/workbook.xml").matchAll(/<sheet name="([^"]+)"/g)].map((match) => match[1]);
  assert.deepEqual(names, ["Trial balance", "Profit and loss", "Balance sheet", "Tax working", "Aged receivables", "Aged payables", "General ledger"]);
  const ledger = sheetRows(unzip("-p", workbook, "xl/worksheets/sheet7.xml"));
  assert.deepEqual(ledger.slice(0, 4), [
    ["General ledger"],
    ["February 2026 (2026-02-01 to 2026-02-28)"],
    [],
    ["Date", "Entry", "Details", "Code", "Account", "Debit", "Credit"],
  ]);
  const lines = ledger.slice(4, -1);
  assert.deepEqual(
    lines.map((row) => row.slice(0, 1).concat(row.slice(2))),
    [
      ["2026-02-01", "Float for the till", "1000", "Cash on hand", 2000],
      ["2026-02-01", "Float for the till", "1020", "Bank account", 2000],
      ["2026-02-02", "'=HYPERLINK(\"http://example.com\")", "1010", "M-PESA", 25000.5],
      ["2026-02-02", "Takings", "4000", "Sales", 25000.5],
      ["2026-02-03", "February rent", "6000", "Rent", 15000],
      ["2026-02-03", "February rent", "1020", "Bank account", 15000],
    ],
    "the period's lines by date, details the line's note or else the memo, formulas made text",
  );
  assert.deepEqual(ledger.at(-1), ["Totals", 42000.5, 42000.5]);
  const pnlSheet = sheetRows(unzip("-p", workbook, "xl/worksheets/sheet2.xml"));
  assert.deepEqual(pnlSheet.slice(0, 4), [["Profit and loss"], ["February 2026 (2026-02-01 to 2026-02-28)"], [], ["Code", "Account", "Amount"]]);
  assert.ok(pnlSheet.some((row) => row[0] === "Net profit" || row[1] === "Net profit"));

  const practice = JSON.parse(entryBytes(zip, "practice.json").toString("utf8"));
  assert.deepEqual(Object.keys(practice), ["kind", "v", "lineage", "name", "packId", "madeAt", "period", "summary"]);
  assert.equal(practice.kind, "tavoro.practice");
  assert.equal(practice.v, 1);
  assert.equal(practice.lineage, businessId);
  assert.match(practice.lineage, /^[a-z0-9]{1,64}$/);
  assert.equal(practice.name, "Mama Mboga Stores");
  assert.equal(practice.packId, "ke");
  assert.ok(Math.abs(Date.parse(practice.madeAt) - Date.parse("2026-03-10T07:00:00Z")) < 10 * 60_000, practice.madeAt);
  assert.deepEqual(practice.period, { from: "2026-02-01", to: "2026-02-28" });
  assert.equal(practice.summary.periodEnd, "2026-02-28");
  assert.equal(practice.summary.today, "2026-03-10");
  assert.equal(typeof practice.summary.locked, "boolean");
  assert.equal(typeof practice.summary.vatRegistered, "boolean");

  const recorded = harness.host.calls.filter((call) => call.command === "db_request" && call.args?.method === "recordExport");
  assert.equal(recorded.length, 1);
  assert.deepEqual(recorded[0].args.args, [{ kind: "pack.accountant", format: "zip", from: "2026-02-01", to: "2026-02-28", rows: recorded[0].args.args[0].rows }]);
  assert.ok(recorded[0].args.args[0].rows >= lines.length + 1);

  const toasts = page.getByRole("region", { name: "Notifications" }).getByRole("button", { name: "Close" });
  while ((await toasts.count()) > 0) await toasts.first().click({ timeout: 2_000 }).catch(() => {});
  await card.scrollIntoViewIfNeeded();
  await shot(page, "saved");
  await page.setViewportSize({ width: 390, height: 844 });
  await card.scrollIntoViewIfNeeded();
  await shot(page, "card-narrow");

  // The accountant's side: the practice console reads the very file back as a client.
  await page.setViewportSize({ width: 1280, height: 900 });
  await page.goto("/practice");
  await page.getByRole("heading", { level: 1, name: "Practice console" }).waitFor({ timeout: 20_000 });
  await page.locator("input[data-slot=pack-file]").setInputFiles(zip);
  await page.getByText("Mama Mboga Stores added to your clients").waitFor();
  const client = page.locator("main table tbody tr").filter({ hasText: "Mama Mboga Stores" });
  await client.getByText("From a pack").waitFor();
  await shot(page, "read-back-in-practice-console");
  assert.deepEqual(page.problems, []);
});
