// The team of cloud books, the account's security and single sign-on, in
// Chromium through the real engine and the fake online services: an Owner
// invites someone, a refused sign-in reads as the team's own message, a removed
// member's API keys pass to the Owner, the team's lock time signs an unused session
// out, and the account and sign-in pages answer from the service.
import assert from "node:assert/strict";
import { before, test } from "node:test";
import { developerState } from "../../../tests/fakes/web-service/developers.mjs";
import { ssoOf } from "../../../tests/fakes/web-service/security.mjs";
import { harnessForFile, kenyanBook, openCloudRecord, pageOnSetUpBook, screenshots, SHOTS, waitUntil } from "./helpers.mjs";

const OWNER = "amani@acme.co.ke";
const shot = screenshots("settings-team");
const harness = await harnessForFile({ webService: true });
const fake = harness.webService;
let book;

before(async () => {
  fake.addUser({ email: OWNER, name: "Amani Otieno", twoFactor: true });
  fake.addUser({ email: "wanjiru@acme.co.ke", name: "Wanjiru Kamau" });
  book = await ownersBook("Acme Traders", [{ email: "wanjiru@acme.co.ke", role: "viewer" }]);
  const engine = (method, args) => fake.engine.request(book.bookId, method, args);
  assert.ok((await engine("setModuleEnabled", ["dimensions", true])).ok);
  for (const [index, name] of ["Nairobi", "Mombasa"].entries()) {
    const id = `00000000-0000-4000-8000-00000000000${index + 1}`;
    const saved = await engine("saveDimension", [{ id, kind: "branch", code: name.slice(0, 3).toUpperCase(), name, isDefault: index === 0 }]);
    assert.ok(saved.ok, saved.message);
  }
  harness.host.auth.token = fake.signIn(OWNER).token;
});

/** A cloud book of the Owner's, set up on the books server. */
async function ownersBook(name, members = []) {
  const made = fake.addBook({ owner: OWNER, name, members });
  const reply = await fake.engine.request(made.bookId, "setupCompany", [kenyanBook(name)]);
  assert.ok(reply.ok, reply.message);
  return made;
}

/**
 * A page whose open business is the cloud book, at `pathname`: in the desktop
 * program, or with `cookie` in a browser on the service's own address.
 */
async function cloudPage(pathname, { on = book, name = "Acme Traders", cookie = null } = {}) {
  const origin = cookie ? fake.origin : "";
  const page = await harness.openPage(`${origin}/`, { cookies: cookie ? [cookie] : [] });
  await page.setViewportSize({ width: 1280, height: 900 });
  await openCloudRecord(page, {
    id: on.bookId,
    bookId: on.bookId,
    serverUrl: on.serverUrl,
    name,
    createdAt: "2026-01-01T00:00:00Z",
    openedAt: "2026-05-20T00:00:00Z",
  });
  // On the service's own address the first page had no books of this browser to
  // open (they cannot be opened yet), which it may have said before the record
  // was in place; only what the cloud book's pages say counts.
  if (cookie) page.problems.length = 0;
  await page.goto(`${origin}${pathname}`);
  return page;
}

/** The book's day now: Kenyan books keep Nairobi's calendar. */
const nairobiToday = () => new Intl.DateTimeFormat("en-CA", { timeZone: "Africa/Nairobi" }).format(new Date());

test("an Owner sees the team, invites someone, and a refused sign-in reads as the team's message", async () => {
  const page = await cloudPage("/settings/team?invite=1");
  // The flag opens the invitation once and leaves the address.
  await page.getByRole("dialog", { name: "Invite someone" }).waitFor({ timeout: 30_000 });
  await page.waitForURL((url) => url.pathname === "/settings/team" && url.search === "");
  await page.keyboard.press("Escape");
  await page.getByText("2 active").waitFor();
  await page.getByText("Add a second Owner").waitFor();
  const owner = page.locator('[data-member="amani@acme.co.ke"]');
  await owner.getByText("You").waitFor();
  assert.equal(await owner.getByRole("combobox").count(), 0, "a sole Owner's role is not offered for change");
  await shot(page, "members");

  await page.getByRole("button", { name: "Invite", exact: true }).click();
  const dialog = page.getByRole("dialog", { name: "Invite someone" });
  await dialog.getByLabel("Email").fill("Wanjiru@acme.co.ke");
  await dialog.getByRole("button", { name: "Send invitation" }).click();
  await dialog.getByText("Already on the team").waitFor();
  await dialog.getByLabel("Email").fill(" Baraka@Acme.co.ke ");
  await dialog.getByRole("button", { name: "Send invitation" }).click();
  await page.getByText("Invitation sent to baraka@acme.co.ke").waitFor();
  const pending = page.locator('[data-invite="baraka@acme.co.ke"]');
  await pending.getByText("Viewer · Expires in 7 days").waitFor();
  await shot(page, "invited");
  const sent = fake.requests.filter((request) => request.method === "POST" && request.path === `/api/cloud/books/${book.bookId}/invites`);
  assert.deepEqual(sent.map((request) => request.body), [{ email: "baraka@acme.co.ke", role: "Viewer" }]);

  fake.script(`POST /api/cloud/books/${book.bookId}/invites`, { status: 401, times: 1 });
  await page.getByRole("button", { name: "Invite", exact: true }).click();
  await dialog.getByLabel("Email").fill("otieno@acme.co.ke");
  await dialog.getByRole("button", { name: "Send invitation" }).click();
  await page.getByText("Sign in again to keep working on these books.").waitFor();
  await dialog.getByRole("button", { name: "Send invitation" }).waitFor();
  await shot(page, "refused");
  await page.keyboard.press("Escape");

  // The role list opens from the dialog whole, inside the window and over the dialog's
  // backdrop, in a tall window and in a short one where it has less room than it needs,
  // and the mouse chooses from it.
  await page.getByRole("button", { name: "Invite", exact: true }).click();
  await dialog.getByLabel("Email").fill("otieno@acme.co.ke");
  const roles = page.getByRole("listbox");
  for (const height of [900, 560]) {
    await page.setViewportSize({ width: 1280, height });
    await dialog.getByRole("combobox", { name: "Role" }).click();
    await roles.getByRole("option", { name: "Accountant" }).waitFor();
    // The window as it stands: a whole-page shot would resize it, which closes the list.
    await page.screenshot({ path: `${SHOTS}/settings-team-invite-roles-${height}.png` });
    // Each option, scrolled to within the list alone (nothing around it moves), lies inside
    // the window with nothing over it: not the dialog's edge, not its backdrop.
    const unreachable = await roles.evaluate((list) =>
      [...list.querySelectorAll("[role=option]")].flatMap((option) => {
        list.scrollTop = option.offsetTop - list.clientHeight / 2;
        const box = option.getBoundingClientRect();
        const [x, y] = [box.left + box.width / 2, box.top + box.height / 2];
        const inside = y >= 0 && y <= globalThis.innerHeight && x >= 0 && x <= globalThis.innerWidth;
        return inside && globalThis.document.elementFromPoint(x, y)?.closest("[role=option]") === option ? [] : [option.textContent];
      }),
    );
    assert.deepEqual(unreachable, [], `every role can be clicked in a window ${height} px tall`);
    assert.ok((await roles.getByRole("option").count()) >= 5, "the roles are listed");
    if (height === 900) {
      await page.keyboard.press("Escape");
      await roles.waitFor({ state: "detached" });
    }
  }
  await roles.getByRole("option", { name: "Accountant" }).click({ timeout: 5_000 });
  await dialog.getByRole("combobox", { name: "Role" }).getByText("Accountant").waitFor();
  await dialog.getByRole("button", { name: "Send invitation" }).click();
  await page.locator('[data-invite="otieno@acme.co.ke"]').getByText("Accountant · Expires in 7 days").waitFor();
  assert.equal(fake.requests.findLast((request) => request.method === "POST" && request.path === `/api/cloud/books/${book.bookId}/invites`).body.role, "Accountant");
  await page.setViewportSize({ width: 1280, height: 900 });

  const wanjiru = page.locator('[data-member="wanjiru@acme.co.ke"]');
  await wanjiru.getByText("wanjiru@acme.co.ke · Every branch").waitFor();
  await wanjiru.getByRole("button", { name: "More for Wanjiru Kamau" }).click();
  await page.getByRole("menuitem", { name: "Branches" }).click();
  const branches = page.getByRole("dialog", { name: "Branches for Wanjiru Kamau" });
  await branches.getByRole("checkbox", { name: "Mombasa" }).uncheck();
  await branches.getByRole("button", { name: "Save" }).click();
  await page.getByText("Branches saved for Wanjiru Kamau").waitFor();
  await wanjiru.getByText("wanjiru@acme.co.ke · Nairobi").waitFor();
  const limited = fake.requests.find((request) => request.path.endsWith("/members/branches"));
  assert.deepEqual(limited.body.branchIds, ["00000000-0000-4000-8000-000000000001"]);
  await shot(page, "branches");

  await page.getByRole("tab", { name: "Roles" }).click();
  await page.getByText("Everything, including the team").first().waitFor();
  await page.getByRole("button", { name: "New role" }).click();
  const editor = page.getByRole("dialog", { name: "New role" });
  await editor.getByLabel("Role name").fill("owner");
  await editor.getByRole("button", { name: "Save role" }).click();
  await editor.getByText("Choose a name that isn't a built-in role").waitFor();
  await editor.getByLabel("Role name").fill("Cashier");
  await editor.locator("div", { hasText: /^Sales/ }).getByRole("checkbox", { name: "Edit" }).check();
  await editor.getByText("Edit sales · view reports").waitFor();
  await editor.getByRole("button", { name: "Save role" }).click();
  await page.getByText("Cashier saved").waitFor();
  const savedRole = fake.requests.findLast((request) => request.path.endsWith("/roles/save")).body;
  assert.deepEqual([savedRole.name, [...savedRole.permissions].sort()], ["Cashier", ["reports.view", "sales.edit", "sales.view"]]);
  await page.getByText("Custom", { exact: true }).waitFor();
  await shot(page, "roles");

  // With a second Owner, the first one's role can be changed by the other, never by themself.
  await page.getByRole("tab", { name: "Members" }).click();
  await wanjiru.getByRole("combobox", { name: "Role of Wanjiru Kamau" }).click();
  await page.getByRole("option", { name: "Owner", exact: true }).click();
  await page.getByText("Wanjiru Kamau is now Owner").waitFor();
  await owner.getByText("Owner", { exact: true }).hover();
  await page.getByText("Another Owner changes your role.").waitFor();
  await wanjiru.getByRole("combobox", { name: "Role of Wanjiru Kamau" }).waitFor();
  await page.getByRole("tab", { name: "Support access" }).click();
  await page.getByText("Off", { exact: true }).waitFor();
  await page.getByRole("button", { name: "Allow", exact: true }).click();
  const allow = page.getByRole("dialog", { name: "Allow support access" });
  await allow.getByRole("radio", { name: "7 days" }).check();
  await allow.getByRole("button", { name: "Allow", exact: true }).click();
  await page.getByText(/^Support can open these books until /).waitFor();
  await page.getByText("Look only · all books · anyone in support").waitFor();
  await shot(page, "support");

  await page.getByRole("tab", { name: "Activity" }).click();
  await page.getByText("Allowed support access · 7 days").waitFor();
  await page.getByText("Invited someone · baraka@acme.co.ke").waitFor();
  harness.host.files.nextChoice = { name: "team-activity.csv" };
  await page.getByRole("button", { name: "Download" }).click();
  await page.getByRole("menuitem", { name: "Spreadsheet (CSV)" }).click();
  const download = page.getByRole("dialog", { name: "Spreadsheet (CSV)" });
  const dates = download.getByRole("button", { name: "Dates to download" });
  await dates.getByText("All of the past year").waitFor();
  await dates.click();
  const last30 = page.getByRole("button", { name: "Last 30 days" });
  // Dates of one's own: from the first of this month to today.
  const today = nairobiToday();
  const day = (iso) =>
    page.getByRole("button", {
      name: new Intl.DateTimeFormat("en-GB", { day: "numeric", month: "long", year: "numeric", timeZone: "UTC" }).format(new Date(iso)),
      exact: true,
    });
  await day(today).waitFor();
  await shot(page, "activity-dates");
  await day(`${today.slice(0, 8)}01`).click();
  await day(today).click();
  await shot(page, "activity-own-dates");
  await page.keyboard.press("Escape");
  await download.getByRole("button", { name: "Download", exact: true }).click();
  await page.getByText("Activity downloaded").waitFor();
  const own = fake.requests.findLast((request) => request.path.endsWith("/activity/export")).body;
  assert.deepEqual([own.from, own.to], [`${today.slice(0, 8)}01`, today]);
  harness.host.files.nextChoice = { name: "team-activity.csv" };
  await page.getByRole("button", { name: "Download" }).click();
  await page.getByRole("menuitem", { name: "Spreadsheet (CSV)" }).click();
  await dates.click();
  await last30.click();
  await dates.getByText("Last 30 days").waitFor();
  // The first download's toast may still show: wait for the second request itself.
  const exports = () => fake.requests.filter((request) => request.path.endsWith("/activity/export")).length;
  const before = exports();
  await download.getByRole("button", { name: "Download", exact: true }).click();
  await waitUntil(() => exports() > before && harness.host.files.written.has("team-activity.csv"));
  const csv = Buffer.from(harness.host.files.written.get("team-activity.csv")).toString("utf8");
  assert.match(csv, /^at,action,target,actor\n.*support\.granted,7 days,amani@acme\.co\.ke/s);
  // The range and the file's name follow the book's calendar, not the device's UTC day.
  const asked = fake.requests.findLast((request) => request.path.endsWith("/activity/export")).body;
  assert.equal(asked.to, today);
  assert.equal(Math.round((Date.parse(asked.to) - Date.parse(asked.from)) / 86_400_000), 29);
  const chosen = harness.host.calls.findLast((call) => call.command === "choose_file").args;
  assert.equal(chosen.suggestedName, `team-activity-${today}.csv`);
  await shot(page, "activity");

  await page.getByRole("tab", { name: "Sign-in rules" }).click();
  await page.getByText("Two-step sign-in for everyone").waitFor();
  await shot(page, "sign-in-rules");

  // Past the service's freshness window a change waits for proof, then goes through once.
  fake.advanceClock(11 * 60 * 1000);
  await page.getByRole("switch", { name: "Two-step sign-in for everyone" }).click();
  const stepUp = page.getByRole("dialog", { name: "Confirm it's you" });
  await stepUp.getByLabel("Code from your app").fill(fake.totpCode(OWNER));
  await stepUp.getByRole("button", { name: "Confirm" }).click();
  await page.getByText("Sign-in rules saved").waitFor();
  await page.getByRole("switch", { name: "Two-step sign-in for everyone", checked: true }).waitFor();
  const tries = fake.requests.filter((request) => request.path === `/api/cloud/books/${book.bookId}/security` && request.method === "POST");
  assert.deepEqual(tries.map((request) => [request.status, request.body]), [
    [403, { requireTwoStep: true }],
    [200, { requireTwoStep: true }],
  ]);
  assert.deepEqual(page.problems.filter((problem) => !/401|Failed to load resource/.test(problem)), []);
  await page.context().close();
});

test("removing a member who made API keys offers each key to the Owner first", async () => {
  const kioko = fake.addUser({ email: "kioko@acme.co.ke", name: "Kioko Mwangi" });
  fake.state.books.get(book.bookId).members.push({ userId: kioko.id, role: "admin", branchIds: [] });
  const keys = developerState(fake.state).keys;
  for (const [keyId, name, status] of [
    ["key_till", "Front till", "active"],
    ["key_old", "Old app", "revoked"],
  ]) {
    keys.set(keyId, {
      keyId,
      name,
      prefix: "tvr_live_AbCd",
      last4: "9xYz",
      status,
      ops: ["createInvoice"],
      scopes: [],
      expiresAt: null,
      previousExpiresAt: null,
      ipAllow: [],
      lastUsedAt: null,
      createdBy: kioko.id,
      awaitingApproval: null,
      bookId: book.bookId,
      createdAt: "2026-05-01T00:00:00Z",
    });
  }
  const page = await cloudPage("/settings/team");
  const row = page.locator('[data-member="kioko@acme.co.ke"]');
  await row.getByRole("button", { name: "More for Kioko Mwangi" }).click({ timeout: 30_000 });
  await page.getByRole("menuitem", { name: "Remove from team" }).click();
  const dialog = page.getByRole("dialog", { name: "Remove Kioko Mwangi?" });
  const till = dialog.locator('[data-key="Front till"]');
  await till.getByText("tvr_live_AbCd").waitFor();
  // A revoked key no longer works: nothing to take over.
  assert.equal(await dialog.locator('[data-key="Old app"]').count(), 0);
  await shot(page, "remove-keys");
  await till.getByRole("button", { name: "Adopt" }).click();
  await page.getByText("Front till is yours now").waitFor();
  await till.getByText("Yours now").waitFor();
  assert.equal(keys.get("key_till").createdBy, fake.state.books.get(book.bookId).members.find((member) => member.role === "owner").userId);
  await dialog.getByRole("button", { name: "Remove" }).click();
  await page.getByText("Kioko Mwangi removed").waitFor();
  assert.deepEqual(page.problems.filter((problem) => !/401|Failed to load resource/.test(problem)), []);
});

test("the security page lists this device, and single sign-on keeps only a typed address's host", async () => {
  const phone = fake.signIn(OWNER).session;
  Object.assign(phone, {
    userAgent: "Mozilla/5.0 (Linux; Android 14) AppleWebKit/537.36 (KHTML, like Gecko) SamsungBrowser/25.0 Chrome/121.0 Mobile Safari/537.36",
    ipAddress: "41.90.1.2",
  });
  const page = await cloudPage("/settings/security");
  await page.getByText("Signed-in devices", { exact: true }).waitFor({ timeout: 30_000 });
  await page.getByText("This device", { exact: true }).waitFor();
  await page.getByRole("button", { name: "Sign out Samsung Internet on Android" }).click();
  await page.getByText("Signed out", { exact: true }).waitFor();
  await page.getByText("Only this device is signed in.").waitFor();
  assert.ok(![...fake.state.sessions.values()].includes(phone), "the phone's session ended");
  await page.getByText("Two-step sign-in").first().waitFor();
  await shot(page, "security");
  await page.goto("/account");
  await page.getByRole("heading", { name: "Your account" }).waitFor({ timeout: 30_000 });
  await page.getByText(`Signed in as ${OWNER}`).waitFor();
  await page.getByText("Only this device is signed in.").waitFor();
  await page.getByRole("button", { name: "Delete account" }).waitFor();
  await shot(page, "account");

  await page.goto("/settings/sign-in");
  await page.getByText("Your email domains").waitFor({ timeout: 30_000 });
  await page.getByLabel("Domain", { exact: true }).fill("HTTPS://Acme.CO.KE/careers");
  await page.getByRole("button", { name: "Add domain" }).click();
  await page.getByText("Domain added. Add the TXT record, then check.").waitFor();
  await page.getByText("Add this TXT record to acme.co.ke").waitFor();
  const added = fake.requests.find((request) => request.path.endsWith("/domains"));
  assert.deepEqual(added.body, { domain: "acme.co.ke" });
  await page.getByText("Verify a domain first.").waitFor();
  await page.getByRole("button", { name: "Check now" }).click();
  await page.getByText("The TXT record wasn't found. DNS changes can take up to an hour; check the record and try again.").waitFor();
  ssoOf(fake.state).dns.published.add("acme.co.ke");
  await page.getByRole("button", { name: "Check now" }).click();
  await page.getByText("acme.co.ke is verified").waitFor();

  // Google Workspace connects by SAML only.
  await page.getByRole("combobox", { name: "Identity provider" }).click();
  await page.getByRole("option", { name: "Google Workspace" }).click();
  assert.equal(await page.getByText("How it connects").count(), 0);
  await page.getByText("Identifier (Entity ID)").waitFor();
  await page.getByRole("radio", { name: "Enter by hand" }).click();
  await page.getByLabel("Sign-in URL (SSO URL)").fill("http://accounts.example.com/sso");
  await page.getByLabel("Identity provider entity ID (Issuer)").fill("https://accounts.example.com/acme");
  await page.getByLabel("Signing certificate").fill("-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----");
  await page.getByRole("button", { name: "Save identity provider" }).click();
  await page.getByText("Starts with https://. Copy it exactly.").waitFor();
  await page.getByLabel("Sign-in URL (SSO URL)").fill("https://accounts.example.com/sso");
  await page.getByRole("button", { name: "Save identity provider" }).click();
  await page.getByText("Identity provider saved. Test sign-in next.").waitFor();
  await page.getByText("Connected: Google Workspace, SAML").waitFor();
  assert.equal(await page.getByLabel("Signing certificate").inputValue(), "", "the certificate is not kept on the page");
  const saved = fake.requests.findLast((request) => request.path.endsWith("/provider"));
  assert.equal(saved.body.protocol, "saml");
  await page.getByText("Test sign-in first.").waitFor();

  // The test runs in a browser on the service's address: only an https answer is followed,
  // and the identity provider's round trip comes back to this page, the Owner still signed in.
  fake.advanceClock(1000);
  const web = await cloudPage("/settings/sign-in", { cookie: fake.signIn(OWNER).cookie });
  const testButton = web.getByRole("button", { name: "Test sign-in" });
  await web.getByText("Not tested since the last change.").waitFor({ timeout: 30_000 });
  assert.equal(await web.getByLabel("Company email to test with").inputValue(), OWNER);
  fake.script("POST /api/auth/sso/start", { status: 200, body: { url: `http://${new URL(fake.origin).host}/api/auth/fake-provider` }, times: 1 });
  await testButton.click();
  await web.getByText("That didn't work. Try again.").waitFor();
  assert.equal(new URL(web.url()).pathname, "/settings/sign-in", "a plain http address is not followed");
  await testButton.click();
  await web.waitForURL((url) => url.pathname === "/settings/sign-in" && url.origin === fake.origin);
  await web.getByText(/^Worked .* for amani@acme\.co\.ke$/).waitFor({ timeout: 30_000 });
  const trip = fake.requests.filter((request) => /^\/api\/auth\/(sso\/start|fake-provider)$/.test(request.path)).map((request) => request.path);
  assert.deepEqual(trip, ["/api/auth/sso/start", "/api/auth/sso/start", "/api/auth/fake-provider"]);
  await web.getByText("Connected: Google Workspace, SAML").waitFor();
  await shot(web, "sign-in-tested");
  assert.deepEqual(web.problems.filter((problem) => !/401|Failed to load resource/.test(problem)), []);
  await web.context().close();

  // A test after the set-up counts; once the set-up changes again it no longer does.
  const enforce = page.getByRole("checkbox", { name: /Everyone on these domains/ });
  await page.reload();
  await page.getByText(/^Worked .* for amani@acme\.co\.ke$/).waitFor({ timeout: 30_000 });
  assert.equal(await enforce.isDisabled(), false);
  fake.advanceClock(1000);
  await page.getByLabel("Signing certificate").fill("-----BEGIN CERTIFICATE-----\nMIIC\n-----END CERTIFICATE-----");
  await page.getByRole("button", { name: "Save identity provider" }).click();
  await page.getByText("Not tested since the last change.").waitFor();
  await page.getByText("Test sign-in first.").waitFor();
  assert.equal(await enforce.isDisabled(), true);
  await shot(page, "sign-in");
  await page.context().close();
});

test("alone on a team the Owner still sees their own row; sending an expired invitation again withdraws nothing", async () => {
  const shop = await ownersBook("Amani Hardware");
  const base = `/api/cloud/books/${shop.bookId}`;
  const page = await cloudPage("/settings/team", { on: shop, name: "Amani Hardware" });
  await page.getByText("Just you so far").waitFor({ timeout: 30_000 });
  await page.locator('[data-member="amani@acme.co.ke"]').getByText("You").waitFor();
  await shot(page, "alone");

  const old = fake.state.invites.get(fake.invite(shop.bookId, { email: "juma@acme.co.ke", role: "sales" }));
  old.expiresAt = Date.now() + fake.state.clockOffsetMs - 1000;
  const waiting = fake.state.invites.get(fake.invite(shop.bookId, { email: "zawadi@acme.co.ke", role: "viewer" }));
  await page.reload();
  const juma = page.locator('[data-invite="juma@acme.co.ke"]');
  await juma.getByText("Sales · Expired").waitFor({ timeout: 30_000 });
  assert.equal(await page.getByText("Just you so far").count(), 0, "an invitation is out");
  assert.equal(await juma.getByRole("button", { name: "Withdraw" }).count(), 0);
  await shot(page, "expired-invitation");

  const since = fake.requests.length;
  await juma.getByRole("button", { name: "Send again" }).click();
  await page.getByText("New invitation sent to juma@acme.co.ke").waitFor();
  // The service's clock runs ahead of the page's here (earlier steps moved it on).
  await juma.getByText(/^Sales · Expires in [78] days$/).waitFor();
  await page.locator('[data-invite="zawadi@acme.co.ke"]').getByRole("button", { name: "Send again" }).click();
  await page.getByText("New invitation sent to zawadi@acme.co.ke").waitFor();
  // The pending one is withdrawn once its successor is out.
  const withdrawn = () => fake.requests.some((request) => request.path === `${base}/invites/revoke`);
  await waitUntil(withdrawn);
  const changes = fake.requests
    .slice(since)
    .filter((request) => request.method === "POST" && request.path.startsWith(`${base}/`))
    .map((request) => [request.path.slice(base.length), request.body]);
  assert.deepEqual(changes, [
    ["/invites", { email: "juma@acme.co.ke", role: "Sales" }],
    ["/invites", { email: "zawadi@acme.co.ke", role: "Viewer" }],
    ["/invites/revoke", { inviteId: waiting.id }],
  ]);
  assert.equal(old.revoked, false, "the expired one was left alone");
  assert.deepEqual(page.problems.filter((problem) => !/401|Failed to load resource/.test(problem)), []);
  await page.context().close();
});

test("device books have no team: they are offered the move to the cloud", async () => {
  const { page } = await pageOnSetUpBook(harness, "/settings/team");
  await page.getByText("Move these books to the cloud to invite people.").waitFor({ timeout: 30_000 });
  const move = page.getByRole("link", { name: "Move to the cloud" });
  assert.equal(await move.getAttribute("href"), "/settings/businesses?move=true");
  await shot(page, "device");
  await page.goto("/settings/sign-in");
  await page.getByText("Sign-in settings are for cloud books. Move these books to the cloud to use single sign-on.").waitFor();
  await page.context().close();
});

test("a cloud book left unused past the team's lock time signs out to the sign-in page", async () => {
  const signed = fake.signIn(OWNER);
  harness.host.auth.token = signed.token;
  const cookie = `${signed.cookie.name}=${signed.token}`;
  const set = await fake.request("POST", `/api/cloud/books/${book.bookId}/security`, { headers: { cookie }, body: { idleMinutes: 5 } });
  assert.equal(set.status, 200);
  const page = await cloudPage("/settings/team");
  await page.waitForFunction((key) => localStorage.getItem(key) === "5", `tavoro.idle.minutes:${book.bookId}`, { timeout: 30_000 });
  await page.mouse.click(5, 5);
  const told = () => fake.requests.some((request) => request.path === "/api/account/active");
  await waitUntil(told);
  // Six minutes since the last input anywhere: the next visit is signed out at once.
  await page.evaluate((key) => localStorage.setItem(key, String(Date.now() - 6 * 60_000)), `tavoro.idle.lastInput:${signed.session.id}`);
  await page.goto("/settings/team");
  await page.waitForURL((url) => url.pathname === "/signin", { timeout: 30_000 });
  // The desktop program forgot the session it held.
  assert.equal(harness.host.auth.token, null);
  await page.getByText("Welcome back.").waitFor({ timeout: 30_000 });
  await shot(page, "idle-locked");
});
