// Where the invoice and bill screens bring people to the rewards programme, in
// Chromium through the real engine with the fake service: the nudge once the
// book's first eTIMS invoice is signed (its two invitations, and Dismiss for good
// on this device), nothing while the programme is closed, and a bill's request to
// its supplier for eTIMS invoices, sent to the supplier's phone.
// Screenshots go to build/web-screenshots/rewards-invites-*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import { rewardsOf } from "../../../tests/fakes/web-service/rewards.mjs";
import { harnessForFile, pageOnSetUpBook, screenshots } from "./helpers.mjs";

const shot = screenshots("rewards-invites");
const harness = await harnessForFile({ webService: true });
const fake = harness.webService;

async function signedSale(call, number) {
  const sale = await call("createInvoice", [
    { customerName: "Acme Ltd", issueDate: "2026-12-05", dueDate: "2026-12-05", lines: [{ description: "Maize flour", quantity: 1, unitPrice: 116_000, taxRateBps: 1600 }] },
  ]);
  const queued = await call("etimsEnqueue", [{ kind: "sale", invoiceId: sale.id, ref: sale.id, payload: { traderInvoiceNumber: sale.id }, subtotal: sale.subtotal, tax: sale.tax }]);
  await call("etimsCompleteDoc", [
    queued.id,
    { signed: { invoiceNumber: `KRACU0100000001/${number}`, etimsUrl: `https://etims.example/verify/${number}`, receiptNumber: String(number), receiptSignature: `SIG-${number}`, signedAt: "2026-12-05T10:00:00Z" } },
  ]);
  return sale;
}

async function etimsBook() {
  const opened = await pageOnSetUpBook(harness, "/", { viewport: { width: 1280, height: 900 } });
  await opened.call("setBusinessProfile", [{ vatRegistered: true, taxId: "A123456789B" }]);
  await opened.call("setModuleEnabled", ["etims", true]);
  return opened;
}

test("the first signed eTIMS invoice brings the nudge, whose invitations open and whose Dismiss keeps it away", async () => {
  await fake.reset();
  rewardsOf(fake.state).open = true;
  const { page, call } = await etimsBook();
  const first = await signedSale(call, 1);
  await page.goto(`/invoices/${first.id}`);
  const nudge = page.locator("[data-slot=invite-nudge]");
  await nudge.getByText("Your first eTIMS invoice is signed.").waitFor({ timeout: 20_000 });
  await shot(page, "nudge");

  await nudge.getByRole("button", { name: "Invite your accountant" }).click();
  const invite = page.getByRole("dialog", { name: "Invite your accountant" });
  assert.match(await invite.getByRole("textbox", { name: "Message" }).inputValue(), /^I keep our books at Mama Mboga Stores on Tavoro/);
  await invite.getByRole("button", { name: "Copy message" }).waitFor();
  await shot(page, "invite-accountant");
  await page.keyboard.press("Escape");
  await invite.waitFor({ state: "detached" });
  await nudge.getByRole("button", { name: "Invite a business" }).click();
  await page.getByRole("dialog", { name: "Invite a business" }).getByRole("button", { name: "Send on WhatsApp" }).waitFor();
  await page.keyboard.press("Escape");

  await nudge.getByRole("button", { name: "Dismiss" }).click();
  await nudge.waitFor({ state: "detached" });
  assert.equal(await page.evaluate(() => globalThis.localStorage.getItem("tavoro.invite.nudge.dismissed")), "1");
  await page.reload();
  await page.getByRole("heading", { level: 1, name: /^Invoice / }).waitFor({ timeout: 20_000 });
  assert.equal(await page.getByText("Your first eTIMS invoice is signed.").count(), 0, "dismissed for good on this device");
  assert.deepEqual(page.problems, []);
});

// Once the books have read what they need: the reply to the engine read of `method`.
function engineRead(page, method) {
  return page.waitForResponse((response) => response.url().includes("/ipc/db_request") && (response.request().postData() ?? "").includes(`"${method}"`));
}

test("no nudge while the programme is closed, nor once a second invoice is signed", async () => {
  await fake.reset();
  rewardsOf(fake.state).open = false;
  const { page, call } = await etimsBook();
  const first = await signedSale(call, 1);
  const status = page.waitForResponse((response) => response.url().endsWith("/api/rewards/status"));
  await page.goto(`/invoices/${first.id}`);
  await page.getByRole("heading", { level: 1, name: /^Invoice / }).waitFor({ timeout: 20_000 });
  await status;
  assert.equal(await page.getByText("Your first eTIMS invoice is signed.").count(), 0, "closed");

  rewardsOf(fake.state).open = true;
  await signedSale(call, 2);
  const counted = engineRead(page, "rewardsActivity");
  await page.evaluate(() => globalThis.localStorage.clear());
  await page.reload();
  await page.getByRole("heading", { level: 1, name: /^Invoice / }).waitFor({ timeout: 20_000 });
  await counted;
  await page.getByText("Still to pay").waitFor();
  assert.equal(await page.getByText("Your first eTIMS invoice is signed.").count(), 0, "two signed invoices are past the first");
  assert.deepEqual(page.problems, []);
});

test("a bill without an eTIMS invoice asks its supplier for eTIMS invoices on the supplier's phone", async () => {
  await fake.reset();
  rewardsOf(fake.state).open = true;
  const { page, call } = await pageOnSetUpBook(harness, "/", { viewport: { width: 1280, height: 900 } });
  const accounts = await call("listAccounts");
  const supplier = await call("upsertContact", [{ name: "Kamau Hardware", kind: "supplier", phone: "0712345678" }]);
  const bill = await call("createBill", [
    { contactId: supplier.id, issueDate: "2026-12-05", dueDate: "2026-12-20", lines: [{ description: "Nails", quantity: 1, unitPrice: 50_000, accountId: accounts.find((a) => a.code === "6300").id, taxClass: "non_vat" }] },
  ]);
  await call("issueBill", [bill.id, {}]);
  await page.goto(`/bills/${bill.id}`);
  const ask = page.getByRole("button", { name: "Ask your supplier for eTIMS invoices" });
  await ask.waitFor({ timeout: 20_000 });
  await ask.click();
  const dialog = page.getByRole("dialog", { name: "Ask your supplier for eTIMS invoices" });
  assert.match(await dialog.getByRole("textbox", { name: "Message" }).inputValue(), /^Please send our invoices as KRA eTIMS invoices so we can claim the VAT\./);
  await dialog.getByRole("link", { name: "Get your own link" }).waitFor();
  await shot(page, "ask-supplier");
  assert.deepEqual(page.problems, []);
});
