// The group page in Chromium through the real engine: a Kenyan parent and a South
// African sister book on this device, the set-up saved with the sister's accounts
// matched, a rate refused by the engine and then saved, the sister's figures read
// from its own book into the group report, a period locked and unlocked, a sister
// whose books are not on this device, and the page 390 px wide. Screenshots go to
// build/web-screenshots/group-*.png.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { REPO_ROOT } from "../../../tools/web-harness/paths.mjs";
import { engineCall, harnessForFile, kenyanBook, newBusinessId, screenshots, setUpDeviceBook, SHOTS } from "./helpers.mjs";

// A fixed day after the entries of March and April that the books are given.
const CLOCK = "2026-05-20T07:00:00Z";
const harness = await harnessForFile({ clock: CLOCK });
const shot = screenshots("group");
// What a person sees of a long page at one time: the viewport, scrolled to `locator`.
async function seen(page, name, locator) {
  await locator.scrollIntoViewIfNeeded();
  await page.screenshot({ path: path.join(SHOTS, `group-${name}.png`) });
}
const ZA = JSON.parse(readFileSync(path.join(REPO_ROOT, "apps", "web", "src", "packs", "za.json"), "utf8"));
// Nairobi's date, which is the Kenyan book's today.
const TODAY = new Date(Date.parse(CLOCK) + 3 * 3_600_000).toISOString().slice(0, 10);
const YEAR = TODAY.slice(0, 4);

function southAfricanBook(name) {
  return {
    name,
    packId: ZA.id,
    packVersion: ZA.version,
    currency: ZA.currency.code,
    fiscalYearStart: ZA.fiscalYearStart,
    startDate: `${YEAR}-01-01`,
    accounts: ZA.chartOfAccounts,
    rules: ZA.defaultRules,
  };
}

async function post(call, date, memo, lines) {
  const accounts = await call("listAccounts");
  const id = (code) => accounts.find((account) => account.code === code).id;
  await call("postEntry", [{ date, memo, source: "manual", lines: lines.map(([code, amount]) => ({ accountId: id(code), amount })) }]);
}

async function choose(page, label, option) {
  await page.getByRole("combobox", { name: label, exact: true }).click();
  await page.getByRole("option", { name: option, exact: true }).click();
}

const toast = (page, text) => page.getByText(text, { exact: true }).first().waitFor({ timeout: 15_000 });

test("a group of two books: set up, matched, a rate, the report from both books, a lock and an unlock", async () => {
  const { page, businessId } = await setUpDeviceBook(harness, "Mama Holdings", `${YEAR}-01-01`);
  const parent = (method, args = []) => engineCall(harness, businessId, method, args);
  const sisterId = newBusinessId();
  const sister = (method, args = []) => engineCall(harness, sisterId, method, args);
  await sister("setupCompany", [southAfricanBook("Cape Traders")]);
  await parent("setModuleEnabled", ["consolidation", true]);
  await post(parent, `${YEAR}-03-02`, "Sales", [["1000", 1_000_000], ["4000", -1_000_000]]);
  await post(sister, `${YEAR}-03-05`, "Owner's money in", [["1020", 500_000], ["3000", -500_000]]);
  await post(sister, `${YEAR}-04-10`, "Sales", [["1020", 200_000], ["4000", -200_000]]);
  // The sister is a business this device knows, as it would be once opened here.
  await page.evaluate((id) => {
    const list = JSON.parse(localStorage.getItem("tavoro.businesses"));
    const at = new Date().toISOString();
    list.push({ id, mode: "device", name: "Cape Traders", packId: "za", createdAt: at, openedAt: at, lastBackupAt: null });
    localStorage.setItem("tavoro.businesses", JSON.stringify(list));
  }, sisterId);

  await page.goto(`${new URL(page.url()).origin}/group`, { waitUntil: "load" });
  await page.getByRole("heading", { level: 1, name: "Group" }).waitFor({ timeout: 20_000 });
  // No set-up yet: the set-up tab only, started from this book's name and chart.
  assert.equal(await page.getByLabel("Group name").inputValue(), "Mama Holdings group");
  await page.getByText("Parent company", { exact: true }).waitFor();
  assert.equal(await page.getByRole("tab").count(), 0);
  await page.locator('[data-slot="left-to-match"]').filter({ hasText: "All matched" }).waitFor();
  await seen(page, "empty", page.getByLabel("Group name"));

  await page.getByRole("button", { name: "Add a sister company" }).click();
  const dialog = page.getByRole("dialog", { name: "Add a sister company" });
  await dialog.getByRole("button", { name: "Cape Traders" }).click();
  await dialog.waitFor({ state: "hidden" });
  const company = page.locator('[data-slot="group-company"]').filter({ hasText: "Cape Traders" });
  await company.getByText("On this device").waitFor();
  await company.getByText("ZAR", { exact: true }).waitFor();
  // A share the screen cannot read stays marked and keeps the old value.
  await page.getByLabel("Share owned").fill("100.5");
  await page.getByLabel("Share owned").press("Tab");
  assert.equal(await page.getByLabel("Share owned").getAttribute("aria-invalid"), "true");
  await page.getByLabel("Share owned").fill("60");
  await page.getByLabel("Share owned").press("Tab");

  await choose(page, "Company", "Cape Traders");
  await page.getByRole("button", { name: /^Use \d+ suggestions$/ }).click();
  await page.locator('[data-slot="left-to-match"]').filter({ hasText: "All matched" }).waitFor();
  await seen(page, "setup", page.locator('[data-slot="group-companies"]'));
  await page.getByRole("button", { name: "Save setup" }).click();
  await toast(page, "Group setup saved");
  // The first save opens the reports.
  await page.getByRole("tab", { name: "Reports", selected: true }).waitFor();
  const saved = await parent("groupSetup");
  assert.equal(saved.setup.entities[1].ownershipBps, 6000);
  assert.deepEqual(saved.setup.entities[1].book, { mode: "device", id: sisterId });

  // Without rates the engine refuses to combine the sister's rand; the page shows its sentence.
  await page.locator('[data-slot="group-refusal"]').waitFor({ timeout: 20_000 });
  assert.match(await page.locator('[data-slot="group-refusal"]').innerText(), /^Enter the exchange rates for Cape Traders/);
  await shot(page, "no-rates");

  await page.getByRole("tab", { name: "Setup" }).click();
  const rates = page.locator('[data-slot="group-rates"]');
  await rates.getByText("KES for one unit of each company's currency, for the period ending on the date shown.").waitFor();
  await rates.getByLabel("At the period end for Cape Traders").fill("0");
  await rates.getByRole("button", { name: "Save rates" }).click();
  await rates.getByText("Enter each rate as a number above zero.").waitFor();
  // Above a million the screen sends it and the engine refuses it.
  await rates.getByLabel("At the period end for Cape Traders").fill("1,000,001");
  await rates.getByLabel("Average for the period for Cape Traders").fill("7.1");
  await rates.getByLabel("At the start for Cape Traders").fill("7");
  await rates.getByLabel("When the capital was put in for Cape Traders").fill("6.9");
  await rates.getByRole("button", { name: "Save rates" }).click();
  await rates.locator('[data-slot="rates-refusal"]').filter({ hasText: "Check the exchange rates for Cape Traders" }).waitFor();
  await seen(page, "rate-refused", rates);
  await rates.getByLabel("At the period end for Cape Traders").fill("7.2");
  await rates.getByRole("button", { name: "Save rates" }).click();
  await toast(page, "Rates saved");
  const view = await parent("groupSetup");
  assert.deepEqual(view.rates[0].rates, [{ entityId: "cape-traders", closing: 7_200_000, average: 7_100_000, opening: 7_000_000, historical: 6_900_000 }]);

  await page.getByRole("tab", { name: "Reports" }).click();
  const report = page.getByRole("table", { name: "Profit and loss" });
  await report.waitFor({ timeout: 20_000 });
  const profit = await report.innerText();
  // KSh 10,000 of the parent's sales and R 2,000 of the sister's at 7.1.
  assert.match(profit, /Sales/);
  assert.match(profit, /24,200/);
  await shot(page, "report");
  await page.getByRole("radio", { name: "Eliminations" }).click();
  await page.locator('[data-slot="eliminations"]').waitFor();
  await shot(page, "eliminations");
  await page.getByRole("radio", { name: "Balance sheet" }).click();
  await page.getByRole("table", { name: "Balance sheet" }).waitFor();

  // A lock reads the sister again and keeps the figures.
  await page.getByRole("button", { name: "Lock period" }).click();
  const lockDialog = page.getByRole("dialog", { name: "Lock this group period?" });
  await lockDialog.getByText("The figures are kept as they are now.", { exact: false }).waitFor();
  await lockDialog.getByRole("button", { name: "Lock", exact: true }).click();
  await toast(page, "Period locked");
  const badge = page.locator('[data-slot="lock-badge"]');
  await badge.waitFor();
  assert.match(await badge.innerText(), /^Locked \S/);
  assert.doesNotMatch(await badge.innerText(), / by /, "a desktop lock names no member");
  assert.equal((await parent("groupSetup")).locks.length, 1);
  // Later entries in the sister's books do not move a locked period.
  await post(sister, `${YEAR}-05-01`, "More sales", [["1020", 100_000], ["4000", -100_000]]);
  await page.reload();
  await page.getByRole("radio", { name: "Profit and loss" }).click();
  assert.match(await page.getByRole("table", { name: "Profit and loss" }).innerText(), /24,200/);
  await shot(page, "locked");

  await page.getByRole("button", { name: "Unlock period" }).click();
  await page.getByRole("dialog", { name: "Unlock this group period?" }).getByRole("button", { name: "Unlock", exact: true }).click();
  await toast(page, "Period unlocked");
  await badge.waitFor({ state: "detached" });
  assert.equal((await parent("groupSetup")).locks.length, 0);
  // Unlocked, the report follows the sister's books again: R 1,000 more at 7.1.
  await page.getByRole("table", { name: "Profit and loss" }).filter({ hasText: "31,300" }).waitFor({ timeout: 20_000 });

  await page.setViewportSize({ width: 390, height: 844 });
  await page.getByRole("table", { name: "Profit and loss" }).waitFor();
  await shot(page, "narrow");
  await page.getByRole("tab", { name: "Setup" }).click();
  await page.locator('[data-slot="group-companies"]').waitFor();
  await seen(page, "narrow-companies", page.locator('[data-slot="group-company"]').nth(1));
  await seen(page, "narrow-matching", page.locator('[data-slot="group-matching"]'));
  await seen(page, "narrow-rates", page.locator('[data-slot="group-rates"]'));
  await page.setViewportSize({ width: 1360, height: 900 });

  // On a device without the sister's books the report waits and says why.
  await page.evaluate((id) => {
    const list = JSON.parse(localStorage.getItem("tavoro.businesses")).filter((business) => business.id !== id);
    localStorage.setItem("tavoro.businesses", JSON.stringify(list));
  }, sisterId);
  await page.goto(`${new URL(page.url()).origin}/group`, { waitUntil: "load" });
  const problem = page.locator('[data-slot="sister-problem"]');
  await problem.waitFor({ timeout: 20_000 });
  assert.equal(
    (await problem.innerText()).trim(),
    "The books of Cape Traders are not on this device. Open the group reports on a device that has them.",
  );
  assert.equal(await page.getByRole("table", { name: "Profit and loss" }).count(), 0, "no report without every company");
  assert.equal(await page.getByRole("button", { name: "Lock period" }).count(), 0);
  await shot(page, "not-on-device");
  assert.deepEqual(page.problems, []);
});

test("unmatched balances: the notice, the engine's refusal to lock, matching them, and a pair the screen will not save half done", async () => {
  const { page, businessId } = await setUpDeviceBook(harness, "Mama Holdings", `${YEAR}-01-01`);
  const parent = (method, args = []) => engineCall(harness, businessId, method, args);
  const sisterId = newBusinessId();
  const sister = (method, args = []) => engineCall(harness, sisterId, method, args);
  await sister("setupCompany", [kenyanBook("Duka Ltd", `${YEAR}-01-01`)]);
  await parent("setModuleEnabled", ["consolidation", true]);
  await post(sister, `${YEAR}-03-05`, "Owner's money in", [["1020", 500_000], ["3000", -500_000]]);
  // Duka owes the parent for rent: one side in each book.
  await post(parent, `${YEAR}-04-01`, "Rent charged to Duka", [["1100", 300_000], ["4200", -300_000]]);
  await post(sister, `${YEAR}-04-01`, "Rent owed to Mama", [["6000", 300_000], ["2000", -300_000]]);
  // A saved group whose chart holds every parent account but leaves the sister's bank account unmatched.
  const parentChart = await parent("listAccounts");
  const sisterChart = await sister("listAccounts");
  const accounts = parentChart.map((account) => ({ code: account.code, name: account.name, type: account.type, cashFlow: account.role === "bank" || account.role === "cash" || account.role === "mobileMoney" ? "cash" : "operating" }));
  const entity = (id, name, book) => ({ id, name, currency: "KES", ownershipBps: 10_000, book, investmentAccountIds: [], capitalAccountIds: [], preAcquisitionEarnings: 0 });
  await parent("saveGroupSetup", [{
    name: "Mama group",
    currency: "KES",
    entities: [entity("parent", "Mama Holdings", null), entity("duka", "Duka Ltd", { mode: "device", id: sisterId })],
    accounts,
    mappings: [
      ...parentChart.map((account) => ({ entityId: "parent", accountId: account.id, groupCode: account.code })),
      ...sisterChart.filter((account) => account.code !== "1020").map((account) => ({ entityId: "duka", accountId: account.id, groupCode: account.code })),
    ],
    pairs: [],
  }]);
  await page.evaluate((id) => {
    const list = JSON.parse(localStorage.getItem("tavoro.businesses"));
    const at = new Date().toISOString();
    list.push({ id, mode: "device", name: "Duka Ltd", packId: "ke", createdAt: at, openedAt: at, lastBackupAt: null });
    localStorage.setItem("tavoro.businesses", JSON.stringify(list));
  }, sisterId);

  await page.goto(`${new URL(page.url()).origin}/group?view=worth`, { waitUntil: "load" });
  const notice = page.locator('[data-slot="unmapped"]');
  await notice.waitFor({ timeout: 20_000 });
  assert.match(await notice.innerText(), /1 account has no group account/);
  assert.match(await notice.innerText(), /Their balances show on the Unmapped lines until you match them\./);
  await page.getByRole("table", { name: "Balance sheet" }).waitFor();
  await shot(page, "unmapped");

  await page.getByRole("button", { name: "Lock period" }).click();
  await page.getByRole("dialog", { name: "Lock this group period?" }).getByRole("button", { name: "Lock", exact: true }).click();
  await page.locator('[data-slot="lock-refusal"]').filter({ hasText: "Map every account with a balance to the group chart before locking" }).waitFor();
  await shot(page, "lock-refused");
  await page.getByRole("dialog", { name: "Lock this group period?" }).getByRole("button", { name: "Cancel" }).click();
  assert.equal((await parent("groupSetup")).locks.length, 0, "nothing was locked");

  await notice.getByRole("button", { name: "Match accounts" }).click();
  await page.getByRole("tab", { name: "Setup", selected: true }).waitFor();
  await choose(page, "Company", "Duka Ltd");
  await page.locator('[data-slot="left-to-match"]').filter({ hasText: "1 left to match" }).waitFor({ timeout: 20_000 });
  await page.getByRole("button", { name: "Use 1 suggestion" }).click();
  await page.locator('[data-slot="left-to-match"]').filter({ hasText: "All matched" }).waitFor();

  // A pair without its accounts blocks the save until it is finished or discarded.
  await page.getByRole("button", { name: "Add a pair" }).click();
  const problems = page.locator('[data-slot="setup-problems"]');
  await problems.getByText("Choose the accounts on both sides of Owed between companies: Mama Holdings and Duka Ltd.").waitFor();
  assert.equal(await page.getByRole("button", { name: "Save setup" }).isDisabled(), true);
  await seen(page, "pair-problem", page.locator('[data-slot="group-pair"]'));
  await choose(page, "Add to Accounts of Mama Holdings", "1100 · Customers owe us (receivables)");
  await choose(page, "Add to Accounts of Duka Ltd", "2000 · We owe suppliers (payables)");
  await problems.waitFor({ state: "detached" });
  await page.getByRole("button", { name: "Save setup" }).click();
  await toast(page, "Group setup saved");
  const pair = (await parent("groupSetup")).setup.pairs[0];
  assert.equal(pair.name, "Owed between companies: Mama Holdings and Duka Ltd");
  assert.deepEqual([pair.a.entityId, pair.a.accountIds.length, pair.b.entityId, pair.b.accountIds.length], ["parent", 1, "duka", 1]);
  // An edit can be taken back to what is saved.
  await page.getByLabel("Group name").fill("");
  await problems.getByText("Enter a group name.").waitFor();
  await page.getByRole("button", { name: "Discard changes" }).click();
  assert.equal(await page.getByLabel("Group name").inputValue(), "Mama group");
  assert.equal(await page.getByRole("button", { name: "Save setup" }).isDisabled(), true, "nothing changed");

  await page.getByRole("tab", { name: "Reports" }).click();
  await page.getByRole("radio", { name: "Eliminations" }).click();
  const eliminations = page.locator('[data-slot="eliminations"]');
  await eliminations.getByRole("heading", { name: "Owed between companies: Mama Holdings and Duka Ltd" }).waitFor({ timeout: 20_000 });
  assert.match(await eliminations.innerText(), /KSh 3,000/);
  await shot(page, "pair-eliminated");
  await page.getByRole("radio", { name: "Balance sheet" }).click();
  await page.getByRole("tab", { name: "Reports" }).click();
  await page.getByRole("table", { name: "Balance sheet" }).waitFor({ timeout: 20_000 });
  await notice.waitFor({ state: "detached" });
  await page.getByRole("button", { name: "Lock period" }).click();
  await page.getByRole("dialog", { name: "Lock this group period?" }).getByRole("button", { name: "Lock", exact: true }).click();
  await toast(page, "Period locked");
  assert.equal((await parent("groupSetup")).locks.length, 1);
  assert.deepEqual(page.problems, []);
});
