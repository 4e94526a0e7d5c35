// Cloud books' homes in Chromium through the books server of the fake service, on a fixed
// day: the owner of a team sees "Team activity" from the audit log, each row as who did
// what and when; a salesperson, who may not read the month's money, sees the month's
// sales instead; an owner alone keeps "Recent". Screenshots go to
// build/web-screenshots/home-team-*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import { harnessForFile, screenshots, setUpCloudBook } from "./helpers.mjs";
import { cloudCaller, opener } from "./people-seeds.mjs";

const OWNER = "wanjiku@example.com";
const SELLER = "otieno@example.com";
const BOOK = "Duka la Timu";
const shot = screenshots("home-team");
const harness = await harnessForFile({ webService: true, clock: "2026-05-20T07:00:00Z" });
const fake = harness.webService;
const ok = cloudCaller(fake);
const DESKTOP = { width: 1360, height: 1000 };

async function book(members) {
  fake.addUser({ email: OWNER, twoFactor: true, name: "Wanjiku Kamau" });
  fake.addUser({ email: SELLER, name: "Otieno Achieng" });
  const made = fake.addBook({ owner: OWNER, name: BOOK, members });
  await setUpCloudBook(fake, made, { owner: OWNER, name: BOOK });
  return made;
}

test("the owner of a team sees what the team did; a salesperson sees the month's sales", async () => {
  const made = await book([{ email: SELLER, role: "custom", perms: ["sales.view", "sales.edit", "people.view"] }]);
  await ok(made, OWNER, "setModuleEnabled", ["quotes", true]);
  await ok(made, SELLER, "createInvoice", [{ customerName: "Amani Traders", issueDate: "2026-05-18", dueDate: "2026-06-17", lines: [{ description: "Maize flour", quantity: 10, unitPrice: 250_000, taxRateBps: 0 }] }]);
  const open = opener(harness, fake, made, BOOK);

  const owner = await open(OWNER, "/", /Good (morning|afternoon|evening)/, DESKTOP);
  const activity = owner.locator('[data-tile="activity"]');
  await activity.getByText("Team activity").waitFor({ timeout: 30_000 });
  const rows = activity.getByRole("list", { name: "Team activity" }).getByRole("listitem");
  await rows.first().waitFor({ timeout: 20_000 });
  const texts = await rows.allInnerTexts();
  assert.ok(texts.length <= 6, "six rows at most");
  assert.ok(texts.some((text) => /^Otieno Achieng \S/.test(text)), `a row names the salesperson: ${texts.join(" | ")}`);
  assert.ok(texts.every((text) => /\d\d:\d\d$/.test(text.trim())), "today's rows show the time of day");
  await activity.getByRole("link", { name: "See all" }).waitFor();
  await shot(owner, "owner");

  const seller = await open(SELLER, "/", /Good (morning|afternoon|evening)/, DESKTOP);
  await seller.locator('[data-lens="sales"]').waitFor({ timeout: 30_000 });
  const card = seller.locator('[data-tile="salesGlance"]');
  await card.getByText("Invoiced").waitFor({ timeout: 20_000 });
  assert.match(await card.innerText(), /Invoiced\s+KSh 25,000[\s\S]*Collected\s+KSh 0[\s\S]*0 open quotes/);
  await shot(seller, "sales");
});

test("an owner alone keeps the recent money", async () => {
  fake.addUser({ email: "solo@example.com", twoFactor: true, name: "Solo Owner" });
  const made = fake.addBook({ owner: "solo@example.com", name: "Duka Moja", members: [] });
  await setUpCloudBook(fake, made, { owner: "solo@example.com", name: "Duka Moja" });
  const owner = await opener(harness, fake, made, "Duka Moja")("solo@example.com", "/", /Good (morning|afternoon|evening)/, DESKTOP);
  await owner.locator('[data-tile="recent"]').getByText("Recent").waitFor({ timeout: 30_000 });
  assert.equal(await owner.getByText("Team activity").count(), 0);
  await shot(owner, "alone");
});
