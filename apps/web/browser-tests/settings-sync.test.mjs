// "Your other devices" in Chromium through the real engine and the fake web
// service. Where the engine shares books between devices: refuse unprotected
// books, protect them, switch sharing on (the space is made on the service), see
// the runner push the seeded rows and a later change to the space's feed, make a
// one-time code, join a second device with it (refusing a made-up code first) from
// the first device's cloud backup, join a third with the recovery key and a fourth
// from the pairing link in the set-up wizard, remove the
// second (which pauses) and stop sharing on the first; at 390 px too. Joined
// devices take in each other's changes, and one entry cancelled on both while one
// is offline leaves a clashed change on the device whose cancel came second, listed
// on the sharing page and on that device's home. A KRA
// supplier invoice answered and a credit note KRA signed booked on both devices apart
// are listed on the device whose answers came second, named as a person knows them.
// Where the engine cannot share, the page says so. Screenshots go to
// build/web-screenshots/settings-sync-*.png.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { syncOf } from "../../../tests/fakes/web-service/sync.mjs";
import { changedFirstOn, harnessForFile, joinedSecondDevice, newBusinessId, pageOnSetUpBook, protectBooks, receiptPng, screenshots, SHOTS, waitUntil } from "./helpers.mjs";

const shot = screenshots("settings-sync");
const PASSPHRASE = "mangoes ripen slowly";
const catalogue = readFileSync(new URL("../src/engine/catalogue.generated.ts", import.meta.url), "utf8");
const served = (method) => new RegExp(`"${method}": \\{[^}]*served: true`).test(catalogue);
const harness = await harnessForFile({ webService: true });
const fake = harness.webService;
// Sharing needs the interface to offer the methods and the engine build to answer them.
const answered = await harness.books.request(newBusinessId(), "syncInfo", []).then((reply) => reply.ok !== false, () => false);
const sharing = answered && ["syncInfo", "syncTurnOn", "syncKey", "syncRead", "syncAck"].every(served);

async function signedInPage() {
  fake.addUser({ email: "wanjiru@example.com" });
  harness.host.auth.token = fake.signIn("wanjiru@example.com").token;
  return pageOnSetUpBook(harness, "/settings/backups");
}

test("the page says sharing isn't available while the engine cannot share", { skip: sharing && "the engine shares books" }, async () => {
  const { page } = await signedInPage();
  await page.goto("/settings/sync");
  await page.getByRole("heading", { level: 1, name: "Your other devices" }).waitFor({ timeout: 20_000 });
  // An interface that does not offer sharing says so; one whose engine build does not answer shows the refusal.
  const unavailable = page.getByText("Sharing between devices isn't available in this version of Tavoro yet.");
  await unavailable.or(page.locator('[role="alert"]').first()).first().waitFor();
  assert.equal(await page.getByRole("button", { name: "Switch on" }).count(), 0);
  await page.setViewportSize({ width: 1280, height: 800 });
  await shot(page, "unavailable");
  await page.setViewportSize({ width: 390, height: 844 });
  await shot(page, "unavailable-390");
});

test("switching sharing on makes the space and pushes the books' changes to its feed", { skip: !sharing && "the engine does not share books yet" }, async () => {
  const { page, call } = await signedInPage();
  await page.setViewportSize({ width: 1280, height: 900 });
  await page.goto("/settings/sync");
  await page.getByRole("heading", { level: 1, name: "Your other devices" }).waitFor({ timeout: 20_000 });

  // Unprotected books cannot share: the refusal is shown and nothing is made.
  await page.getByRole("button", { name: "Switch on" }).click();
  await page.getByText("Protect your books with a backup passphrase first (Settings → Backups).").waitFor();
  assert.equal(syncOf(fake.state).spaces.size, 0);
  await shot(page, "1-needs-protection");

  await page.goto("/settings/backups");
  const recoveryKey = await protectBooks(page, PASSPHRASE);
  await page.goto("/settings/sync");
  await page.getByText("Use these books on your other devices").waitFor({ timeout: 20_000 });
  await shot(page, "2-off");
  await page.getByRole("button", { name: "Switch on" }).click();
  await page.getByText("This device", { exact: true }).waitFor({ timeout: 20_000 });
  const [space] = syncOf(fake.state).spaces.values();
  assert.ok(space, "the space was made on the service");
  const info = await call("syncInfo");
  assert.equal(info.state.spaceId, space.spaceId);

  // The seed of every row goes out, and the outbox empties.
  await waitUntil(() => space.parts.length > 0, 30_000);
  await page.getByText("Up to date", { exact: true }).first().waitFor({ timeout: 30_000 });
  await shot(page, "3-shared");
  const before = space.parts.length;
  const accounts = await call("listAccounts");
  const moneyAccountId = accounts.find((a) => a.role === "cash").id;
  const categoryAccountId = accounts.find((a) => a.type === "income").id;
  await call("recordMoney", [{ direction: "in", amount: 150_000, moneyAccountId, categoryAccountId, date: "2026-03-02", memo: "Sold sukuma" }]);
  await waitUntil(() => space.parts.length > before, 30_000);
  // The pushed change is acknowledged: the outbox empties.
  await waitUntil(async () => (await call("syncInfo")).pending === 0, 20_000);

  await page.getByRole("button", { name: "Add a device" }).click();
  const pairing = page.getByRole("dialog");
  await pairing.getByText(/^Works once, for \d+ minutes\.$/).waitFor({ timeout: 20_000 });
  const code = await pairing.getByRole("textbox").inputValue();
  await shot(page, "4-pairing");
  await page.keyboard.press("Escape");

  // The second device signs in on its own session, refuses a made-up code, then
  // joins with the real one: its books become the first device's cloud backup and
  // sharing turns on without a seed, numbering under its own series.
  await waitUntil(() => fake.requests.some((r) => r.method === "PUT" && r.path.startsWith("/api/backups/")), 30_000);
  harness.host.auth.token = fake.signIn("wanjiru@example.com").token;
  const second = await pageOnSetUpBook(harness, "/settings/sync");
  await second.page.setViewportSize({ width: 390, height: 844 });
  await second.page.getByRole("button", { name: "Join" }).click({ timeout: 20_000 });
  const join = second.page.getByRole("dialog");
  await join.getByLabel("Code or recovery key").fill("not a code");
  await join.getByRole("button", { name: "Join" }).click();
  await join.getByText("That isn't a code from Tavoro. Check it and try again.").waitFor();
  await shot(second.page, "5-join-refused-390");
  await join.getByLabel("Code or recovery key").fill(code);
  await join.getByRole("button", { name: "Join" }).click();
  await join.waitFor({ state: "detached", timeout: 60_000 });
  const joined = await second.call("syncInfo");
  assert.equal(joined.state.spaceId, space.spaceId);
  assert.equal(joined.state.series, "B");
  assert.equal(joined.state.businessId, info.state.businessId, "the second device's books are the first one's business");
  assert.equal(joined.pending, 0, "joining sends no seed");
  await second.page.getByText("Invoices INV-B-0001").waitFor({ timeout: 20_000 });
  await shot(second.page, "6-joined-390");

  // Changes now travel both ways: money taken in on the first device shows on the
  // second's screen, and a customer added on the second shows on the first's.
  await call("recordMoney", [{ direction: "in", amount: 80_000, moneyAccountId, categoryAccountId, date: "2026-03-04", memo: "Sold avocados" }]);
  await second.page.goto("/money");
  await second.page.getByText("Sold avocados").first().waitFor({ timeout: 30_000 });
  await shot(second.page, "11-arrived-on-second-390");
  await second.call("upsertContact", [{ kind: "customer", name: "Achieng Otieno", phone: "0722000333" }]);
  // The first page moves within the app: a reload would sign it in as the device that signed in last.
  await page.getByRole("link", { name: "Customers & suppliers" }).click();
  await page.getByText("Achieng Otieno").first().waitFor({ timeout: 30_000 });
  await shot(page, "12-arrived-on-first");

  // Receipts attached on the second device arrive with the type they declare, which the
  // first does not trust: a real picture that calls itself an SVG shows as the PNG it
  // is, and an SVG that calls itself a PNG is only downloaded.
  const avocados = async (device) => (await device("moneyHistory", [{ limit: 500 }])).rows.find((row) => row.memo === "Sold avocados");
  const onSecond = await avocados(second.call);
  const svg = Buffer.from("<svg xmlns='http://www.w3.org/2000/svg' onload='alert(1)'/>");
  await second.call("addAttachment", [{ entryId: onSecond.entryId, mime: "image/svg+xml", bytes: Array.from(receiptPng(60, 90)) }]);
  await second.call("addAttachment", [{ entryId: onSecond.entryId, mime: "image/png", bytes: Array.from(svg) }]);
  const onFirst = await avocados(call);
  await waitUntil(async () => (await call("listAttachments", [onFirst.entryId])).length === 2, 30_000);
  await page.getByRole("link", { name: "Money in & out" }).click();
  await page.getByRole("row").filter({ hasText: "Sold avocados" }).click({ timeout: 20_000 });
  const sheet = page.getByRole("dialog", { name: "Sold avocados" });
  const receipts = sheet.locator("[data-slot=receipt-thumbnail]");
  await receipts.nth(1).waitFor({ timeout: 20_000 });
  const opens = await receipts.evaluateAll((links) => links.map((link) => [link.dataset.opens, link.hasAttribute("download"), link.querySelector("img")?.complete ?? null]));
  assert.deepEqual(opens.sort(), [["download", true, null], ["inline", false, true]]);
  assert.equal(await sheet.locator("img").evaluate((img) => img.naturalWidth), 60, "the picture is drawn");
  await shot(page, "13-receipts-from-second");
  await page.keyboard.press("Escape");
  await page.locator('[data-slot="sync-chip"]').click();
  await page.getByRole("heading", { level: 1, name: "Your other devices" }).waitFor();

  // One entry cancelled on both devices while the second is offline: the first's
  // cancel reaches the feed first, so the second's is undone there, and the
  // second's clashed changes say why until they are dismissed.
  await call("recordMoney", [{ direction: "out", amount: 12_000, moneyAccountId, categoryAccountId, date: "2026-03-05", memo: "Paid for crates" }]);
  const crates = async (device) => (await device("moneyHistory", [{ limit: 500 }])).rows.find((row) => row.memo === "Paid for crates");
  await waitUntil(async () => (await crates(second.call)) !== undefined, 30_000);
  const { entryId } = await crates(call);
  await second.page.goto("/settings/sync");
  await second.page.getByText("No clashed changes.").waitFor({ timeout: 20_000 });
  await harness.setOffline(second.page, true);
  await second.page.locator('[data-slot="sync-chip"]').getByText("Offline").waitFor({ timeout: 20_000 });
  await second.call("reverseEntry", [entryId, "2026-03-06"]);
  const pushed = space.parts.length;
  await call("reverseEntry", [entryId, "2026-03-06"]);
  await waitUntil(() => space.parts.length > pushed, 30_000);
  await harness.setOffline(second.page, false);
  // The clash names the device whose cancel came first, as the devices list names it.
  const clashed = second.page.locator("[data-slot=sync-conflicts] li");
  const undone = changedFirstOn(fake, space.spaceId);
  assert.match(undone, /^This was changed first on Chrome on Linux, so/);
  await clashed.getByText(undone).waitFor({ timeout: 30_000 });
  await second.page.locator('[data-slot="sync-chip-count"]').getByText("1", { exact: true }).waitFor({ timeout: 20_000 });
  assert.equal((await second.call("syncConflicts")).length, 1);
  await shot(second.page, "14-clashed-390");
  await second.page.setViewportSize({ width: 1280, height: 900 });
  await shot(second.page, "14-clashed");
  await second.page.setViewportSize({ width: 390, height: 844 });
  // The owner's home lists the same clash, with its reason and a Dismiss of its own.
  await second.page.getByRole("link", { name: "Home" }).first().click();
  const queue = second.page.locator('[data-tile="needs"]');
  await queue.getByText("1 offline change clashed").waitFor({ timeout: 30_000 });
  await queue.getByText(`Money entry: ${undone}`).waitFor();
  await queue.getByRole("button", { name: "Dismiss" }).waitFor();
  await shot(second.page, "14-clashed-home-390");
  await second.page.goto("/settings/sync");
  await clashed.getByRole("button", { name: "Dismiss" }).click();
  await second.page.getByText("No clashed changes.").waitFor({ timeout: 20_000 });
  assert.deepEqual(await second.call("syncConflicts"), []);
  assert.equal(await second.page.locator('[data-slot="sync-chip-count"]').count(), 0);
  // Both devices end with the entry cancelled once, and the same money on record.
  await waitUntil(async () => (await crates(second.call)) === undefined && (await crates(call)) === undefined, 30_000);
  const money = async (device) => (await device("moneyHistory", [{ limit: 500 }])).rows.map((row) => `${row.memo} ${row.amount}`).sort();
  await waitUntil(async () => JSON.stringify(await money(call)) === JSON.stringify(await money(second.call)), 30_000);


  // The code worked once.
  assert.equal(syncOf(fake.state).pairings.size, 0);
  await page.setViewportSize({ width: 390, height: 844 });
  await page.getByText("Invoices INV-B-0001").waitFor({ timeout: 20_000 });
  await shot(page, "7-two-devices-390");

  // A third device joins with the books' recovery key, typed in lower case without its dashes.
  harness.host.auth.token = fake.signIn("wanjiru@example.com").token;
  const third = await pageOnSetUpBook(harness, "/settings/sync");
  await third.page.getByRole("button", { name: "Join" }).click({ timeout: 20_000 });
  const byKey = third.page.getByRole("dialog");
  await byKey.getByLabel("Code or recovery key").fill(recoveryKey.replace(/-/g, "").toLowerCase());
  await byKey.getByRole("button", { name: "Join" }).click();
  await byKey.waitFor({ state: "detached", timeout: 60_000 });
  assert.equal((await third.call("syncInfo")).state.series, "C");
  await third.page.getByText("Invoices INV-C-0001").waitFor({ timeout: 20_000 });
  await third.page.close();

  // A fourth device opens the pairing link in a fresh browser: the set-up wizard
  // opens its join dialog with the code filled in, the code leaves the address, and
  // the joined books open at home.
  await page.getByRole("button", { name: "Add a device" }).click();
  const again = page.getByRole("dialog");
  await again.getByText(/^Works once, for \d+ minutes?\.$/).waitFor({ timeout: 20_000 });
  const linkCode = await again.getByRole("textbox").inputValue();
  await page.keyboard.press("Escape");
  harness.host.auth.token = fake.signIn("wanjiru@example.com").token;
  const fourth = await harness.openPage(`/setup#pair=${encodeURIComponent(linkCode)}`);
  const wizardJoin = fourth.getByRole("dialog", { name: "Join your other device" });
  await wizardJoin.waitFor({ timeout: 20_000 });
  assert.equal(await wizardJoin.getByLabel("Code or recovery key").inputValue(), linkCode);
  assert.equal(new URL(fourth.url()).hash, "", "the one-time code leaves the address");
  await shot(fourth, "9-wizard-join");
  await wizardJoin.getByRole("button", { name: "Join" }).click();
  await fourth.waitForURL((url) => url.pathname === "/", { timeout: 60_000 });
  const fourthId = await fourth.evaluate(() => JSON.parse(localStorage.getItem("tavoro.businesses"))[0].id);
  assert.equal((await harness.books.request(fourthId, "syncInfo", [])).result.state.series, "D");
  await shot(fourth, "10-wizard-joined");
  await fourth.close();

  // The first device removes the second; the second learns it with its next push
  // and pauses, its books still there.
  const others = page.locator("li").filter({ hasText: "Invoices INV-B-0001" });
  await others.getByRole("button", { name: "Remove" }).click();
  const removeAsk = page.getByRole("dialog");
  await removeAsk.getByText("It stops receiving changes at once. The books already on it stay there.").waitFor();
  await removeAsk.getByRole("button", { name: "Remove" }).click();
  await others.waitFor({ state: "detached", timeout: 20_000 });
  const accountsB = await second.call("listAccounts");
  await second.call("recordMoney", [{
    direction: "in", amount: 5_000, moneyAccountId: accountsB.find((a) => a.role === "cash").id,
    categoryAccountId: accountsB.find((a) => a.type === "income").id, date: "2026-03-03", memo: "After removal",
  }]);
  await second.page.getByText("This device was removed from sharing. Your books are still here.").waitFor({ timeout: 30_000 });
  await second.page.locator('[data-slot="sync-chip"]').getByText("Sharing paused").waitFor();
  await second.page.getByText(/^\d+ changes? waiting to send$/).waitFor({ timeout: 20_000 });
  await shot(second.page, "8-removed-390");

  // Stopping on the first device asks, leaves the space and turns sync off.
  await page.getByRole("button", { name: "Stop sharing here" }).click();
  const stopAsk = page.getByRole("dialog");
  await stopAsk.getByText("Your other devices keep sharing.").waitFor();
  await stopAsk.getByRole("button", { name: "Stop sharing here" }).click();
  await page.getByText("Use these books on your other devices").waitFor({ timeout: 20_000 });
  assert.equal((await call("syncInfo")).state, null);
  assert.deepEqual(space.members.map((m) => m.series), ["C", "D"], "only the third and fourth devices still share");
  assert.equal(await page.locator('[data-slot="sync-chip"]').count(), 0);
});

/** A device's engine call that fails the road with the engine's refusal. */
const answerOf = (businessId) => async (method, args = []) => {
  const reply = await harness.books.request(businessId, method, args);
  assert.notEqual(reply.ok, false, `${method}: ${JSON.stringify(reply.error)}`);
  return reply.result;
};

test("a KRA supplier invoice answered and a KRA credit note booked on both devices apart are listed by name on the device that lost", { skip: !sharing && "the engine does not share books yet" }, async (t) => {
  // This computer is the books' fiscal device, so the tax page offers KRA's supplier invoices.
  harness.host.etims.script({ device: { tin: "P000111222Q" } });
  t.after(() => harness.host.etims.reset());
  fake.addUser({ email: "akinyi@example.com" });
  harness.host.auth.token = fake.signIn("akinyi@example.com").token;
  const first = await pageOnSetUpBook(harness, "/settings/backups");
  const { page } = first;
  const call = answerOf(first.businessId);
  await page.setViewportSize({ width: 1360, height: 900 });
  await protectBooks(page, PASSPHRASE);
  await call("setModuleEnabled", ["etims", true]);
  await call("setBusinessProfile", [{ taxId: "P000111222Q", vatRegistered: true }]);

  // What KRA gave the first device: a supplier's invoice, and a credit note it
  // signed while the books were closed, held back from the books till they reopen.
  const purchase = {
    id: "P051234567X-00-INV-7", supplierName: "Mombasa Stationers", supplierPin: "P051234567X", invoiceNumber: "INV-7",
    date: "2026-03-02", total: 11_600, tax: 1_600, fetchedAt: "2026-03-02T09:00:00Z",
    raw: { id: "P051234567X-00-INV-7", lines: [{ name: "Printer paper", quantity: 1, unitPrice: 11_600, total: 11_600, taxType: "B" }] },
  };
  await call("etimsSavePurchases", [[purchase]]);
  const invoice = await call("createInvoice", [{
    customerName: "Wanjiru Stores", issueDate: "2026-03-02", dueDate: "2026-03-30",
    lines: [{ description: "Maize flour 2kg", quantity: 1, unitPrice: 100_000, taxRateBps: 1600, taxClass: "standard" }],
  }]);
  const signature = (number) => ({ invoiceNumber: number, etimsUrl: `https://etims.example/verify/${number}`, receiptNumber: "41", receiptSignature: "SIG-41", signedAt: "2026-03-03T10:00:00Z" });
  const sale = await call("etimsEnqueue", [{ kind: "sale", invoiceId: invoice.id, ref: invoice.number, payload: {}, subtotal: invoice.subtotal, tax: invoice.tax }]);
  await call("etimsCompleteDoc", [sale.id, { signed: signature("KRACU-8") }]);
  const credit = await call("etimsEnqueue", [{
    kind: "credit_note", invoiceId: invoice.id, ref: "CN-0102", originalRef: invoice.number,
    payload: { date: "2026-03-03", reason: "Damaged in transit" }, subtotal: 10_000, tax: 1_600,
  }]);
  await call("setLockDate", ["2026-03-04", null]);
  assert.equal((await call("etimsCompleteDoc", [credit.id, { signed: signature("KRACU-9") }])).errorCode, "unposted");
  await call("setLockDate", [null, "Book the credit note KRA signed"]);

  await page.goto("/settings/sync");
  await page.getByRole("button", { name: "Switch on" }).click({ timeout: 20_000 });
  await page.getByText("Up to date", { exact: true }).first().waitFor({ timeout: 30_000 });
  const second = await joinedSecondDevice(harness, page, first.businessId, "akinyi@example.com");
  second.call = answerOf(second.businessId);
  await second.page.setViewportSize({ width: 1360, height: 900 });
  await waitUntil(async () => (await second.call("etimsPurchases"))?.length === 1, 30_000);

  // The second device, offline, rejects the invoice on its tax page and books the
  // credit note; the first accepts the invoice and books the credit note, and its
  // answers reach the space first.
  await second.page.goto("/tax?view=shield");
  const section = second.page.getByRole("region", { name: "Supplier invoices from KRA" });
  const row = section.locator("[data-slot=kra-purchase]").filter({ hasText: "Mombasa Stationers" });
  await row.waitFor({ timeout: 20_000 });
  await harness.setOffline(second.page, true);
  await row.getByRole("button", { name: "Not mine" }).click({ timeout: 20_000 });
  // KRA is not told an answer the other devices have not agreed on yet.
  await second.page.getByText("Saved. Once your other devices agree on this answer, use Tell KRA.").waitFor({ timeout: 20_000 });
  await row.getByText("Waiting for your other devices").waitFor({ timeout: 20_000 });
  await row.getByText("KRA can be told once your other devices agree on this answer.").waitFor();
  assert.equal(await row.getByRole("button", { name: "Tell KRA" }).count(), 0);
  await second.call("etimsPostCreditNote", [credit.id]);
  const accounts = await call("listAccounts");
  const code6200 = accounts.find((a) => a.code === "6200").id;
  const bank = accounts.find((a) => a.code === "1020").id;
  await call("etimsAcceptPurchase", [{ id: purchase.id, paidFromAccountId: bank, categoryAccountId: code6200, lines: [{ index: 0, itemId: null }] }]);
  await call("etimsPostCreditNote", [credit.id]);
  await waitUntil(async () => (await call("syncInfo")).pending === 0, 30_000);
  await harness.setOffline(second.page, false);

  // The second device lists both clashes under the names a person knows them by, with
  // why its own change was undone, and ends holding the first device's answer and one
  // credit: the same books on both.
  await second.page.goto("/settings/sync");
  const clashed = second.page.locator("[data-slot=sync-conflicts] li");
  const undone = changedFirstOn(fake, (await call("syncInfo")).state.spaceId);
  await clashed.filter({ hasText: "KRA supplier invoice" }).getByText(undone).waitFor({ timeout: 30_000 });
  await clashed.filter({ hasText: "KRA signed document" }).getByText(undone).waitFor({ timeout: 30_000 });
  await clashed.getByText("INV-7 from Mombasa Stationers", { exact: true }).waitFor({ timeout: 20_000 });
  const titles = await clashed.evaluateAll((rows) => rows.map((row) => row.querySelector("p").textContent));
  // One row a clash: the signed document's own row takes the first device's booking without a skipped edit.
  assert.deepEqual(titles.sort(), ["KRA signed documentCN-0102", "KRA supplier invoiceINV-7 from Mombasa Stationers"]);
  assert.deepEqual(await call("syncConflicts"), [], "the device whose answers came first lists nothing");
  await shot(second.page, "kra-clashed");
  await second.page.setViewportSize({ width: 390, height: 844 });
  await shot(second.page, "kra-clashed-390");
  // The phone's bar stays over the middle of a whole-page picture: the card alone shows every row.
  await second.page.locator("[data-slot=sync-conflicts]").screenshot({ path: path.join(SHOTS, "settings-sync-kra-clashed-card-390.png") });

  const decided = async (device) => (await device("etimsPurchases")).map((row) => row.decision);
  assert.deepEqual(await decided(second.call), ["accepted"]);
  assert.deepEqual(await decided(call), ["accepted"]);
  const credited = async (device) => (await device("getInvoice", [invoice.id])).credited;
  await waitUntil(async () => (await credited(second.call)) === (await credited(call)), 30_000);
  assert.equal(await credited(second.call), 11_600, "the credit note is booked once");
  await second.page.setViewportSize({ width: 1360, height: 900 });
  await second.page.goto("/tax?view=shield");
  // The first device's acceptance is the first device's to tell KRA: this one offers nothing to tell.
  await row.getByText("Answered on another device").waitFor({ timeout: 20_000 });
  await row.getByText("KRA is told from the device that gave this answer.").waitFor();
  assert.equal(await row.getByRole("button", { name: "Tell KRA" }).count(), 0);
  assert.equal(await row.getByRole("button", { name: "Not mine" }).count(), 0);
  await shot(second.page, "kra-purchase-answered");
});
