// The fiscal device's page on a Kenyan book in Chromium through the real engine,
// the desktop's eTIMS commands answered by the harness's scripted device: a
// computer not set up shows the set-up forms, which refuse what they can before
// asking the agent; a set-up KRA answered is checked by the person, then the
// device card, tills, daily close, till reports, journal and notices show what
// the agent holds; a day that cannot close says why.
// Screenshots go to build/web-screenshots/etims-device-*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import { NOT_SET_UP_STATUS } from "../../../tools/web-harness/etims-fake.mjs";
import { harnessForFile, pageOnSetUpBook, screenshots, waitUntil } from "./helpers.mjs";
import { pickDate } from "./sales-helpers.mjs";

const shot = screenshots("etims-device");
const harness = await harnessForFile();
const etims = harness.host.etims;

const now = Date.now();
const today = new Intl.DateTimeFormat("en-CA", { timeZone: "Africa/Nairobi" }).format(new Date(now));
const yesterday = new Intl.DateTimeFormat("en-CA", { timeZone: "Africa/Nairobi" }).format(new Date(now - 86_400_000));
const digits = (day) => day.replaceAll("-", "");

const SET_UP = {
  ...NOT_SET_UP_STATUS,
  configured: true,
  role: "master",
  environment: "production",
  tin: "P051234567X",
  bhfId: "00",
  serial: "SN-100",
  sdcId: "KRACU0100000001",
  mrcNo: "WIS00000001",
  taxpayerName: "Mama Mboga Stores",
  branchName: "Head office",
  online: true,
  lease: { mine: true, holderName: "Front desk", blockLeft: 42 },
  outbox: { queued: 2, failed: 1, oldestQueuedAt: null },
  offline: { since: null, days: 4, daysLimit: 5, amountKes: 120_000, amountLimitKes: 20_000_000, warning: false, blocked: false },
  lastSyncAt: new Date(now - 7 * 60_000).toISOString(),
  lastError: null,
};

const Z = [
  { date: digits(yesterday), rptNo: 12, state: "sent", receipts: 3, salesCents: 4_640_000, returnsCents: 116_000 },
  { date: "20260101", rptNo: 11, state: "queued", receipts: 1, salesCents: 58_000, returnsCents: 0 },
];
const X = {
  date: yesterday,
  generatedAt: new Date(now).toISOString(),
  zReportNo: 12,
  receipts: 3,
  firstRcptNo: 40,
  lastRcptNo: 42,
  sales: { count: 2, amountCents: 4_640_000, taxCents: 640_000 },
  returns: { count: 1, amountCents: 116_000, taxCents: 16_000 },
  netCents: 4_524_000,
  taxes: [{ taxType: "B", salesTaxableCents: 4_000_000, salesTaxCents: 640_000, returnsTaxableCents: 100_000, returnsTaxCents: 16_000 }],
};
const JOURNAL = {
  rows: [
    { ref: "CN-1", kind: "credit_note", originalRef: "INV-2", cuInvoiceNumber: "KRACU0100000001/42", invcNo: 42, curRcptNo: 42, totRcptNo: 90, receiptDateTime: `${yesterday}T16:20:00`, amountCents: 116_000, taxCents: 16_000, delivery: "queued", items: ["Cooking oil 1L"] },
    { ref: "INV-2", kind: "sale", originalRef: null, cuInvoiceNumber: "KRACU0100000001/41", invcNo: 41, curRcptNo: 41, totRcptNo: 89, receiptDateTime: `${yesterday}T11:05:00`, amountCents: 4_060_000, taxCents: 560_000, delivery: "sent", items: ["Maize flour 2kg", "Cooking oil 1L"] },
  ],
  next: null,
};

test("a computer not set up offers the three ways in, and the forms refuse what they can before asking the agent", async () => {
  etims.reset();
  const { page } = await pageOnSetUpBook(harness, "/settings/etims");
  const card = page.locator("[data-slot=etims-setup]");
  await card.getByText("Sign eTIMS receipts on this computer").waitFor();
  await card.getByRole("tab", { name: "Join as a till" }).waitFor();
  await card.getByRole("tab", { name: "Import from KRA's client" }).waitFor();
  await shot(page, "setup");

  const form = card.getByRole("tabpanel");
  await form.getByLabel("KRA PIN").fill("P05123456");
  await form.getByLabel("Branch ID").fill("7");
  await form.getByLabel("Device serial").fill("SN-100");
  await form.getByLabel("Name of this computer").fill("Front desk");
  await form.getByLabel("Business mobile number").fill("020 123 4567");
  await card.getByRole("button", { name: "Set up this computer" }).click();
  await card.getByText("A KRA PIN is a letter, 9 digits and a letter, like P051234567X").waitFor();
  await card.getByText("Two digits: 00 for the head office").waitFor();
  await card.getByText("Type a Kenyan mobile number, like 0712 345 678").waitFor();
  assert.equal(harness.host.calls.filter((call) => call.command === "etims_setup").length, 0, "nothing went to the agent");

  // The agent's own refusal is shown as it words it.
  etims.answer("etims_setup", () => {
    throw { code: "INVALID_INPUT", message: "Check the KRA PIN, branch ID, serial number and computer name." };
  });
  await form.getByLabel("KRA PIN").fill("p051 234 567x");
  await form.getByLabel("Branch ID").fill("00");
  await form.getByLabel("Business mobile number").fill("0712 345 678");
  await card.getByRole("button", { name: "Set up this computer" }).click();
  await card.getByText("Check the KRA PIN, branch ID, serial number and computer name.").waitFor();
  await shot(page, "setup-refused");

  await page.setViewportSize({ width: 390, height: 844 });
  await shot(page, "setup-390");
  await page.close();
});

test("the set-up starts with the KRA PIN the business gave", async () => {
  etims.reset();
  const { page } = await pageOnSetUpBook(harness, "/settings/etims", { prepare: (call) => call("setBusinessProfile", [{ taxId: "P051234567X" }]) });
  const form = page.locator("[data-slot=etims-setup]").getByRole("tabpanel");
  await form.getByLabel("Branch ID").waitFor({ timeout: 20_000 });
  await waitUntil(async () => (await form.getByLabel("KRA PIN").inputValue()) === "P051234567X");
  await shot(page, "setup-prefilled");
  await page.close();
});

test("a set-up KRA answered is checked, then the device, tills, close, reports, journal and notices show the agent's figures", async () => {
  etims.reset();
  let sent = null;
  etims.answer("etims_setup", (args) => {
    sent = args;
    etims.answer("etims_status", SET_UP);
    return SET_UP;
  });
  etims.answer("etims_tills", [
    { installId: "i-1", name: "Front desk", role: "master", pairedAt: now - 86_400_000, revoked: false, seenAt: now },
    { installId: "i-2", name: "Shop till", role: "till", pairedAt: now - 86_400_000, revoked: false, seenAt: now - 3 * 3_600_000 },
    { installId: "i-3", name: "Old laptop", role: "till", pairedAt: now - 86_400_000, revoked: true, seenAt: now - 30 * 86_400_000 },
  ]);
  etims.answer("etims_z_reports", Z);
  etims.answer("etims_x_report", (args) => (args.date === yesterday ? X : { ...X, date: args.date ?? today, zReportNo: null, receipts: 0, taxes: [] }));
  etims.answer("etims_plu_report", { date: today, rows: [], salesCents: 0, returnsCents: 0 });
  etims.answer("etims_journal", JOURNAL);
  etims.answer("etims_notices", { items: [{ title: "System maintenance", body: "eTIMS will be down on Sunday from 22:00 to 23:00.", date: today }] });
  etims.answer("etims_z_report", () => {
    throw { code: "INVALID_INPUT", message: "Close a completed day. Today's receipts are still open." };
  });

  const { page } = await pageOnSetUpBook(harness, "/settings/etims");
  await page.setViewportSize({ width: 1360, height: 900 });
  const form = page.locator("[data-slot=etims-setup]").getByRole("tabpanel");
  await form.getByLabel("KRA PIN").fill("p051 234 567x");
  await form.getByLabel("Branch ID").fill("00");
  await form.getByLabel("Device serial").fill(" SN-100 ");
  await form.getByLabel("Name of this computer").fill("Front desk ");
  await form.getByLabel("Business mobile number").fill("0712 345 678");
  await form.getByRole("button", { name: "Set up this computer" }).click();
  const confirm = page.locator("[data-slot=etims-confirm]");
  await confirm.getByText("Mama Mboga Stores").waitFor({ timeout: 5000 }).catch(async (error) => {
    await shot(page, "debug");
    throw error;
  });
  assert.deepEqual({ ...sent, apiBase: undefined }, { apiBase: undefined, environment: "production", tin: "P051234567X", bhfId: "00", serial: "SN-100", deviceName: "Front desk", phone: "254712345678" });
  await confirm.getByRole("button", { name: "Yes, use this device" }).click();

  const device = page.locator("[data-slot=etims-device]");
  await device.getByText("2 receipts waiting for KRA").waitFor();
  await device.getByText("This computer · 42 numbers ready").waitFor();
  await device.getByText("Updated 7 minutes ago").waitFor();
  await device.getByText("1 refused by KRA").waitFor();
  await device.getByText("Close to the offline limit. Connect to the internet soon.").waitFor();
  const tills = page.locator("[data-slot=etims-tills]");
  await tills.getByText("Shop till").waitFor();
  await tills.getByText("Seen 3 hours ago").waitFor();
  assert.equal(await tills.getByText("Old laptop").count(), 0, "a removed till is not listed");
  // Pairing: the code in fours, counted down, and a new one once it lapsed.
  let codes = 0;
  etims.answer("etims_pair_start", () => ({ code: `${"ABCD".repeat(9)}WXY${++codes}`, expiresAt: Date.now() + 2_500 }));
  await tills.getByRole("button", { name: "Add a till" }).click();
  const pairing = page.locator("[data-slot=etims-pairing]");
  await pairing.getByText("ABCD ABCD ABCD ABCD ABCD ABCD ABCD ABCD ABCD WXY1").waitFor();
  await pairing.getByText(/Expires in 0:0\d/).waitFor();
  await shot(page, "pairing");
  await pairing.getByText("This code has expired. Make a new one.").waitFor({ timeout: 5_000 });
  await pairing.getByRole("button", { name: "New code" }).click();
  await pairing.getByText("ABCD ABCD ABCD ABCD ABCD ABCD ABCD ABCD ABCD WXY2").waitFor();
  await page.keyboard.press("Escape");
  // Removing a till answers the list without it.
  etims.answer("etims_revoke_till", (args) => (args.installId === "i-2" ? [] : null));
  await tills.getByRole("button", { name: "Remove Shop till" }).click();
  await page.getByRole("dialog", { name: "Remove Shop till?" }).getByRole("button", { name: "Remove" }).click();
  await tills.getByText("No tills yet.").waitFor();

  const close = page.locator("[data-slot=etims-daily-close]");
  await close.getByText("Z12").waitFor();
  await close.getByText("Ksh 45,240").waitFor();
  await page.locator("[data-slot=etims-notices]").getByText("System maintenance").waitFor();

  const reports = page.locator("[data-slot=etims-till-reports]");
  await reports.getByText("No receipts on this day.").first().waitFor();
  await pickDate(page, reports, "Day", yesterday);
  await reports.getByText("Matches the Z-report").waitFor();
  await reports.getByText("Closed in Z-report 12").waitFor();
  await reports.getByText("45,240.00").first().waitFor();
  await shot(page, "device");

  await close.getByRole("button", { name: "Close the day" }).click();
  await page.getByText("Close a completed day. Today's receipts are still open.").waitFor();
  await shot(page, "close-refused");

  await reports.getByRole("button", { name: "Electronic journal" }).click();
  const journal = page.locator("[data-slot=etims-journal]");
  await journal.getByText("42 · KRACU0100000001/42").waitFor();
  await journal.getByText("−1,160.00").waitFor();
  // The receipt's time reads as the From and To fields beside it write days.
  const yesterdayWords = new Intl.DateTimeFormat("en-KE", { day: "numeric", month: "short", year: "numeric", timeZone: "UTC" }).format(new Date(`${yesterday}T00:00:00Z`));
  await journal.getByText(`${yesterdayWords} 16:20 · Credit note`).waitFor();
  assert.equal(await page.getByRole("button", { name: "Show more" }).count(), 0, "a last page shows no more");
  const asked = harness.host.calls.filter((call) => call.command === "etims_journal").at(-1);
  assert.equal(asked.args.search, undefined, "an empty search is not sent");
  await shot(page, "journal");
  // The export reads every page anew, 500 at a time, and saves the rows as CSV.
  harness.host.files.nextChoice = { name: "journal.csv" };
  await page.getByRole("button", { name: "Export CSV" }).click();
  await waitUntil(() => harness.host.files.written.has("journal.csv"));
  const csv = harness.host.files.written.get("journal.csv").toString("utf8");
  assert.equal(csv.split("\r\n")[0], "Receipt no.,CU invoice no.,Date and time,Kind,Reference,Original,Amount,VAT,KRA,Items");
  assert.ok(csv.includes("41,KRACU0100000001/41,"), csv);
  assert.ok(csv.endsWith("With KRA,Maize flour 2kg; Cooking oil 1L\r\n"), csv);
  assert.equal(harness.host.calls.filter((call) => call.command === "etims_journal").at(-1).args.limit, 500);
  await page.keyboard.press("Escape");

  await page.setViewportSize({ width: 390, height: 844 });
  await shot(page, "device-390");
  await page.close();
});

test("a device whose keys left the keychain offers only to set up again, and clears once confirmed", async () => {
  etims.reset();
  etims.answer("etims_status", { ...SET_UP, keysMissing: true, outbox: { queued: 3, failed: 0, oldestQueuedAt: null } });
  etims.answer("etims_reset", () => {
    etims.answer("etims_status", NOT_SET_UP_STATUS);
    return NOT_SET_UP_STATUS;
  });
  const { page } = await pageOnSetUpBook(harness, "/settings/etims");
  const keys = page.locator("[data-slot=etims-keys]");
  await keys.getByText("The eTIMS keys aren't on this computer").waitFor();
  await keys.getByText("3 receipts are still waiting for KRA. Send them from the old device first.").waitFor();
  assert.equal(await page.locator("[data-slot=etims-device]").count(), 0, "the device card stays away");
  await shot(page, "keys");
  await keys.getByRole("button", { name: "Set up again" }).click();
  await page.getByRole("dialog", { name: "Set eTIMS up again?" }).getByRole("button", { name: "Set up again" }).click();
  await page.getByText("Cleared. Set eTIMS up again.").waitFor();
  await page.locator("[data-slot=etims-setup]").getByText("Sign eTIMS receipts on this computer").waitFor();
  await page.close();
});
