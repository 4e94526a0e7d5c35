// The settings road as one run in Chromium through the real engine and the fake
// web service, with the clocks fixed: a device book is protected, saved to a
// backup file and copied to the cloud; a sale recorded afterwards goes away when
// the file is restored; the audit log's CSV export shows in the log; a period is
// locked from the business details. In cloud books an invitation the service
// refuses with 401 asks the Owner to sign in again. Then every area of the
// settings list opens, from the list, in a device book and in a cloud book
// without an error on the page. Screenshots go to build/web-screenshots/road3-*.png.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";
import { startHarness } from "../../../tools/web-harness/index.mjs";
import { REPO_ROOT } from "../../../tools/web-harness/paths.mjs";
import { pageOnSetUpBook, screenshots, waitUntil } from "./helpers.mjs";

// 12:00 in Nairobi on 20 May 2026.
const MAY_20 = "2026-05-20T09:00:00.000Z";
const EMAIL = "mama@example.com";
const OWNER = "amani@acme.co.ke";
const PASSPHRASE = "mangoes ripen slowly";
const KE = JSON.parse(readFileSync(path.join(REPO_ROOT, "apps", "web", "src", "packs", "ke.json"), "utf8"));
const shot = screenshots("road3");
let harness;
let fake;

before(async () => {
  harness = await startHarness({ webService: true, clock: MAY_20 });
  fake = harness.webService;
  fake.addUser({ email: EMAIL, twoFactor: true });
  fake.addUser({ email: OWNER, name: "Amani Otieno", twoFactor: true });
});

after(async () => {
  harness?.host.auth.reset();
  await harness?.close();
});

const settingsList = (page) => page.locator('ul[aria-label="Settings areas"]');

/** From the settings list, as a user gets there: the row titled `title`. */
async function openFromList(page, title) {
  await page.goto("/settings");
  const row = settingsList(page).getByRole("link", { name: new RegExp(`^${title}`) });
  await row.waitFor({ timeout: 20_000 });
  await row.click();
  const current = page.locator('nav[aria-label="Settings areas"] a[aria-current="page"]');
  await current.filter({ hasText: title }).waitFor({ timeout: 20_000 });
}

test("a device book is protected, backed up, restored over later work, audited and locked", async () => {
  harness.host.auth.token = fake.signIn(EMAIL).token;
  const { page, businessId, call } = await pageOnSetUpBook(harness, "/");
  await page.setViewportSize({ width: 1280, height: 900 });
  const entryMemos = async () => (await call("listEntries", [{ from: "2026-01-01", to: "2026-12-31" }])).map((entry) => entry.memo);

  // Protect the books from the Backups page.
  await openFromList(page, "Backups");
  await page.getByText("No backup yet").waitFor({ timeout: 20_000 });
  await page.getByRole("button", { name: "Protect your books" }).click();
  const protect = page.getByRole("dialog");
  await protect.getByLabel("Passphrase", { exact: true }).fill(PASSPHRASE);
  await protect.getByLabel("Type it again").fill(PASSPHRASE);
  await protect.getByRole("button", { name: "Next" }).click();
  const recoveryKey = await protect.getByLabel("Recovery key", { exact: true }).inputValue();
  assert.match(recoveryKey, /^[0-9A-Z]{4}(-[0-9A-Z]{4}){7}$/);
  await protect.getByLabel("I've saved my recovery key somewhere safe").check();
  await protect.getByRole("button", { name: "Next" }).click();
  await shot(page, "1-protected");

  // A backup file through the save dialog.
  const fileName = "tavoro-mama-mboga-stores-2026-05-20.tavoro";
  harness.host.files.nextChoice = { name: fileName };
  await protect.getByRole("button", { name: "Save a backup file" }).click();
  await page.getByText("Backup saved").waitFor({ timeout: 20_000 });
  await protect.waitFor({ state: "detached" });
  const backup = harness.host.files.written.get(fileName);
  assert.ok(backup && backup.includes(Buffer.from("Mama Mboga Stores")), "the backup file was written");

  // A cloud copy on the fake, with the desktop's session.
  const cloud = page.locator('[data-slot="cloud-backup"]');
  await cloud.getByRole("button", { name: "Back up now" }).click();
  await page.getByText("Backed up to the cloud").waitFor({ timeout: 20_000 });
  assert.ok(fake.state.backups.copies.some((copy) => copy.businessId === businessId), "a copy reached the cloud");
  await page.getByText(/^Last backup: /).waitFor();
  await cloud.getByText(/^Last cloud backup .* kept$/).waitFor();
  await shot(page, "2-backed-up");

  // A sale recorded after the backup, from the header's New.
  await page.goto("/");
  await page.getByRole("button", { name: "New", exact: true }).click();
  const quickAdd = page.getByRole("dialog", { name: "What do you want to record?" });
  await quickAdd.getByRole("button", { name: "Record a sale" }).click();
  await quickAdd.waitFor({ state: "detached" });
  const sale = page.getByRole("dialog", { name: "Record money in" });
  await sale.getByRole("textbox", { name: "How much?" }).fill("2,500");
  await sale.getByRole("combobox", { name: "What was it for?" }).fill("Sales");
  await page.getByRole("option", { name: /^Sales/ }).first().click();
  await sale.getByRole("textbox", { name: /Note/ }).fill("After the backup");
  await sale.getByRole("button", { name: "Save to my books" }).click();
  await sale.waitFor({ state: "detached", timeout: 10_000 });
  await page.getByText(/Saved: KSh 2,500 · After the backup/).waitFor({ timeout: 10_000 });
  assert.ok((await entryMemos()).includes("After the backup"));
  await shot(page, "3-sale");

  // Restore the file: the sale is gone.
  await openFromList(page, "Backups");
  await page.getByRole("button", { name: "Restore from a backup" }).click();
  const restore = page.getByRole("dialog");
  await restore.getByRole("heading", { name: "Restore your books" }).waitFor();
  harness.host.files.nextChoice = { name: fileName, bytes: backup };
  await restore.getByRole("button", { name: "Choose a backup file" }).click();
  await restore.getByLabel("Passphrase or recovery key").fill(PASSPHRASE);
  await shot(page, "4-restore");
  await restore.getByRole("button", { name: "Replace my books" }).click();
  await page.getByText("Mama Mboga Stores restored").waitFor({ timeout: 20_000 });
  await page.waitForURL((url) => url.pathname === "/");
  assert.ok(!(await entryMemos()).includes("After the backup"), "the sale made after the backup is gone");
  await shot(page, "5-restored");

  // The audit log to CSV: its export shows in the log.
  await openFromList(page, "Audit log");
  const log = page.locator('[data-slot="audit-log"]');
  await log.getByText("Set up the books").first().waitFor({ timeout: 20_000 });
  harness.host.files.nextChoice = { name: "audit-log.csv" };
  await page.getByRole("button", { name: "Export" }).click();
  await page.getByRole("menuitem", { name: "CSV" }).click();
  await page.locator('[data-action="export.file"]').waitFor({ timeout: 20_000 });
  assert.match(harness.host.files.written.get("audit-log.csv").toString("utf8"), /^\uFEFF?When,Who,What,Details/);
  const { rows } = await call("auditLog", [{ limit: 10 }]);
  assert.deepEqual(
    rows.filter((row) => row.action === "export.file").map((row) => [row.detail.kind, row.detail.format]),
    [["list.audit", "csv"]],
  );
  await shot(page, "6-audit-exported");

  // Lock a period from the business details.
  await openFromList(page, "Business & invoices");
  await page.getByRole("button", { name: "Lock books" }).click();
  const lock = page.getByRole("dialog", { name: "Lock your books" });
  await lock.getByRole("button", { name: "Lock books" }).click();
  await lock.waitFor({ state: "detached", timeout: 10_000 });
  await page.getByText(/^Locked up to .*Nothing dated on or before it can change\.$/).waitFor({ timeout: 10_000 });
  assert.equal((await call("company")).lockDate, "2026-04-30");
  await shot(page, "7-locked");
  assert.deepEqual(page.problems, []);
  await page.context().close();
  harness.host.auth.reset();
});

// Refusals a page expects, which Chromium still logs as failed loads: the rewards
// profile of someone who has not joined (the join card is drawn from it), the
// eTIMS station's proof, which the harness's host does not answer and a cloud
// ticket goes without, and the eTIMS agent's code lists, whose refusal tells the
// page that eTIMS is not set up on this computer; and the employee home of someone
// linked to no employee record, whose refusal keeps "Me" out of the navigation.
const EXPECTED_REFUSALS = new Set(["403 /api/rewards/profile", "404 /ipc/etims_station_proof", "400 /ipc/etims_codes"]);
const EXPECTED_REFUSAL_OF = (each) => EXPECTED_REFUSALS.has(each) || /^400 \S+ myHome$/.test(each);

/** The failing answers the page gets, as "<status> <path>[ <engine method>]". */
function failedCalls(page) {
  const failed = [];
  page.on("response", (response) => {
    if (response.status() < 400) return;
    const method = response.request().postDataJSON?.()?.method;
    failed.push(`${response.status()} ${new URL(response.url()).pathname}${method ? ` ${method}` : ""}`);
  });
  return { unexpected: () => failed.filter((each) => !EXPECTED_REFUSAL_OF(each)) };
}

const consoleProblems = (page) => page.problems.filter((problem) => !problem.startsWith("Failed to load resource"));

/** Kenyan cloud books on the fake owned by OWNER, with branches on, signed in on the desktop. */
async function cloudBook(name) {
  const book = fake.addBook({ owner: OWNER, name });
  const engine = async (method, args) => {
    const reply = await fake.engine.request(book.bookId, method, args);
    assert.ok(reply.ok, `${method}: ${reply.message}`);
  };
  await engine("setupCompany", [
    {
      name,
      packId: KE.id,
      packVersion: KE.version,
      currency: KE.currency.code,
      fiscalYearStart: KE.fiscalYearStart,
      startDate: "2026-01-01",
      accounts: KE.chartOfAccounts,
      rules: KE.defaultRules,
    },
  ]);
  await engine("setModuleEnabled", ["dimensions", true]);
  // The service dates invitations and sessions by its own clock: the page reads them by the same one.
  await harness.setClock(new Date(Date.now() + fake.state.clockOffsetMs).toISOString());
  harness.host.auth.token = fake.signIn(OWNER).token;
  const page = await harness.openPage("/");
  await page.setViewportSize({ width: 1280, height: 900 });
  await page.evaluate(
    ({ bookId, serverUrl, name }) => {
      const record = { id: bookId, mode: "cloud", bookId, serverUrl, name, packId: "ke", createdAt: "2026-01-01T00:00:00Z", openedAt: "2026-05-20T00:00:00Z", lastBackupAt: null };
      localStorage.setItem("tavoro.businesses", JSON.stringify([record]));
      localStorage.setItem("tavoro.business.last", bookId);
      sessionStorage.setItem("tavoro.business", bookId);
    },
    { bookId: book.bookId, serverUrl: book.serverUrl, name },
  );
  return { page, book };
}

test("in cloud books the Owner invites someone, and the service's 401 asks to sign in again", async () => {
  const { page, book } = await cloudBook("Acme Traders");
  const failed = failedCalls(page);
  try {
    await openFromList(page, "Team");
    await page.getByText("1 active").waitFor({ timeout: 30_000 });
    const invites = `POST /api/cloud/books/${book.bookId}/invites`;
    const invite = page.getByRole("dialog", { name: "Invite someone" });
    await page.getByRole("button", { name: "Invite", exact: true }).first().click();
    await invite.getByLabel("Email").fill("baraka@acme.co.ke");
    await invite.getByRole("button", { name: "Send invitation" }).click();
    await page.getByText("Invitation sent to baraka@acme.co.ke").waitFor();
    // The days left are counted up from the page's clock against the service's, which
    // can stand a moment apart: seven days, or eight for that moment.
    await page.locator('[data-invite="baraka@acme.co.ke"]').getByText(/^Viewer · Expires in [78] days$/).waitFor();

    fake.script(invites, { status: 401, times: 1 });
    await page.getByRole("button", { name: "Invite", exact: true }).first().click();
    await invite.getByLabel("Email").fill("otieno@acme.co.ke");
    await invite.getByRole("button", { name: "Send invitation" }).click();
    await page.getByText("Sign in again to keep working on these books.").waitFor({ timeout: 20_000 });
    await shot(page, "8-invite-refused");
    const sent = fake.requests.filter((request) => `${request.method} ${request.path}` === invites);
    assert.deepEqual(
      sent.map((request) => [request.status, request.body.email]),
      [
        [200, "baraka@acme.co.ke"],
        [401, "otieno@acme.co.ke"],
      ],
    );
    assert.equal(await page.locator('[data-invite="otieno@acme.co.ke"]').count(), 0, "the refused invitation is not listed");
    assert.deepEqual(failed.unexpected(), [`401 /api/cloud/books/${book.bookId}/invites`], "only the invitation was refused");
    assert.deepEqual(consoleProblems(page), []);
  } finally {
    await page.context().close();
    harness.host.auth.reset();
  }
});

/**
 * The page's requests still in flight; `quiet()` waits until there has been
 * none for half a second, as Playwright's "networkidle" waits after a load. An
 * area opened from the list loads no new document, whose load state would
 * long have been reached. A cloud book's event stream stays open by design.
 */
function requestsInFlight(page) {
  const open = new Set();
  let changed = Date.now();
  const update = (change) => (request) => {
    if (request.resourceType() === "eventsource") return;
    change(request);
    changed = Date.now();
  };
  page.on("request", update((request) => open.add(request)));
  page.on("requestfinished", update((request) => open.delete(request)));
  page.on("requestfailed", update((request) => open.delete(request)));
  return { quiet: () => waitUntil(() => open.size === 0 && Date.now() - changed >= 500, 20_000) };
}

const listedAreas = async (page) => {
  await settingsList(page).locator("li[data-area]").first().waitFor({ timeout: 20_000 });
  return settingsList(page).locator("li[data-area]").evaluateAll((rows) => rows.map((row) => row.dataset.area));
};

/**
 * Every area the settings list shows, opened from the list in turn: the page
 * comes up under its own title, with no error on it and none in the console.
 */
async function openEveryArea(page, prefix) {
  const failed = failedCalls(page);
  const traffic = requestsInFlight(page);
  await page.goto("/settings");
  // The gates settle as the modules, the access record and the services answer.
  await page.waitForLoadState("networkidle");
  const areas = await listedAreas(page);
  const opened = [];
  for (const [index, area] of areas.entries()) {
    // Back to the list through the main navigation, as a person goes back: the
    // interface stays loaded, so each area is opened by the list's own link.
    if (index > 0) await page.locator('nav[aria-label="Main"] a', { hasText: "Settings" }).first().click();
    const row = settingsList(page).locator(`li[data-area="${area}"] a`);
    await row.waitFor({ timeout: 20_000 });
    const title = (await row.locator("span.font-medium").innerText()).trim();
    await row.click();
    await page.locator('nav[aria-label="Settings areas"] a[aria-current="page"]').filter({ hasText: title }).waitFor({ timeout: 20_000 });
    await page.locator('[data-slot="page-header"] h1').first().waitFor();
    await traffic.quiet();
    // Errors (an error toast, a failed field, a destructive alert); an alert of
    // the kit in another tone is advice.
    const alerts = await page
      .locator('[role="alert"]:not([data-slot="alert"]):visible, [data-slot="alert"][data-variant="destructive"]:visible')
      .allInnerTexts();
    assert.deepEqual(alerts, [], `${title} shows no error`);
    assert.deepEqual(failed.unexpected(), [], `${title} makes no failing call`);
    assert.deepEqual(consoleProblems(page), [], `${title} leaves nothing in the console`);
    await shot(page, `${prefix}-${area}`);
    opened.push(area);
  }
  return opened;
}

test("every settings area opens from the list in a device book without a problem", async () => {
  harness.host.auth.token = fake.signIn(EMAIL).token;
  const { page, call } = await pageOnSetUpBook(harness, "/settings");
  try {
    await page.setViewportSize({ width: 1280, height: 900 });
    await call("setModuleEnabled", ["dimensions", true]);
    const opened = await openEveryArea(page, "9-device");
    for (const area of ["business", "businesses", "audit", "backups", "security", "dimensions", "display", "help"]) {
      assert.ok(opened.includes(area), `${area} was opened`);
    }
    for (const area of ["team", "developers", "signIn"]) assert.ok(!opened.includes(area), `${area} is for cloud books`);
  } finally {
    await page.context().close();
    harness.host.auth.reset();
  }
});

test("every settings area opens from the list in a cloud book without a problem", async () => {
  const { page } = await cloudBook("Duka Moja");
  try {
    await page.goto("/settings");
    await settingsList(page).locator('li[data-area="developers"]').waitFor({ timeout: 30_000 });
    const opened = await openEveryArea(page, "10-cloud");
    for (const area of ["business", "businesses", "team", "developers", "audit", "signIn", "security", "dimensions", "display", "help"]) {
      assert.ok(opened.includes(area), `${area} was opened`);
    }
  } finally {
    await page.context().close();
    harness.host.auth.reset();
  }
});
