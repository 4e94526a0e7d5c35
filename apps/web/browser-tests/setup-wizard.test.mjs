// The device-book road through set-up in Chromium against the real engine: a
// Kenyan shop of 2–19 people with two branches, cash and M-PESA with opening
// balances and a KRA PIN lands on home, and the book holds what was chosen.
import assert from "node:assert/strict";
import { mkdirSync, readFileSync } from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";
import { OFFLINE_LOG, startHarness } from "../../../tools/web-harness/index.mjs";
import { agreeAndCreate, fullPageShot, next, SHOTS } from "./helpers.mjs";

let harness;

before(async () => {
  mkdirSync(SHOTS, { recursive: true });
  harness = await startHarness();
});

after(async () => {
  await harness?.close();
});

function dayBefore(date) {
  const day = new Date(`${date}T00:00:00Z`);
  day.setUTCDate(day.getUTCDate() - 1);
  return day.toISOString().slice(0, 10);
}

async function shot(page, name) {
  await fullPageShot(page, path.join(SHOTS, `setup-${name}.png`));
}

test("a Kenyan shop with two branches, cash and M-PESA and a KRA PIN is set up and lands on home", async () => {
  const page = await harness.openPage("/setup");
  await page.getByRole("heading", { level: 1, name: "Set up your business" }).waitFor({ timeout: 20_000 });
  const businessId = harness.host.calls.find((call) => call.command === "db_request")?.args?.businessId;
  assert.ok(businessId, "the page asked its engine");
  // Branch names are asked only once the catalogue says the engine saves them.
  const catalogue = readFileSync(new URL("../src/engine/catalogue.generated.ts", import.meta.url), "utf8");
  const branchesServed = /"saveDimension": \{[^}]*served: true/.test(catalogue);

  // A field's error waits until the field is left; the others wait for Next. The
  // name takes the focus as the page opens, and nothing is red before it is left.
  await page.waitForFunction(() => globalThis.document.activeElement?.tagName === "INPUT", null, { timeout: 5_000 });
  assert.equal(await page.getByLabel("Business name").evaluate((input) => input === globalThis.document.activeElement), true);
  assert.equal(await page.getByText("Enter your business name").count(), 0, "no error before the name is left");
  await page.getByLabel("Business name").focus();
  await page.getByLabel("What does it do?").focus();
  await page.getByText("Enter your business name").waitFor();
  assert.equal(await page.getByText("Choose how many people work here").count(), 0, "an untouched field stays quiet");
  await page.getByRole("button", { name: "Next" }).click();
  await page.getByText("Choose how many people work here").waitFor();
  await page.getByLabel("Business name").fill("Mama Njeri Shop");
  await page.getByLabel("What does it do?").selectOption("shop");
  await page.getByRole("radio", { name: "2–19" }).check();
  await page.getByRole("radio", { name: "2", exact: true }).check();
  // Device books without the cloud skip "Where it lives"; the list marks where the user is.
  const stepList = page.getByRole("list", { name: "Steps" });
  assert.deepEqual((await stepList.getByRole("listitem").allInnerTexts()).map((t) => t.trim()), ["Your business", "Features", "Your money", "Details"]);
  assert.equal((await stepList.locator('[aria-current="step"]').innerText()).trim(), "Your business");
  await page.getByText("Step 1 of 4").waitFor();
  await shot(page, "1-business");
  await next(page, "What does your business use?");
  assert.equal((await stepList.locator('[aria-current="step"]').innerText()).trim(), "Features");

  await page.getByText("Picked for a shop with 2–19 people and 2 branches.").waitFor();
  if (branchesServed) {
    const second = page.getByLabel("BR02");
    assert.equal(await second.inputValue(), "Branch 2");
    await second.fill("Westlands");
  } else {
    assert.equal(await page.getByText("Branch names").count(), 0, "no branch names before the engine saves them");
  }
  await page.getByRole("button", { name: /More features · \d+/ }).click();
  await page.getByRole("switch", { name: "Quotes" }).click();
  await shot(page, "2-features");
  await next(page, "Your money");

  assert.ok(await page.getByRole("checkbox", { name: "Cash on hand", exact: true }).isChecked());
  assert.ok(await page.getByRole("checkbox", { name: "M-PESA", exact: true }).isChecked());
  await page.getByRole("textbox", { name: "Cash on hand" }).fill("1,500");
  await page.getByRole("textbox", { name: "M-PESA" }).fill("2,000.50");
  await shot(page, "3-money");
  await next(page, "Invoice and tax details");

  await page.getByLabel("KRA PIN").fill("p051 234 567x");
  await agreeAndCreate(page, () => shot(page, "4-details"));
  await shot(page, "5-home");

  const ask = async (method, args = []) => {
    const reply = await harness.books.request(businessId, method, args);
    assert.ok(reply.ok, `${method}: ${reply.message}`);
    return reply.result;
  };
  const company = await ask("company");
  assert.equal(company.name, "Mama Njeri Shop");
  assert.equal(company.currency, "KES");
  const profile = await ask("getBusinessProfile");
  assert.equal(profile.taxId, "P051234567X");
  const modules = Object.fromEntries((await ask("listModules")).map((m) => [m.id, m.requestedEnabled]));
  assert.equal(modules.quotes, true, "the toggle was kept");
  assert.equal(modules.dimensions, true);
  assert.equal(modules.hr, true);
  assert.equal(modules.approvals, false, "no cloud-only modules in device books");
  assert.equal(await ask("getMeta", ["cloud.openingPosted"]), "1");
  const accounts = await ask("listAccounts");
  const balances = await ask("balances", [{ to: company.startDate }]);
  const byRole = (role) => accounts.find((a) => a.role === role)?.id;
  const balanceOf = (id) => balances.find((row) => row.accountId === id)?.signed;
  assert.equal(balanceOf(byRole("cash")), 150_000);
  assert.equal(balanceOf(byRole("mobileMoney")), 200_050);
  assert.equal(balanceOf(byRole("openingBalances")), -350_050);
  const entries = await ask("listEntries", [{}]);
  assert.deepEqual(
    entries.map((e) => [e.date, e.memo, e.source]),
    [[dayBefore(company.startDate), "Opening balances", "opening"]],
  );
  if (branchesServed) {
    const branches = await ask("listDimensions", [{ kind: "branch" }]);
    assert.deepEqual(
      branches.map((b) => [b.code, b.name, b.isDefault]),
      [
        ["BR01", "Head office", true],
        ["BR02", "Westlands", false],
      ],
    );
  }
  assert.deepEqual(JSON.parse(await ask("getMeta", ["setup.profile"])), {
    kind: "shop",
    size: "small",
    staff: null,
    branches: 2,
    switching: false,
  });
  assert.deepEqual(
    page.problems.filter((problem) => !problem.includes(OFFLINE_LOG)),
    [],
  );
});
