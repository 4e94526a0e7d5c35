// The device book's whole road as one run in Chromium through the real engine,
// with the page's and the engine's clocks fixed: set-up of a Kenyan shop, its
// first home, a sale with a receipt photo from the quick-add sheet, the month
// figures moving, last month locked from the home's close card on the 5th of
// the next month, and the desktop sign-in through the browser hand-off.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { OFFLINE_LOG, startHarness } from "../../../tools/web-harness/index.mjs";
import { next, receiptPng, screenshots, signInThroughBrowser } from "./helpers.mjs";

// 10:00 in Nairobi on 20 May 2026, then 10:00 on 5 June.
const MAY_20 = "2026-05-20T07:00:00.000Z";
const JUNE_5 = "2026-06-05T07:00:00.000Z";
const EMAIL = "njeri@example.com";
const shot = screenshots("road1");
let harness;

before(async () => {
  harness = await startHarness({ webService: true, clock: MAY_20 });
});

after(async () => {
  harness?.host.auth.reset();
  await harness?.close();
});

test("a device book from set-up to a locked month and a desktop sign-in", async () => {
  const page = await harness.openPage("/setup");
  await page.setViewportSize({ width: 1360, height: 900 });
  await page.getByRole("heading", { level: 1, name: "Set up your business" }).waitFor({ timeout: 20_000 });
  const businessId = harness.host.calls.find((call) => call.command === "db_request")?.args?.businessId;
  const ask = async (method, args = []) => {
    const reply = await harness.books.request(businessId, method, args);
    assert.ok(reply.ok, `${method}: ${reply.message}`);
    return reply.result;
  };

  // Set-up: a shop of 2–19 people with two branches, cash and M-PESA, a KRA PIN.
  await page.getByRole("button", { name: "Next" }).click();
  await page.getByLabel("Business name").fill("Mama Njeri Shop");
  await page.getByLabel("What does it do?").selectOption("shop");
  await page.getByRole("radio", { name: "2–19" }).check();
  await page.getByRole("radio", { name: "2", exact: true }).check();
  await shot(page, "1-business");
  // With the cloud on offer a team is asked where its books live: on this device.
  await next(page, "Where should it live?");
  await page.getByRole("radio", { name: /^This device/ }).check();
  await page.getByText("Only you can work in device books.").waitFor();
  await shot(page, "2-where");
  await next(page, "What does your business use?");
  await page.getByText("Picked for a shop with 2–19 people and 2 branches.").waitFor();
  await next(page, "Your money");
  await page.getByRole("textbox", { name: "Cash on hand" }).fill("1,500");
  await page.getByRole("textbox", { name: "M-PESA" }).fill("2,000");
  await shot(page, "3-money");
  await next(page, "Invoice and tax details");
  await page.getByLabel("KRA PIN").fill("P051234567X");
  await page.getByRole("checkbox", { name: /I agree to the/ }).check();
  await page.getByRole("button", { name: "Create business" }).click();
  await page.waitForURL((url) => url.pathname === "/", { timeout: 20_000 });

  // The first home: both money chips and the steps to get started.
  const moneyTile = page.locator('[data-tile="moneyNow"]');
  await moneyTile.getByRole("link", { name: /^Cash on hand · KSh 1,500/ }).waitFor({ timeout: 20_000 });
  await moneyTile.getByRole("link", { name: /^M-PESA · KSh 2,000/ }).waitFor();
  await page.locator('[data-tile="getStarted"]').getByText("Get started").waitFor();
  await moneyTile.getByText("Nothing recorded this month yet.").waitFor();
  const home = await page.locator("[data-lens]").innerText();
  assert.match(home, /Good morning/, "10:00 in Nairobi is morning");
  assert.match(home, /Mama Njeri Shop · 20 May 2026/, "the home's date is the fixed clock's");
  await shot(page, "4-home");
  const company = await ask("company");
  assert.equal(company.name, "Mama Njeri Shop");
  assert.equal((await ask("getBusinessProfile")).taxId, "P051234567X");

  // A sale from the header's New, with a receipt photo.
  await page.getByRole("button", { name: "New", exact: true }).click();
  const quickAdd = page.getByRole("dialog", { name: "What do you want to record?" });
  await quickAdd.getByRole("button", { name: "Record a sale" }).click();
  await quickAdd.waitFor({ state: "detached" });
  const dialog = page.getByRole("dialog", { name: "Record money in" });
  await dialog.getByRole("textbox", { name: "How much?" }).fill("1,160");
  await dialog.getByRole("combobox", { name: "What was it for?" }).fill("Sales");
  await page.getByRole("option", { name: /^Sales/ }).first().click();
  await dialog.getByRole("textbox", { name: /Note/ }).fill("Sold 2 bags of flour");
  await dialog.locator('[data-slot="receipt"] input[type="file"]:not([capture])').setInputFiles({
    name: "receipt.png",
    mimeType: "image/png",
    buffer: receiptPng(),
  });
  await dialog.getByText("Receipt photo added").waitFor();
  await shot(page, "5-sale");
  await dialog.getByRole("button", { name: "Save to my books" }).click();
  await dialog.waitFor({ state: "detached", timeout: 10_000 });
  await page.getByText(/Saved: KSh 1,160 · Sold 2 bags of flour/).waitFor({ timeout: 10_000 });

  // The month's figures move, and the sale stands on the fixed day with its photo.
  const moneyIn = moneyTile.getByRole("link", { name: /^Money in/ });
  await moneyIn.getByText("KSh 1,160", { exact: true }).waitFor({ timeout: 10_000 });
  await moneyTile.getByRole("link", { name: /^Cash on hand · KSh 2,660|^M-PESA · KSh 3,160/ }).waitFor();
  await moneyTile.getByRole("img", { name: "Money in and out over six months" }).getByText("May").waitFor();
  // Each money line once, newest first: the sale today, then the two opening balances.
  const recent = page.locator('[data-tile="recent"] li');
  await recent.first().getByText("Sold 2 bags of flour").waitFor();
  assert.deepEqual(
    (await recent.allInnerTexts()).map((row) => row.replace(/\s+/g, " ").trim()).sort(),
    ["Opening balances 30 Apr KSh 1,500", "Opening balances 30 Apr KSh 2,000", "Sold 2 bags of flour Today KSh 1,160"],
  );
  await shot(page, "6-home-after-sale");
  const entries = await ask("listEntries", [{ from: "2026-01-01", to: "2026-12-31" }]);
  const sale = entries.find((entry) => entry.memo === "Sold 2 bags of flour");
  assert.ok(sale, "the sale is in the journal");
  assert.equal(sale.date, "2026-05-20", "dated the page's fixed today");
  const photos = await ask("listAttachments", [sale.id]);
  assert.deepEqual(
    photos.map((photo) => photo.mime),
    ["image/jpeg"],
    "the photo is kept as a JPEG on the sale",
  );
  assert.match(photos[0].createdAt, /^2026-05-20T07:0/, "the engine's clock is the fixed one");

  // On the 5th of June the home offers May's close; locking it from there locks May.
  await harness.setClock(JUNE_5);
  await page.reload({ waitUntil: "load" });
  const closeTile = page.locator('[data-tile="close"]');
  await closeTile.getByText("Close May").waitFor({ timeout: 20_000 });
  await page.getByText("Mama Njeri Shop · 5 Jun 2026").waitFor();
  await shot(page, "7-close-card");
  await closeTile.getByRole("button", { name: "Start close" }).click();
  const lock = page.getByRole("dialog", { name: /^Lock up to 31 May/ });
  await lock.waitFor();
  await shot(page, "8-lock-dialog");
  await lock.getByRole("button", { name: "Lock books" }).click();
  await lock.waitFor({ state: "detached", timeout: 10_000 });
  assert.equal((await ask("company")).lockDate, "2026-05-31");
  await closeTile.getByText("May is closed and locked.").waitFor({ timeout: 10_000 });
  await shot(page, "9-home-locked");
  const [locked] = await ask("lockHistory");
  assert.equal(locked.action, "lock");
  assert.match(locked.at, /^2026-06-05T07:/, "locked at the moved clock");

  // Desktop sign-in: the browser hand-off against the fake service.
  fake().addUser({ email: EMAIL });
  await page.goto("/signin");
  await signInThroughBrowser(harness, page, EMAIL);
  await page.getByText(`Signed in as ${EMAIL}`).waitFor({ timeout: 20_000 });
  await shot(page, "10-signed-in");
  assert.ok(harness.host.auth.token, "the shell keeps the session token");
  assert.deepEqual(
    page.problems.filter((problem) => !problem.includes(OFFLINE_LOG)),
    [],
  );
});

function fake() {
  return harness.webService;
}
