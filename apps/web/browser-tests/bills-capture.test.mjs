// Capturing a bill in Chromium through the real engine and the fake assistant
// service: a fuel supplier's PDF becomes a draft bill of a new supplier, its
// photo a second draft of the same supplier, and files that are no bill are
// refused in plain words with nothing saved.
// Screenshots go to build/web-screenshots/bills-capture-*.png.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { REPO_ROOT } from "../../../tools/web-harness/paths.mjs";
import { harnessForFile, pageOnSetUpBook, receiptPng, screenshots } from "./helpers.mjs";
import { pickAccount, toasted } from "./purchases-seeds.mjs";

const shot = screenshots("bills-capture");
const harness = await harnessForFile({ webService: true, clock: "2026-12-20T07:00:00Z" });
const FIXTURES = path.join(REPO_ROOT, "tests", "fixtures", "bills");
const fixture = (name, mimeType) => ({ name, mimeType, buffer: readFileSync(path.join(FIXTURES, name)) });
const VIEWPORT = { width: 1280, height: 1000 };

// The bill as the fuel supplier printed it, as the engine keeps it.
const LINES = [
  ["Diesel (AGO), litres", 120, 16_550],
  ["Engine oil 15W-40, 5 L can", 2, 325_000],
  ["Generator service, 20 kVA", 1, 450_000],
];

async function readFile(page, file) {
  await page.getByLabel("Bill file").setInputFiles(file);
  await page.getByText("What Tavoro read").waitFor({ timeout: 20_000 });
}

async function chooseFuelAccount(page) {
  for (const [index] of LINES.entries()) await pickAccount(page, page.getByRole("listitem", { name: `Line ${index + 1}` }), "6300", /Transport/);
}

async function saveAndOpen(page) {
  await page.getByRole("button", { name: "Save draft bill" }).click();
  await toasted(page, "Bill saved as a draft");
  await page.waitForURL((url) => /^\/bills\/[0-9a-f-]{36}$/.test(url.pathname));
  return new URL(page.url()).pathname.split("/").pop();
}

async function checkBill(call, id, contactId) {
  const bill = await call("getBill", [id]);
  assert.equal(bill.status, "draft");
  assert.equal(bill.input.contactId, contactId);
  assert.equal(bill.input.issueDate, "2026-12-14");
  assert.equal(bill.input.supplierNumber, "INV-26-0417");
  assert.deepEqual(
    bill.input.lines.map((line) => [line.description, line.quantity, line.unitPrice, line.taxClass, line.taxRateBps]),
    LINES.map((line) => [...line, "standard", 1600]),
  );
  assert.deepEqual([bill.subtotal, bill.tax, bill.total], [3_086_000, 493_760, 3_579_760], "VAT is 16% of the subtotal, as on the paper");
}

test("the PDF and then the photo of a fuel bill become draft bills of one supplier", async () => {
  const { page, call } = await pageOnSetUpBook(harness, "/bills/capture", { viewport: VIEWPORT });
  await page.getByText("Choose the bill").waitFor({ timeout: 20_000 });
  await shot(page, "empty");

  await readFile(page, fixture("fuel-bill.pdf", "application/pdf"));
  await page.getByText("No matching supplier. Saving adds a new supplier.").waitFor();
  const read = page.getByRole("table", { name: "Bill as read" });
  assert.match(await read.innerText(), /Savanna Petroleum Services Ltd[\s\S]*P051234567X[\s\S]*INV-26-0417[\s\S]*2026-12-14/);
  assert.equal(await page.getByLabel("New supplier's KRA PIN").inputValue(), "P051234567X");
  await chooseFuelAccount(page);
  await shot(page, "readings");
  const first = await saveAndOpen(page);

  const [supplier] = await call("listContacts", [{ kind: "supplier" }]);
  assert.deepEqual([supplier.name, supplier.taxId], ["Savanna Petroleum Services Ltd", "P051234567X"], "saving added the supplier");
  await checkBill(call, first, supplier.id);

  // The photo's readings differ on one amount and the supplier is now known by its PIN.
  await page.goto("/bills/capture");
  await readFile(page, fixture("fuel-bill-photo.jpg", "image/jpeg"));
  await page.getByText("A record with this invoice number already exists. Check it is not a duplicate.").waitFor();
  const oil = page.getByRole("table", { name: "Lines as read" }).getByRole("row", { name: /Engine oil/ });
  assert.match(await oil.innerText(), /The two readings differ\./);
  assert.equal(await page.getByLabel("New supplier's name").count(), 0, "the known supplier is chosen");
  await shot(page, "photo-readings");
  // A bill read but not saved is not left without a word.
  await page.getByRole("link", { name: "Invoices" }).first().click();
  const asked = page.getByRole("dialog", { name: "Leave without saving?" });
  await asked.getByRole("button", { name: "Stay" }).click();
  await asked.waitFor({ state: "detached" });
  await page.getByRole("table", { name: "Lines as read" }).waitFor();

  // A quantity the engine cannot take is refused there, and no bill is made.
  await chooseFuelAccount(page);
  await page.getByRole("listitem", { name: "Line 1" }).getByLabel("Quantity").fill("120.0005");
  await page.getByRole("button", { name: "Save draft bill" }).click();
  const refusal = page.locator("[data-slot=engine-refusal]");
  await refusal.waitFor();
  assert.match(await refusal.innerText(), /^Check the fields, kind and valid dates\./);
  await shot(page, "refused");
  assert.equal((await call("listBills", [{}])).length, 1, "nothing saved");
  await page.getByRole("listitem", { name: "Line 1" }).getByLabel("Quantity").fill("120");
  const second = await saveAndOpen(page);
  assert.notEqual(second, first);
  await checkBill(call, second, supplier.id);
  assert.equal((await call("listContacts", [{ kind: "supplier" }])).length, 1, "no second supplier");
  assert.deepEqual(page.problems, []);
});

test("a bill KRA's eTIMS holds is captured with KRA's values, and saved with KRA's record", async () => {
  const { page } = await pageOnSetUpBook(harness, "/bills/capture", {
    viewport: VIEWPORT,
    prepare: async (engine) => {
      await engine("setModuleEnabled", ["etims", true]);
      await engine("etimsSavePurchases", [
        [
          {
            id: "P051234567X-INV-26-0417",
            supplierName: "Savanna Petroleum Services Ltd",
            supplierPin: "P051234567X",
            invoiceNumber: "INV-26-0417",
            date: "2026-12-14",
            total: 3_579_760,
            tax: 493_760,
            fetchedAt: "2026-12-15T09:00:00Z",
            raw: { id: "P051234567X-INV-26-0417", lines: [] },
          },
        ],
      ]);
    },
  });
  const sent = [];
  page.on("request", (request) => {
    const body = request.postData();
    if (body?.includes('"aiBillCapture')) sent.push(body);
  });
  await page.getByText("Choose the bill").waitFor({ timeout: 20_000 });
  await readFile(page, fixture("fuel-bill.pdf", "application/pdf"));
  const read = page.getByRole("table", { name: "Bill as read" });
  assert.match(await read.getByRole("row", { name: /Invoice number/ }).innerText(), /From KRA/);
  await shot(page, "kra-readings");
  await chooseFuelAccount(page);
  await saveAndOpen(page);
  // The capture and its save each went with KRA's record of the bill.
  assert.deepEqual(
    sent.map((body) => [/"aiBillCapture(Save)?"/.exec(body)?.[0], body.includes('"etims":{"supplierPin":"P051234567X"')]),
    [
      ['"aiBillCapture"', true],
      ['"aiBillCaptureSave"', true],
    ],
  );
  assert.deepEqual(page.problems, []);
});

test("files that are no bill are refused plainly and nothing is saved", async () => {
  const { page, call } = await pageOnSetUpBook(harness, "/bills/capture", { viewport: VIEWPORT });
  await page.getByText("Choose the bill").waitFor({ timeout: 20_000 });
  const error = page.locator("[data-slot=capture-error]");
  const assistantCalls = () => harness.webService.requests.filter((each) => each.path.startsWith("/api/assistant/")).length;
  const before = assistantCalls();

  await page.getByLabel("Bill file").setInputFiles({ name: "notes.txt", mimeType: "text/plain", buffer: Buffer.from("not a bill") });
  await error.getByText("Choose a PDF or a photo (JPEG, PNG or WebP) of the bill.").waitFor();
  await page.getByLabel("Bill file").setInputFiles({ name: "scan.pdf", mimeType: "application/pdf", buffer: Buffer.alloc(8_388_609) });
  await error.getByText("Files can be at most 8 MB.").waitFor();
  assert.equal(assistantCalls(), before, "refused before any request");

  await page.getByLabel("Bill file").setInputFiles({ name: "risiti.png", mimeType: "image/png", buffer: receiptPng() });
  await error.getByText("Tavoro could not read a bill in this file. Try a sharper photo, or enter the bill by hand.").waitFor({ timeout: 20_000 });
  await shot(page, "unreadable");
  assert.deepEqual(await call("listBills", [{}]), []);
  assert.deepEqual(await call("listContacts", [{}]), []);
  // With the assistant switched off for the book nothing is offered to read.
  await call("aiEnabledSave", [false]);
  await page.reload();
  await page.locator("[data-slot=assistant-off]").getByRole("link", { name: "Settings → AI" }).waitFor({ timeout: 20_000 });
  assert.equal(await page.getByLabel("Bill file").count(), 0);
  await shot(page, "assistant-off");
  // The browser logs the reader's refusal itself; nothing else went wrong.
  assert.deepEqual(page.problems.filter((problem) => !/status of 422/.test(problem)), []);
});
