// The record form and the month-end close on a set-up book, in Chromium through the
// real engine: a sale recorded in the form is an entry of the journal, and a lock
// chosen in the lock dialog is the book's lock date.
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";
import { fileURLToPath } from "node:url";
import { startHarness } from "../../../tools/web-harness/index.mjs";
import { fullPageShot, pageOnSetUpBook } from "./helpers.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const SHOTS = path.resolve(here, "../../../build/web-screenshots");

let harness;

before(async () => {
  harness = await startHarness();
  mkdirSync(SHOTS, { recursive: true });
});

after(async () => {
  await harness?.close();
});

test("a sale recorded in the form is an entry of the book", async () => {
  const { page, call } = await pageOnSetUpBook(harness, "/money");
  await page.setViewportSize({ width: 1280, height: 900 });
  // An empty book offers money in from the header and from the empty list.
  await page.getByRole("button", { name: "Money in" }).first().click();
  const dialog = page.getByRole("dialog", { name: "Record money in" });
  await dialog.getByRole("textbox", { name: "How much?" }).fill("1,160");
  await dialog.getByRole("combobox", { name: "What was it for?" }).click();
  await dialog.getByRole("combobox", { name: "What was it for?" }).fill("Sales");
  await page.getByRole("option", { name: /^Sales/ }).first().click();
  await dialog.getByRole("textbox", { name: /Note/ }).fill("Sold 2 bags of flour");
  await page.screenshot({ path: path.join(SHOTS, "record-money-in.png") });
  await dialog.getByRole("button", { name: "Save to my books" }).click();
  await dialog.waitFor({ state: "detached", timeout: 10_000 });
  await page.getByText(/Saved: KSh 1,160 · Sold 2 bags of flour/).waitFor({ timeout: 10_000 });
  await page.screenshot({ path: path.join(SHOTS, "record-saved.png") });

  const entries = await call("listEntries", [{ from: "2026-01-01", to: "2099-12-31" }]);
  const sale = entries.find((entry) => entry.memo === "Sold 2 bags of flour");
  assert.ok(sale, "the sale is in the journal");
  assert.equal(sale.lines.reduce((sum, line) => sum + Math.max(0, line.amount), 0), 116_000);
  assert.equal(await call("getMeta", ["money.lastAccount"]), sale.lines.find((line) => line.amount > 0).accountId);

  await page.getByRole("button", { name: "Money out" }).click();
  const out = page.getByRole("dialog", { name: "Record money out" });
  await out.getByRole("button", { name: "Save to my books" }).click();
  await out.getByText("Enter how much").waitFor();
  await out.getByText("Choose what it was for").waitFor();
  await page.screenshot({ path: path.join(SHOTS, "record-money-out-errors.png") });
  await out.getByRole("button", { name: "Close" }).click();

  // Below the medium width the form is a bottom drawer.
  await page.setViewportSize({ width: 390, height: 844 });
  await page.getByRole("button", { name: "Money in" }).click();
  await page.getByRole("dialog", { name: "Record money in" }).getByRole("textbox", { name: "How much?" }).waitFor();
  await page.screenshot({ path: path.join(SHOTS, "record-money-in-phone.png") });
  assert.deepEqual(page.problems, []);
});

test("the closed periods card locks the books up to the chosen day", async () => {
  const { page, call } = await pageOnSetUpBook(harness, "/settings/business");
  await page.setViewportSize({ width: 1280, height: 1000 });
  await page.getByText("Nothing locked.").waitFor({ timeout: 20_000 });
  await page.getByText(/^Close [A-Z][a-z]+$/).waitFor({ timeout: 20_000 });
  await fullPageShot(page, path.join(SHOTS, "close-card.png"));

  await page.getByRole("button", { name: "Lock books" }).click();
  const dialog = page.getByRole("dialog", { name: "Lock your books" });
  await dialog.getByText(/still open\. You can lock anyway\./).waitFor({ timeout: 10_000 });
  await dialog.getByRole("textbox", { name: /Note/ }).fill("November checked");
  await page.screenshot({ path: path.join(SHOTS, "close-lock-dialog.png") });
  await dialog.getByRole("button", { name: "Lock books" }).click();
  await dialog.waitFor({ state: "detached", timeout: 10_000 });

  const company = await call("company");
  assert.match(company.lockDate, /^\d{4}-\d{2}-\d{2}$/);
  await page.getByText(/^Locked up to .*Nothing dated on or before it can change\.$/).waitFor({ timeout: 10_000 });
  await page.getByText("November checked").waitFor();
  // Last month is locked now, so the home card has nothing left to close.
  assert.equal(await page.getByText(/^Close [A-Z][a-z]+$/).count(), 0);
  await fullPageShot(page, path.join(SHOTS, "close-locked.png"));

  await page.getByRole("button", { name: "Reopen" }).click();
  const reopen = page.getByRole("dialog", { name: "Reopen your books" });
  await reopen.getByText("Everything", { exact: true }).click();
  await reopen.getByRole("textbox", { name: "Why are you reopening?" }).fill("A late bill");
  await page.screenshot({ path: path.join(SHOTS, "close-reopen-dialog.png") });
  await reopen.getByRole("button", { name: "Reopen" }).click();
  await page.getByText("Nothing locked.").waitFor({ timeout: 10_000 });
  assert.equal((await call("company")).lockDate, null);
  const history = await call("lockHistory");
  assert.deepEqual(
    history.slice(0, 2).map((event) => event.action),
    ["reopen", "lock"],
  );
  assert.deepEqual(page.problems, []);
});

test("money out in a VAT-registered book shows the VAT of the pack's rates", async () => {
  const { page, call } = await pageOnSetUpBook(harness, "/money", {
    viewport: { width: 1280, height: 1000 },
    prepare: (engine) => engine("setBusinessProfile", [{ vatRegistered: true }]),
  });
  await page.getByRole("button", { name: "Money out" }).click();
  const dialog = page.getByRole("dialog", { name: "Record money out" });
  await dialog.getByRole("textbox", { name: "How much?" }).fill("2,320");
  await dialog.getByRole("combobox", { name: "What was it for?" }).fill("tokens");
  await page.getByRole("option", { name: /^Electricity \(KPLC\)/ }).click();
  assert.equal(await dialog.getByRole("combobox", { name: "What was it for?" }).inputValue(), "Electricity (KPLC)");
  const vat = dialog.getByRole("switch", { name: "VAT included" });
  // A cost without an eTIMS invoice starts without VAT; turning it on shows the part at 16%.
  assert.equal(await vat.getAttribute("aria-checked"), "false");
  await vat.click();
  await dialog.getByText("KSh 320 of this is VAT at 16%.").waitFor();
  await page.screenshot({ path: path.join(SHOTS, "record-money-out-vat.png") });
  // The rates offered are the core's: Kenya's reduced rate among them.
  await dialog.getByRole("button", { name: "Change rate" }).click();
  await dialog.getByRole("combobox", { name: "VAT rate" }).click();
  const rates = page.getByRole("option");
  assert.deepEqual(await rates.allInnerTexts(), ["16%", "8%", "Zero-rated", "Exempt"]);
  await page.screenshot({ path: path.join(SHOTS, "record-money-out-vat-rates.png") });
  await page.getByRole("option", { name: "8%" }).click();
  await dialog.getByText("KSh 171.85 of this is VAT at 8%.").waitFor();
  await dialog.getByRole("button", { name: "Save to my books" }).click();
  await dialog.waitFor({ state: "detached", timeout: 10_000 });
  const entries = await call("listEntries", [{ from: "2026-01-01", to: "2099-12-31" }]);
  assert.equal(entries.length, 1);
  assert.equal(entries[0].lines.length, 3, "the cost, its VAT and the money account");
  assert.ok(entries[0].lines.some((line) => line.amount === 17_185 && line.memo === "VAT Reduced rate"), "the VAT at 8%");
  assert.deepEqual(page.problems, []);
});

test("money out of a bank account past what it holds asks first, naming the balance it would leave", async () => {
  const { page, call } = await pageOnSetUpBook(harness, "/money", { viewport: { width: 1280, height: 1000 } });
  const bank = (await call("listAccounts")).find((account) => account.role === "bank");
  await page.getByRole("button", { name: "Money out" }).click();
  const dialog = page.getByRole("dialog", { name: "Record money out" });
  await dialog.getByRole("textbox", { name: "How much?" }).fill("25,500");
  await dialog.getByRole("combobox", { name: "Paid with" }).click();
  await page.getByRole("option", { name: /Bank/ }).first().click();
  await dialog.getByRole("combobox", { name: "What was it for?" }).fill("rent");
  await page.getByRole("option", { name: /^Rent/ }).first().click();
  await dialog.getByRole("button", { name: "Save to my books" }).click();
  const question = page.getByRole("dialog", { name: "Pay out more than this account holds?" });
  await question.getByText(/This leaves .+ at −KSh\s?25,500 on \d{1,2} [A-Z][a-z]{2} \d{4}\./).waitFor({ timeout: 10_000 });
  await page.screenshot({ path: path.join(SHOTS, "record-money-out-overdrawn.png") });
  await question.getByRole("button", { name: "Go back" }).click();
  await question.waitFor({ state: "detached" });
  assert.equal((await call("listEntries", [{ from: "2000-01-01", to: "2099-12-31" }])).length, 0, "nothing saved while the person goes back");
  await dialog.getByRole("button", { name: "Save to my books" }).click();
  await question.getByRole("button", { name: "Save anyway" }).click();
  await dialog.waitFor({ state: "detached", timeout: 10_000 });
  const [entry] = await call("listEntries", [{ from: "2000-01-01", to: "2099-12-31" }]);
  assert.equal(entry.lines.find((line) => line.accountId === bank.id).amount, -2_550_000);
  assert.deepEqual(page.problems, []);
});

test("opening balances post one balanced entry the day before the book starts", async () => {
  const { page, call } = await pageOnSetUpBook(harness, "/settings/business");
  await page.setViewportSize({ width: 1280, height: 900 });
  await page.getByRole("button", { name: "Enter opening balances" }).click();
  const dialog = page.getByRole("dialog", { name: "Opening balances" });
  await dialog.getByText("What each account held at the end of 31 Dec 2025.").waitFor({ timeout: 10_000 });
  await dialog.getByRole("button", { name: "Save balances" }).click();
  await dialog.getByText("Enter at least one amount").waitFor();
  await dialog.getByRole("textbox", { name: "Cash" }).fill("5,000");
  await dialog.getByRole("textbox", { name: "M-PESA" }).fill("12,500.50");
  await page.screenshot({ path: path.join(SHOTS, "close-opening-balances.png") });
  await dialog.getByRole("button", { name: "Save balances" }).click();
  await dialog.waitFor({ state: "detached", timeout: 10_000 });
  const [entry] = await call("listEntries", [{ from: "2025-01-01", to: "2099-12-31" }]);
  assert.equal(entry.date, "2025-12-31");
  assert.equal(entry.memo, "Opening balances");
  assert.deepEqual(
    entry.lines.map((line) => line.amount).sort((a, b) => a - b),
    [-1_750_050, 500_000, 1_250_050],
  );
  assert.deepEqual(page.problems, []);
});
