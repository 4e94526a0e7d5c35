// The rewards screens in Chromium through the real engine, signed in on the
// fake service from a Kenyan book: joining the programme (through a fresh
// proof when the service asks for one), the link and the statement that
// follow, who is offered to join, the founders' guardrails with a flag
// rejected, both settings pages leaving once the programme is closed while the
// supplier's invitation stays, and a supplier accepting the invitation a
// customer's link brought, before and after setting up their books.
import assert from "node:assert/strict";
import { test } from "node:test";
import { addReferral, rewardsOf } from "../../../tests/fakes/web-service/rewards.mjs";
import { harnessForFile, next, pageOnSetUpBook, screenshots, waitUntil } from "./helpers.mjs";

const EMAIL = "wanjiku@example.com";
const shot = screenshots("settings-rewards");
const harness = await harnessForFile({ webService: true });
const fake = harness.webService;

function thisMonth() {
  return new Date().toISOString().slice(0, 7);
}

test("a member joins, sees the link and statement, and a founder rejects a flag", async () => {
  await fake.reset();
  const user = fake.addUser({ email: EMAIL, name: "Wanjiku Kamau", twoFactor: true });
  harness.host.auth.token = fake.signIn(EMAIL).token;
  const rewards = rewardsOf(fake.state);
  addReferral(fake.state, user.id, { businessLabel: "Duka la Mama", state: "day31", earned: 45_000, releasable: 15_000 });
  addReferral(fake.state, user.id, { businessLabel: "Kibanda Hardware", state: "installed", holds: ["pin_required"] });
  addReferral(fake.state, user.id, { businessLabel: "Otieno Salon", state: "clawed_back", earned: 15_000 });
  addReferral(fake.state, user.id, { businessLabel: "Wambui Cereals", state: "active", earned: 15_000 });
  rewards.payouts.set(user.id, [
    { id: "rewards:2026-10:1", status: "paid", gross: 30_000, withholding: 1_500, net: 28_500, reference: "RKT4ABC123", certificateId: null },
    { id: "rewards:2026-11:2", status: "approved", gross: 15_000, withholding: 750, net: 14_250, reference: null, certificateId: null },
  ]);

  const { page } = await pageOnSetUpBook(harness, "/settings/rewards");
  await page.setViewportSize({ width: 1280, height: 900 });
  await page.getByText("Earn for every business you bring").waitFor({ timeout: 20_000 });
  await page.getByText("From KSh 150 per paying business, paid to your M-PESA on the 5th.").waitFor();
  await shot(page, "1-join");

  await page.getByRole("button", { name: "Get my link" }).click();
  const dialog = page.getByRole("dialog", { name: "Get your Rewards link" });
  await dialog.getByLabel("Town").fill("Nakuru");
  await dialog.getByLabel("Age").fill("34");
  await dialog.getByLabel("KRA PIN", { exact: true }).fill("a012 345 678b");
  await dialog.getByLabel("M-PESA number").fill("+254 712 345 678");
  for (const name of ["I live in Kenya", "The M-PESA line is mine", "I accept the Rewards terms"]) {
    await dialog.getByRole("checkbox", { name }).check();
  }
  await shot(page, "2-enrol");
  // The service wants a fresh proof first: the enrolment waits for it and then goes through.
  fake.script("POST /api/rewards/enroll", { status: 403, code: "STEP_UP_REQUIRED", times: 1 });
  await dialog.getByRole("button", { name: "Get my link" }).click();
  const stepUp = page.getByRole("dialog", { name: "Confirm it's you" });
  await stepUp.getByLabel("Code from your app").fill(fake.totpCode(EMAIL));
  await shot(page, "2-enrol-step-up");
  await stepUp.getByRole("button", { name: "Confirm" }).click();
  await page.getByText("Your link is ready.").waitFor({ timeout: 10_000 });
  assert.equal(await page.getByText("Confirm it's you to open this page.").count(), 0, "the wait for proof is no failure");
  const enrolments = fake.requests.filter((request) => request.path === "/api/rewards/enroll");
  assert.deepEqual(enrolments.map((request) => request.status), [403, 200]);
  const enrolment = enrolments[1];
  assert.deepEqual(
    [enrolment.body.pin, enrolment.body.phone, enrolment.body.name, enrolment.body.track],
    ["A012345678B", "254712345678", "Wanjiku Kamau", "ambassador"],
  );
  assert.equal(enrolment.headers.referer, undefined, "rewards calls carry no referrer");

  // The enrolled view: the code, the link, the businesses with their stages and the payouts.
  await page.getByText("WANJIK", { exact: true }).waitFor({ timeout: 10_000 });
  assert.equal(await page.getByRole("textbox", { name: "Link" }).inputValue(), "https://app.tavoro.example/r/WANJIK");
  await page.getByRole("img", { name: "QR code for referral code WANJIK" }).waitFor();
  // The service counts by state: day31 and active are both qualified.
  await page.getByText("1 installed · 2 qualified · 1 ended").waitFor();
  const businesses = await page.getByRole("table").nth(0).innerText();
  assert.match(businesses, /Duka la Mama\s+Qualified/);
  assert.match(businesses, /Otieno Salon\s+Ended/);
  const payouts = await page.getByRole("table").nth(1).innerText();
  assert.ok(payouts.indexOf("November 2026") < payouts.indexOf("October 2026"), "newest month first");
  assert.match(payouts, /Being paid/);
  assert.match(payouts, /RKT4ABC123/);
  await page.getByText("Ambassador", { exact: true }).waitFor();
  await shot(page, "3-enrolled");
  // The payouts leave as a file the desktop's dialog granted, newest month first as shown.
  harness.host.files.nextChoice = { name: "rewards-payouts.csv" };
  await page.locator('[data-slot="card"]', { hasText: "Being paid" }).getByRole("button", { name: "Export" }).click();
  await page.getByRole("menuitem", { name: "CSV", exact: true }).click();
  await waitUntil(() => harness.host.files.written.has("rewards-payouts.csv"));
  const payoutsCsv = harness.host.files.written.get("rewards-payouts.csv").toString("utf8");
  assert.match(payoutsCsv, /Month,Earned,Withholding,To M-PESA,Reference,Status,Certificate\r?\n2026-11,150,7\.5,142\.5,,Being paid,\r?\n2026-10,300,15,285,RKT4ABC123,Paid,/);

  // A founder's guardrails: over a ceiling, the flags oldest first, one rejected.
  rewards.founders.add(user.id);
  rewards.metrics.set(thisMonth(), {
    breached: true, reduceFutureBounties: true, costPerAccount: 120_000, qualified: 42, accountsOverCap: 0,
    netRevenue: 5_000_000, payouts: 900_000, costRevenueBps: 3_500, payoutsRevenueBps: 1_800, clawbackBps: 500, fraudBps: 120,
  });
  rewards.flags.push(
    { _id: "f2", accountId: "acct_9999CLUSTER", kind: "shared_phone_cluster", at: "2026-12-02T09:00:00Z" },
    { _id: "f1", accountId: "acct_0000SELFPIN", kind: "self_pin", at: "2026-12-01T09:00:00Z" },
  );
  await page.goto("/settings/rewards/guardrails");
  await page.getByText("Over a ceiling: future rewards reduce next month").waitFor({ timeout: 20_000 });
  await page.getByText("42 qualified · None over the cap").waitFor();
  assert.equal(await page.locator('[data-gauge="cost"]').getAttribute("data-over"), null, "cost at its ceiling is not over");
  assert.equal(await page.locator('[data-gauge="clawbacks"]').getAttribute("data-over"), "true", "clawbacks at the ceiling are over");
  const queue = await page.getByRole("table").innerText();
  assert.ok(queue.indexOf("0SELFPIN") < queue.indexOf("9CLUSTER"), "oldest flag first");
  const selfRow = page.getByRole("row", { name: /Own PIN/ });
  assert.equal(await selfRow.getByRole("button", { name: "Clear" }).count(), 0, "a self-referral can only be rejected");
  await shot(page, "4-guardrails");
  await selfRow.getByRole("button", { name: "Reject" }).click();
  const reject = page.getByRole("dialog", { name: "Reject this account" });
  await reject.getByText("for 365 days.", { exact: false }).waitFor();
  await reject.getByLabel("Reason").fill("Referred their own PIN");
  await reject.getByRole("button", { name: "Reject" }).click();
  await page.getByText("Account rejected").waitFor({ timeout: 10_000 });
  assert.deepEqual(rewards.reviews.map((review) => [review.flagId, review.decision]), [["f1", "rejected"]]);
  await page.getByRole("row", { name: /Own PIN/ }).waitFor({ state: "detached" });
  // The profile's 403 before joining is the answer the join card is drawn from.
  assert.deepEqual(page.problems.filter((problem) => !problem.startsWith("Failed to load resource")), []);
});

test("a closed programme sends its settings pages back to the settings list, not the supplier's invitation", async () => {
  await fake.reset();
  rewardsOf(fake.state).open = false;
  const { page } = await pageOnSetUpBook(harness, "/settings/rewards");
  await page.setViewportSize({ width: 1280, height: 900 });
  await page.waitForURL((url) => url.pathname === "/settings", { timeout: 20_000 });
  await page.goto("/settings/rewards/guardrails");
  await page.waitForURL((url) => url.pathname === "/settings", { timeout: 20_000 });
  await page.goto("/supplier");
  await page.getByText("No invite on this device").waitFor({ timeout: 20_000 });
  await page.waitForLoadState("networkidle");
  assert.equal(new URL(page.url()).pathname, "/supplier");
  assert.equal(await page.getByRole("navigation", { name: "Settings areas" }).count(), 0, "no settings frame");
});

test("join opens the enrolment only for someone who may join: not over a failure, never for a founder", async () => {
  await fake.reset();
  const user = fake.addUser({ email: EMAIL, name: "Wanjiku Kamau", twoFactor: true });
  harness.host.auth.token = fake.signIn(EMAIL).token;
  const rewards = rewardsOf(fake.state);
  rewards.config["referral.payout.day"] = 31;
  // The profile's ask and its one retry fail: the failure shows, with no dialog over it.
  fake.script("POST /api/rewards/profile", { status: 503, times: 2 });
  const { page } = await pageOnSetUpBook(harness, "/settings/rewards?join=1");
  await page.setViewportSize({ width: 1280, height: 900 });
  await page.getByText("Rewards is unavailable right now.").waitFor({ timeout: 20_000 });
  assert.equal(await page.getByRole("dialog").count(), 0, "no enrolment over a failed profile");

  // Whatever the page ever drew of the join card, from the first paint on.
  await page.addInitScript(() => {
    const win = globalThis;
    win.joinCardSeen = false;
    new win.MutationObserver(() => {
      if (win.document.body?.textContent?.includes("Earn for every business you bring")) win.joinCardSeen = true;
    }).observe(win.document, { childList: true, subtree: true, characterData: true });
  });
  // A founder who has not joined gets nothing to join, even while the access call is slow.
  rewards.founders.add(user.id);
  fake.script("POST /api/rewards/access", { delayMs: 1_500, times: 1 });
  await page.goto("/settings/rewards?join=1");
  await page.getByRole("link", { name: "Rewards guardrails" }).waitFor({ timeout: 20_000 });
  assert.equal(await page.evaluate(() => globalThis.joinCardSeen), false, "no join card for a founder");
  assert.equal(await page.getByRole("dialog").count(), 0, "no enrolment for a founder");
  await shot(page, "9-founder-not-joined");

  // Anyone else who has not joined: the card, with the payout day as the programme sets it, and the dialog open.
  rewards.founders.delete(user.id);
  await page.goto("/settings/rewards?join=1");
  await page.getByRole("dialog", { name: "Get your Rewards link" }).waitFor({ timeout: 20_000 });
  assert.equal(await page.evaluate(() => globalThis.joinCardSeen), true);
  await page.getByText("From KSh 150 per paying business, paid to your M-PESA on the 31st.").waitFor();
});

test("signed out the page asks for a sign-in; a failed statement offers another try", async () => {
  await fake.reset();
  harness.host.auth.reset();
  const signedOut = await pageOnSetUpBook(harness, "/settings/rewards");
  await signedOut.page.getByText("Sign in to see your Rewards").waitFor({ timeout: 20_000 });
  assert.equal(fake.requests.filter((request) => request.path.startsWith("/api/rewards/") && request.path !== "/api/rewards/status").length, 0);

  const user = fake.addUser({ email: EMAIL, name: "Wanjiku Kamau" });
  rewardsOf(fake.state).members.set(user.id, {
    codes: ["WANJIKU"], track: "partner", firstName: "Wanjiku", town: "Nakuru", cashEligible: false, debt: 0,
  });
  addReferral(fake.state, user.id, { businessLabel: "Duka la Mama", state: "referred" });
  harness.host.auth.token = fake.signIn(EMAIL).token;
  // The first ask and its one retry fail.
  fake.script("POST /api/rewards/statement", { status: 503, times: 2 });
  const { page } = await pageOnSetUpBook(harness, "/settings/rewards");
  await page.getByText("Rewards is unavailable right now.").waitFor({ timeout: 20_000 });
  await page.getByRole("button", { name: "Try again" }).click();
  await page.getByText("Clients by month joined").waitFor({ timeout: 10_000 });
  await page.getByText("20% of net, paid months 1–12").waitFor();
  await page.getByRole("cell", { name: "Duka la Mama" }).waitFor();
  assert.equal(await page.getByText("Payouts", { exact: true }).count(), 0, "no payouts for a member who is not paid in cash");
  await shot(page, "5-partner");
});

test("without a book the page stands on its own under the brand mark", async () => {
  await fake.reset();
  harness.host.auth.reset();
  const page = await harness.openPage("/settings/rewards");
  await page.getByText("Sign in to see your Rewards").waitFor({ timeout: 20_000 });
  assert.equal(new URL(page.url()).pathname, "/settings/rewards", "no set-up redirect for the rewards pages");
  await page.getByRole("link", { name: "Tavoro" }).waitFor();
  assert.equal(await page.getByRole("link", { name: "Settings", exact: true }).count(), 0, "no settings frame");
  await shot(page, "6-standalone");
});

// A clean service with one customer, Achieng, whose code invites suppliers.
async function freshServiceWithInviter() {
  await fake.reset();
  harness.host.auth.reset();
  const sender = fake.addUser({ email: "achieng@example.com", name: "Achieng Odhiambo" });
  rewardsOf(fake.state).members.set(sender.id, {
    codes: ["ACHIENG"], track: "customer", firstName: "Achieng", town: "Kisumu", cashEligible: true, debt: 0,
  });
}

test("a supplier accepts a customer's invitation with the book's PIN and phone, once", async () => {
  await freshServiceWithInviter();
  const { page, call } = await pageOnSetUpBook(harness, "/supplier?r=achieng");
  await page.setViewportSize({ width: 1280, height: 900 });
  await page.getByRole("heading", { name: "Achieng asked for eTIMS invoices" }).waitFor({ timeout: 20_000 });
  await call("setBusinessProfile", [{ taxId: "P051234567X", phone: "0712 345678" }]);
  // The code stays on the device: the page reads it back without the search.
  await page.goto("/supplier");
  await page.getByRole("heading", { name: "Achieng asked for eTIMS invoices" }).waitFor({ timeout: 20_000 });
  await page.getByText("Achieng from Kisumu invited you").waitFor();
  await page.getByText("Achieng earns a reward if you join.").waitFor();
  assert.equal(await page.getByLabel("Your KRA PIN").inputValue(), "P051234567X");
  assert.equal(await page.getByLabel("M-PESA number").inputValue(), "0712 345678");
  await page.getByLabel("M-PESA number").fill("0212 345678");
  await page.getByLabel("M-PESA number").blur();
  await page.getByText("Enter the M-PESA number that pays.").waitFor();
  await page.getByLabel("M-PESA number").fill("+254 722 000 111");
  await shot(page, "7-supplier");
  await page.getByRole("button", { name: "Accept" }).click();
  await page.getByText("Accepted. Sign their invoices from Invoices.").waitFor({ timeout: 10_000 });
  await page.waitForURL((url) => url.pathname === "/", { timeout: 10_000 });
  const { lineage } = await call("rewardsActivity");
  assert.ok(lineage, "the book has a lineage");
  assert.deepEqual(rewardsOf(fake.state).suppliers.map(({ r, kraPin, payerPhone, bookLineage, businessName }) => [r, kraPin, payerPhone, bookLineage, businessName]), [
    ["ACHIENG", "P051234567X", "254722000111", lineage, "Mama Mboga Stores"],
  ]);

  // Accepted, the invitation is gone from this device.
  await page.goto("/supplier");
  await page.getByText("No invite on this device").waitFor({ timeout: 20_000 });
  await page.getByRole("heading", { name: "A customer asked for eTIMS invoices" }).waitFor();
  await shot(page, "8-supplier-none");
  // No measurement consent can be given yet: the engine calls above report nothing and nothing is claimed.
  const measured = fake.requests.filter((request) => ["/api/rewards/accounts", "/api/rewards/activity", "/api/attribution/claim"].includes(request.path));
  assert.deepEqual(measured, []);
});

test("a supplier who came before having books sets them up and lands back on the invitation", async () => {
  await freshServiceWithInviter();
  const page = await harness.openPage("/supplier?r=achieng");
  await page.setViewportSize({ width: 1280, height: 900 });
  await page.getByRole("heading", { name: "Achieng asked for eTIMS invoices" }).waitFor({ timeout: 20_000 });
  // Without books there is no lineage to send: the books' own words, and nothing sent.
  await page.getByLabel("Your KRA PIN").fill("P051234567X");
  await page.getByLabel("M-PESA number").fill("0722 000 111");
  await page.getByRole("button", { name: "Accept" }).click();
  await page.getByText("Set up this book first.").waitFor({ timeout: 10_000 });
  assert.equal(await page.getByText("Rewards is unavailable right now.").count(), 0);
  assert.equal(fake.requests.filter((request) => request.path === "/api/rewards/supplier").length, 0);
  await shot(page, "10-supplier-no-books");

  await page.goto("/setup");
  await page.getByRole("heading", { level: 1, name: "Set up your business" }).waitFor({ timeout: 20_000 });
  await page.getByLabel("Business name").fill("Otieno Hardware");
  await page.getByLabel("What does it do?").selectOption("shop");
  await page.getByRole("radio", { name: "Just me" }).check();
  await next(page, "What does your business use?");
  await next(page, "Your money");
  await next(page, "Invoice and tax details");
  await page.getByLabel("KRA PIN").fill("p051 234 567x");
  await page.getByRole("checkbox", { name: /I agree to the/ }).check();
  await page.getByRole("button", { name: "Create business" }).click();
  await page.waitForURL((url) => url.pathname === "/supplier", { timeout: 20_000 });
  await page.getByText("Your business is ready").waitFor();
  await page.getByText("Achieng from Kisumu invited you").waitFor({ timeout: 20_000 });
  assert.equal(await page.getByLabel("Your KRA PIN").inputValue(), "P051234567X", "the PIN given at set-up");
  await page.getByLabel("M-PESA number").fill("0722 000 111");
  await shot(page, "11-supplier-after-setup");
  await page.getByRole("button", { name: "Accept" }).click();
  await page.getByText("Accepted. Sign their invoices from Invoices.").waitFor({ timeout: 10_000 });
  assert.deepEqual(rewardsOf(fake.state).suppliers.map(({ r, kraPin, businessName }) => [r, kraPin, businessName]), [
    ["ACHIENG", "P051234567X", "Otieno Hardware"],
  ]);
});
