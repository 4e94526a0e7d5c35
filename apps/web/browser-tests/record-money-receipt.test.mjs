// The record form read from a receipt's photo in Chromium through the real engine and
// the fake assistant service, on a fixed day: the fuel bill's photo fills the amount,
// the note, the M-PESA account, a new supplier (marked, read less surely), the PIN and
// the invoice number, and saves with its evidence; a photo the reader cannot read says
// so and fills nothing; a field typed first is left as typed. Screenshots go to
// build/web-screenshots/record-receipt-*.png.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { REPO_ROOT } from "../../../tools/web-harness/paths.mjs";
import { harnessForFile, pageOnSetUpBook, receiptPng, screenshots } from "./helpers.mjs";

const shot = screenshots("record-receipt");
const harness = await harnessForFile({ webService: true, clock: "2026-12-20T07:00:00Z" });
const PHOTO = { name: "fuel-bill-photo.jpg", mimeType: "image/jpeg", buffer: readFileSync(path.join(REPO_ROOT, "tests", "fixtures", "bills", "fuel-bill-photo.jpg")) };
const NOTE = "Diesel (AGO), litres, Engine oil 15W-40, 5 L can, Generator service, 20 kVA";

async function openOut(page) {
  await page.getByRole("button", { name: "Money out", exact: true }).click();
  const form = page.getByRole("dialog", { name: "Record money out" });
  await form.waitFor({ timeout: 20_000 });
  return form;
}

const choosePhoto = (form, file) => form.locator('input[type="file"][accept="image/*,application/pdf"]').setInputFiles(file);

test("a receipt's photo fills the form, the unsure marked, and saves as a purchase with its evidence", async () => {
  const { page, call } = await pageOnSetUpBook(harness, "/money", { viewport: { width: 1280, height: 1100 } });
  const form = await openOut(page);
  await choosePhoto(form, PHOTO);
  await form.getByText("Receipt photo added").waitFor({ timeout: 20_000 });
  await form.getByRole("button", { name: "Fill in from photo" }).click();
  await form.getByText("Filled in from the receipt. Check the marked fields, then save.").waitFor({ timeout: 20_000 });
  assert.equal(await form.getByRole("textbox", { name: "How much?" }).inputValue(), "35,797.60");
  assert.equal(await form.getByRole("textbox", { name: /Note/ }).inputValue(), NOTE);
  assert.equal(await form.getByRole("textbox", { name: "New supplier: Name" }).inputValue(), "Savanna Petroleum Services Ltd");
  assert.equal(await form.getByRole("textbox", { name: /Supplier's KRA PIN/ }).inputValue(), "P051234567X");
  assert.equal(await form.getByRole("textbox", { name: /eTIMS invoice number/ }).inputValue(), "INV-26-0417");
  assert.deepEqual(await form.locator('[data-slot="check-this"]').evaluateAll((marks) => marks.map((mark) => mark.dataset.field)), ["newContactName"]);
  await shot(page, "filled");

  // Changed by hand, the supplier's name is no longer marked.
  await form.getByRole("textbox", { name: "New supplier: Name" }).fill("Savanna Petroleum");
  assert.equal(await form.locator('[data-slot="check-this"]').count(), 0);
  await form.getByRole("combobox", { name: "What was it for?" }).fill("fuel");
  await page.getByRole("option", { name: /^Transport/ }).first().click();
  await form.getByRole("button", { name: "Save to my books" }).click();
  await form.waitFor({ state: "detached", timeout: 20_000 });
  const [evidence] = await call("listPurchaseEvidence");
  assert.deepEqual([evidence?.supplierName, evidence?.supplierTaxId, evidence?.invoiceRef], ["Savanna Petroleum", "P051234567X", "INV-26-0417"]);
});

test("a photo the reader cannot read fills nothing; what was typed first stays", async () => {
  const { page } = await pageOnSetUpBook(harness, "/money", { viewport: { width: 1280, height: 1000 } });
  let form = await openOut(page);
  await choosePhoto(form, { name: "blank.png", mimeType: "image/png", buffer: receiptPng() });
  await form.getByRole("button", { name: "Fill in from photo" }).click({ timeout: 20_000 });
  await form.getByText("Couldn't read this receipt. Fill it in by hand.").waitFor({ timeout: 20_000 });
  assert.equal(await form.getByRole("textbox", { name: "How much?" }).inputValue(), "");
  await shot(page, "unreadable");
  await page.keyboard.press("Escape");
  const leave = page.getByRole("button", { name: /Discard|Leave|Close without saving/ });
  if (await leave.count()) await leave.first().click();

  form = await openOut(page);
  await form.getByRole("textbox", { name: "How much?" }).fill("30,000");
  await choosePhoto(form, PHOTO);
  await form.getByRole("button", { name: "Fill in from photo" }).click({ timeout: 20_000 });
  await form.getByText(/^Filled in from the receipt\./).waitFor({ timeout: 20_000 });
  assert.equal(await form.getByRole("textbox", { name: "How much?" }).inputValue(), "30,000.00");
  assert.equal(await form.getByRole("textbox", { name: /Note/ }).inputValue(), NOTE);
  await page.setViewportSize({ width: 390, height: 844 });
  await shot(page, "typed-first-390");
});
