// The tax screen on a VAT-registered Kenyan book with VAT postings, in Chromium
// through the real engine and the pack's workings in the core module: VAT is listed
// with its due chip, the sale without VAT is flagged, and opening VAT shows its table.
// Screenshots go to build/web-screenshots/tax-screen-*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import { harnessForFile, pageOnSetUpBook, screenshots } from "./helpers.mjs";
import { entryPoster } from "./tax-seeds.mjs";

const shot = screenshots("tax-screen");

// Mid-March in Nairobi: February's VAT return is due on the 20th, four days away.
const harness = await harnessForFile({ webService: true, clock: "2026-03-16T06:00:00Z" });

test("VAT with its due chip and the sales without VAT, then its working for February", async () => {
  const { page, call } = await pageOnSetUpBook(harness, "/");
  await call("setBusinessProfile", [{ vatRegistered: true }]);
  const post = await entryPoster(call);
  await post("2026-02-03", "Sale with VAT", [["1000", 1_160_000], ["4000", -1_000_000], ["2100", -160_000]]);
  await post("2026-02-10", "Stock bought with VAT", [["5000", 500_000], ["1300", 80_000], ["1000", -580_000]]);
  await post("2026-02-12", "Cash sale rung up without VAT", [["1000", 300_000], ["4000", -300_000]]);

  await page.setViewportSize({ width: 1280, height: 1000 });
  await page.goto("/tax");
  await page.getByRole("heading", { level: 1, name: "Tax" }).waitFor({ timeout: 20_000 });
  await page.getByText("VAT-registered · Kenya").waitFor();
  const list = page.locator("[data-slot=tax-workings]");
  const vat = list.getByRole("row").filter({ has: page.getByRole("link", { name: "VAT", exact: true }) });
  await vat.getByText("February 2026").waitFor();
  await vat.getByText(/^KSh\s?800\.00$/).waitFor(); // output 1,600 less input 800
  const chip = vat.locator("[data-slot=due-chip]");
  assert.equal(await chip.innerText(), "20 Mar · 4 days");
  assert.equal(await chip.getAttribute("data-soon"), "true", "due within the week");
  assert.equal(await list.getByRole("link", { name: "Turnover tax" }).count(), 0, "no turnover tax for a VAT-registered business");
  await page.getByRole("button", { name: "Not for your business (2)" }).waitFor();
  await shot(page, "list");

  await vat.getByRole("link", { name: "VAT", exact: true }).click();
  await page.waitForURL((url) => url.searchParams.get("open") === "ke.vat");
  const detail = page.locator("[data-slot=tax-working-detail]");
  const table = detail.locator("[data-slot=tax-result-table]");
  await table.getByRole("columnheader", { name: "VAT working" }).waitFor({ timeout: 10_000 });
  assert.match(await table.getByRole("row").filter({ hasText: "Output VAT (on sales)" }).innerText(), /KSh\s?1,600\.00/);
  assert.match(await table.getByRole("row").filter({ hasText: "VAT payable" }).innerText(), /KSh\s?800\.00/);
  const note = detail.locator("[data-slot=sales-without-vat]");
  assert.match(await note.innerText(), /KSh\s?3,000\.00 of sales has no VAT\. Check these sales before you file\./);
  assert.equal(await note.getByRole("link", { name: "Check sales" }).getAttribute("href"), "/money?dir=in&period=last-month");
  await page.getByText("Estimates to help you file. You or your accountant file with KRA; Tavoro never files for you.").waitFor();
  await shot(page, "vat-open");

  await page.setViewportSize({ width: 390, height: 844 });
  await shot(page, "vat-open-narrow");

  // A Kenyan book's other views are tabs that the address remembers.
  await page.setViewportSize({ width: 1280, height: 1000 });
  const tabs = page.getByRole("tablist", { name: "Tax views" });
  await tabs.getByRole("tab", { name: /Purchase invoice check/ }).click();
  await page.waitForURL((url) => url.searchParams.get("view") === "shield");
  await page.getByText("At risk", { exact: true }).waitFor();
  await tabs.getByRole("tab", { name: "iTax files" }).click();
  await page.waitForURL((url) => url.searchParams.get("view") === "exports");
  assert.equal(await page.locator("[data-slot=tax-workings]").count(), 0, "the taxes view is left for the files");
  await shot(page, "itax-files");
  await tabs.getByRole("tab", { name: "Taxes" }).click();
  await page.waitForURL((url) => !url.searchParams.has("view"));
  await page.locator("[data-slot=tax-workings]").waitFor();
});

test("a business not registered for VAT: turnover tax applies, VAT waits under what isn't for it, income tax is projected", async () => {
  const { page, call } = await pageOnSetUpBook(harness, "/");
  const accounts = await call("listAccounts");
  const id = (code) => accounts.find((account) => account.code === code).id;
  await call("postEntry", [
    { date: "2026-02-05", memo: "February takings", source: "manual", lines: [{ accountId: id("1000"), amount: 10_000_000 }, { accountId: id("4000"), amount: -10_000_000 }] },
  ]);

  await page.setViewportSize({ width: 1280, height: 1000 });
  await page.goto("/tax?open=ke.vat");
  await page.getByRole("heading", { level: 1, name: "Tax" }).waitFor({ timeout: 20_000 });
  await page.getByText("Turnover tax · not VAT-registered · Kenya").waitFor();
  const list = page.locator("[data-slot=tax-workings]");
  const tot = list.getByRole("row").filter({ has: page.getByRole("link", { name: "Turnover tax" }) });
  await tot.getByText(/^KSh\s?1,500\.00$/).waitFor(); // 1.5% of February's 100,000
  assert.match(await tot.innerText(), /February 2026/);
  assert.match(await list.innerText(), /Only if you're not on turnover tax/, "income tax reads as the alternative to turnover tax");

  // The address opened VAT, which sits in the open list of what isn't for the business.
  const notForYou = page.getByRole("button", { name: "Not for your business (2)" });
  assert.equal(await notForYou.getAttribute("aria-expanded"), "true");
  await page.getByText("You're not VAT-registered, so VAT returns don't apply.").first().waitFor();
  const detail = page.locator("[data-slot=tax-working-detail]");
  assert.equal(await detail.getByRole("link", { name: "Change in Settings" }).getAttribute("href"), "/settings/business");
  await shot(page, "not-registered");

  await list.getByRole("link", { name: "Income tax" }).click();
  await detail.getByRole("heading", { name: "Income tax" }).waitFor();
  await detail.getByText("Projected: 75 days so far, scaled up to a full year at the same pace.").waitFor();
  await detail.locator("[data-slot=tax-result-table]").getByRole("row", { name: /Projected profit for the full year/ }).waitFor();
  assert.equal(await detail.getByText(/projected to a full year at the same pace\. The estimate firms up/).count(), 0, "the note says what the warning would");
  await shot(page, "income-tax");
  await page.setViewportSize({ width: 390, height: 844 });
  await shot(page, "income-tax-narrow");
});
