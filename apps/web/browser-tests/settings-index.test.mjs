// The settings list, its side list, Display, Help and the audit log in Chromium
// through the real engine, on a Kenyan device book with the desktop signed out.
// Screenshots go to build/web-screenshots/settings-index*.png and settings-audit*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import { rewardsOf } from "../../../tests/fakes/web-service/rewards.mjs";
import { engineCall, harnessForFile, openCloudRecord, pageBeforeTheInterface, screenshots, setUpCloudBook, setUpDeviceBook } from "./helpers.mjs";

const shot = screenshots("settings");
const TODAY = new Date(Date.now() + 3 * 3_600_000).toISOString().slice(0, 10);

// The desktop program always has the online services; the user stays signed out.
const harness = await harnessForFile({ webService: true });

const engine = (businessId, method, args) => engineCall(harness, businessId, method, args);

// A set-up Kenyan book, opened on `path` after the engine and the page's storage
// were prepared.
async function openBook(pathname, prepare) {
  const { page, businessId } = await setUpDeviceBook(harness, "Duka la Amani", `${TODAY.slice(0, 4)}-01-01`);
  await prepare?.(page, businessId);
  await page.goto(new URL(pathname, page.url()).href, { waitUntil: "load" });
  await modulesRead(page);
  return { page, businessId };
}

// The module switches are read once the main navigation fills.
function modulesRead(page) {
  return page.locator('nav[aria-label="Main"] a', { hasText: "Settings" }).first().waitFor({ timeout: 20_000 });
}

const listTitles = (page) => page.locator('ul[aria-label="Settings areas"] > li').allInnerTexts();
const sideTitles = async (page) => (await page.locator('nav[aria-label="Settings areas"] li').allInnerTexts()).map((t) => t.trim());

test("the settings list shows the areas a signed-out device owner may open, with badges", async () => {
  const { page, businessId } = await openBook("/settings", async (page, id) => {
    await engine(id, "setMeta", ["terms.accepted", JSON.stringify({ at: "2026-03-05T09:00:00.000Z" })]);
    await page.evaluate(() => {
      const list = JSON.parse(localStorage.getItem("tavoro.businesses"));
      list.push({ ...list[0], id: "secondshop01", name: "Second shop", openedAt: "" });
      localStorage.setItem("tavoro.businesses", JSON.stringify(list));
    });
  });
  await page.waitForSelector('ul[aria-label="Settings areas"] li[data-area="rewards"]', { timeout: 20_000 });
  // Its row waits for this computer's eTIMS status, which can come after the rest.
  await page.waitForSelector('ul[aria-label="Settings areas"] li[data-area="etims"]', { timeout: 20_000 });
  const titles = (await listTitles(page)).map((text) => text.split("\n")[0].trim());
  // eTIMS invoices is listed on a desktop not set up yet: it is where the computer is set up.
  for (const shown of ["Business & invoices", "Businesses", "Audit log", "Backups", "Rewards", "Locations", "Display", "Help & app info", "eTIMS invoices", "Features"]) {
    assert.ok(titles.includes(shown), `${shown} is listed`);
  }
  for (const hidden of ["Team", "For developers", "Sign-in", "Security", "Branches and projects", "KRA"]) {
    assert.ok(!titles.includes(hidden), `${hidden} is not listed`);
  }
  assert.equal(await page.locator('li[data-area="businesses"] [data-slot="badge"]').innerText(), "2");
  assert.match(await page.locator('[data-card="privacy"]').innerText(), /You agreed on 5 March 2026\./);
  await shot(page, "index");

  // Dimensions on: the row and the side entry appear; off again: both go.
  await engine(businessId, "setModuleEnabled", ["dimensions", true]);
  await page.goto(new URL("/settings/display", page.url()).href, { waitUntil: "load" });
  await modulesRead(page);
  assert.ok((await sideTitles(page)).includes("Branches and projects"));
  await engine(businessId, "setModuleEnabled", ["dimensions", false]);
  await page.reload({ waitUntil: "load" });
  await modulesRead(page);
  assert.ok(!(await sideTitles(page)).includes("Branches and projects"));
  await page.goto(new URL("/settings", page.url()).href, { waitUntil: "load" });
  await modulesRead(page);
  assert.ok(!(await listTitles(page)).some((t) => t.startsWith("Branches and projects")));
  assert.equal(await page.locator('li[data-area="audit"] [data-slot="badge"]').count(), 0);
  assert.deepEqual(page.problems, []);
});

test("eTIMS invoices, opened where eTIMS isn't set up, offers to set this computer up where it stands", async () => {
  const { page } = await openBook("/settings/etims");
  await page.getByText("Sign eTIMS receipts on this computer").waitFor({ timeout: 20_000 });
  assert.equal(new URL(page.url()).pathname, "/settings/etims");
  assert.equal(await page.getByRole("heading", { level: 1, name: "eTIMS invoices" }).count(), 1);
  await shot(page, "etims-not-set-up");
  assert.deepEqual(page.problems, []);
});

test("Display switches the theme and Help shows support and the version", async () => {
  // A closed rewards programme leaves its area out.
  rewardsOf(harness.webService.state).open = false;
  let statusAnswered;
  const { page } = await openBook("/settings/display", async (page) => {
    statusAnswered = page.waitForResponse((response) => response.url().endsWith("/api/rewards/status"));
  });
  await statusAnswered;
  const current = page.locator('nav[aria-label="Settings areas"] a[aria-current="page"]');
  await current.waitFor({ timeout: 20_000 });
  assert.equal((await current.innerText()).trim(), "Display");
  const side = await sideTitles(page);
  assert.ok(side.includes("Backups") && !side.includes("Rewards"), "the side list leaves a closed programme out");
  rewardsOf(harness.webService.state).open = true;
  await page.getByRole("radio", { name: "Dark" }).click();
  assert.equal(await page.evaluate(() => globalThis.document.documentElement.classList.contains("dark")), true);
  assert.equal(await page.evaluate(() => localStorage.getItem("tavoro-theme")), "dark");
  await shot(page, "index-display");
  await page.getByRole("radio", { name: "Light" }).click();
  assert.equal(await page.evaluate(() => globalThis.document.documentElement.classList.contains("dark")), false);

  await page.locator('nav[aria-label="Settings areas"] a', { hasText: "Help & app info" }).click();
  await page.waitForURL((url) => url.pathname === "/settings/help");
  const help = page.locator('[data-card="support"]');
  await help.waitFor();
  const mail = await help.locator('a[href^="mailto:"]').getAttribute("href");
  assert.match(mail, /subject=Tavoro%3A%20Help$/);
  assert.equal((await page.locator('[data-slot="app-version"]').innerText()).trim(), "Tavoro · Tavoro 0.3.0");
  // Verify books and the journal are built, so both are offered.
  assert.equal(await page.getByRole("link", { name: "Accountant tools" }).getAttribute("href"), "/accountant/journal");
  await shot(page, "index-help");
  await page.getByRole("link", { name: "Check my books" }).click();
  await page.waitForURL((url) => url.pathname === "/accountant/verify");
  await page.getByRole("heading", { name: "Verify books" }).waitFor();
  await page.goBack();
  await page.waitForURL((url) => url.pathname === "/settings/help");
  await help.waitFor();

  // Small screens: no side list, a link back to the settings list instead.
  await page.setViewportSize({ width: 390, height: 800 });
  assert.equal(await page.locator('nav[aria-label="Settings areas"]').isVisible(), false);
  await page.locator('[data-slot="page-header"]').getByRole("link", { name: "Settings" }).click();
  await page.waitForURL((url) => url.pathname === "/settings");
  await page.locator('ul[aria-label="Settings areas"]').waitFor();
  await shot(page, "index-small");
  assert.deepEqual(page.problems, []);
});

// A zone of the book's own, far from this machine's and from the pack's.
const BOOK_ZONE = "Pacific/Kiritimati";
const inBookZone = (at, options) => new Intl.DateTimeFormat("en-GB", { timeZone: BOOK_ZONE, ...options }).format(new Date(at));

test("the audit log lists the book's events in the book's zone and its CSV export is recorded in it", async () => {
  const { page, businessId } = await openBook("/settings/audit", async (_page, id) => {
    await engine(id, "setModuleEnabled", ["dimensions", true]);
    await engine(id, "setMeta", ["business.timezone", BOOK_ZONE]);
  });
  assert.notEqual(await page.evaluate(() => Intl.DateTimeFormat().resolvedOptions().timeZone), BOOK_ZONE);
  const log = page.locator('[data-slot="audit-log"]');
  await log.waitFor({ timeout: 20_000 });
  const text = await log.innerText();
  assert.match(text, /Set up the books/);
  assert.match(text, /Changed features/);
  assert.match(text, /On: Branches and projects/);
  assert.match(text, /This device/);
  const setUp = (await engine(businessId, "auditLog", [{ limit: 50 }])).rows.find((row) => row.action === "company.setup");
  const setUpTime = inBookZone(setUp.at, { hour: "2-digit", minute: "2-digit", hourCycle: "h23" });
  const setUpDay = inBookZone(setUp.at, { day: "numeric", month: "short", year: "numeric" });
  assert.equal(await page.locator('[data-action="company.setup"] time').innerText(), setUpTime);
  assert.match(await page.locator("section[aria-label]", { has: page.locator('[data-action="company.setup"]') }).getAttribute("aria-label"), new RegExp(setUpDay));
  await shot(page, "audit");

  // With any date the file covers the last 12 months; the button says how far a file reaches.
  await page.getByRole("button", { name: "Export" }).hover();
  await page.getByText("Up to 12 months per file.").waitFor({ timeout: 10_000 });
  await shot(page, "audit-export-window");
  harness.host.files.nextChoice = { name: "audit-log.csv" };
  await page.getByRole("button", { name: "Export" }).click();
  await page.getByRole("menuitem", { name: "CSV" }).click();
  await page.locator('[data-action="export.file"]').waitFor({ timeout: 20_000 });
  const csv = harness.host.files.written.get("audit-log.csv").toString("utf8");
  assert.match(csv, /When,Who,What,Details/);
  assert.match(csv, new RegExp(`${setUpDay} ${setUpTime},This device,Set up the books`));
  const recorded = await engine(businessId, "auditLog", [{ limit: 5 }]);
  const exported = recorded.rows.find((row) => row.action === "export.file");
  assert.equal(exported.detail.kind, "list.audit");
  assert.equal(exported.detail.format, "csv");
  assert.match(await page.locator('[data-action="export.file"]').innerText(), /Exported a file[\s\S]*audit · CSV/);
  await shot(page, "audit-exported");

  // Dates of last month hold nothing; clearing the filters brings the events back.
  await page.getByRole("button", { name: "Dates" }).click();
  await page.getByRole("button", { name: "Previous month" }).click();
  const days = page.getByRole("grid").first().getByRole("button");
  await days.nth(0).click();
  await days.nth(1).click();
  await page.keyboard.press("Escape");
  await page.getByText("Nothing matches these filters").waitFor({ timeout: 20_000 });
  await shot(page, "audit-filtered");
  await page.getByRole("button", { name: "Clear filters" }).click();
  await page.locator('[data-action="company.setup"]').waitFor({ timeout: 20_000 });
  assert.deepEqual(page.problems, []);
});

// Cloud books opened on the desktop by a signed-in member of `role`.
async function openCloudBook(email, role) {
  const fake = harness.webService;
  const owner = `owner-${role}@example.com`;
  fake.addUser({ email: owner, twoFactor: true });
  if (email !== owner) fake.addUser({ email, twoFactor: true });
  const members = email === owner ? [] : [{ email, role }];
  const book = fake.addBook({ owner, name: "Duka Moja", members });
  await setUpCloudBook(fake, book, { owner, name: "Duka Moja", startDate: `${TODAY.slice(0, 4)}-01-01` });
  harness.host.auth.token = fake.signIn(email).token;
  const page = await pageBeforeTheInterface(harness);
  await openCloudRecord(page, { id: "cloudrecord1", bookId: book.bookId, serverUrl: book.serverUrl, name: "Duka Moja", openedAt: "" });
  await page.goto(new URL("/settings", page.url()).href, { waitUntil: "load" });
  await modulesRead(page);
  await page.waitForSelector('ul[aria-label="Settings areas"] li[data-area="team"]', { timeout: 20_000 });
  return page;
}

test("cloud books show Team to every member, and For developers and Sign-in to Owners", async () => {
  try {
    const owner = await openCloudBook("owner-owner@example.com", "owner");
    await owner.waitForSelector('ul[aria-label="Settings areas"] li[data-area="developers"]', { timeout: 20_000 });
    const titles = (await listTitles(owner)).map((text) => text.split("\n")[0].trim());
    for (const shown of ["Team", "For developers", "Sign-in", "Security", "Audit log"]) assert.ok(titles.includes(shown), `${shown} is listed`);
    // The frame asks the books server nothing it refuses (this device's backup keys stay unread),
    // but for the employee home whose refusal says the owner is linked to no employee record.
    await owner.waitForLoadState("networkidle");
    const refused = harness.webService.requests.filter(
      (request) => /^\/v1\/books\/[^/]+\/rpc$/.test(request.path) && request.status >= 400 && request.body.method !== "myHome",
    );
    assert.deepEqual(refused.map((request) => request.body.args), []);
    await shot(owner, "index-cloud-owner");
    await owner.context().close();

    const staff = await openCloudBook("clerk@example.com", "staff");
    // While the access record loads every permission counts; then the staff's grants hold.
    await staff.waitForSelector('ul[aria-label="Settings areas"] li[data-area="audit"]', { state: "detached", timeout: 20_000 });
    const staffTitles = (await listTitles(staff)).map((text) => text.split("\n")[0].trim());
    for (const shown of ["Team", "Security", "Locations"]) assert.ok(staffTitles.includes(shown), `${shown} is listed for staff`);
    for (const hidden of ["For developers", "Sign-in", "Audit log"]) {
      assert.ok(!staffTitles.includes(hidden), `${hidden} is not listed for staff`);
    }
    await staff.context().close();
  } finally {
    harness.host.auth.reset();
  }
});
