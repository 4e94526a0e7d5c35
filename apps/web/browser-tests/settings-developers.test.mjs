// Developer settings in the desktop window on cloud books whose Owner is
// signed in: switch them on, make a key and see it once, add a webhook and
// prove it answers, rotate the key with no overlap, meet the 25-key limit
// (which revoked keys do not count towards), see Home ask about paused keys
// and stopped endpoints, and bring a block file to the installed blocks.
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { test } from "node:test";
import { crcBase62, developerState } from "../../../tests/fakes/web-service/developers.mjs";
import { blockPackage, fleetManifest } from "../../../tests/ext-packages/packages.mjs";
import { harnessForFile, openCloudRecord, screenshots, setUpCloudBook, waitUntil } from "./helpers.mjs";

const OWNER = "wanjiku@example.com";
const shot = screenshots("settings-developers");
const harness = await harnessForFile({ webService: true, clock: "2026-05-20T07:00:00Z" });
const fake = harness.webService;

/** Cloud books of the signed-in Owner, set up from the Kenyan pack and opened in a fresh window. */
async function ownerOnCloudBooks(owner = OWNER) {
  fake.addUser({ email: owner, twoFactor: true });
  harness.host.auth.token = fake.signIn(owner).token;
  const book = fake.addBook({ owner, name: "Duka la Wanjiku" });
  await setUpCloudBook(fake, book, { owner, name: "Duka la Wanjiku" });
  const page = await harness.openPage("/");
  page.missing = new Set();
  page.on("response", (response) => {
    if (response.status() === 404) page.missing.add(new URL(response.url()).pathname);
  });
  await page.waitForURL((url) => url.pathname === "/setup", { timeout: 20_000 });
  await openCloudRecord(page, { id: book.bookId, bookId: book.bookId, serverUrl: fake.origin, name: "Duka la Wanjiku" });
  await page.setViewportSize({ width: 1360, height: 900 });
  await page.goto("/settings/developers");
  await page.getByRole("heading", { level: 1, name: "For developers" }).waitFor({ timeout: 30_000 });
  return { page, book };
}

async function switchOn(page) {
  // The switch waits for the book's ticket to say who the user is.
  await page.locator("[role=switch]:not([disabled])").waitFor();
  await page.getByRole("switch", { name: "For developers" }).click();
}

const requestsTo = (suffix) => fake.requests.filter((request) => request.method === "POST" && request.path.endsWith(suffix));

test("an Owner makes a key and sees it once, adds a webhook, proves it and rotates the key", async () => {
  const { page, book } = await ownerOnCloudBooks();
  await switchOn(page);
  await page.getByText("No API keys yet").waitFor({ timeout: 20_000 });
  await page.getByText("Create an API key first.").waitFor();
  assert.equal(await page.getByRole("button", { name: "Add endpoint" }).isDisabled(), true, "no endpoint without an active key");
  await shot(page, "1-empty");

  await page.getByRole("button", { name: "Create key" }).click();
  const dialog = page.getByRole("dialog", { name: "Create key" });
  const create = dialog.getByRole("button", { name: "Create", exact: true });
  await dialog.getByRole("checkbox", { name: /List invoices/ }).check();
  await dialog.getByText("1 operation", { exact: true }).waitFor();
  for (const name of ["a".repeat(41), "Till-2"]) {
    await dialog.getByLabel("Name").fill(name);
    assert.equal(await create.isDisabled(), true, `"${name}" keeps Create off`);
  }
  await dialog.getByLabel("Name").fill("Till 2");
  await dialog.getByLabel("Allowed addresses").fill("10.0.0.1/24");
  await dialog.getByText("10.0.0.1/24 is not an exact IP address.").waitFor();
  assert.equal(await create.isDisabled(), true);
  await dialog.getByLabel("Allowed addresses").fill("10.0.0.1, 10.0.0.1");
  await shot(page, "2-create");
  await create.click();

  const shown = page.getByRole("dialog", { name: "Copy your key now" });
  await shown.getByText("This is the only time the full key is shown.").waitFor({ timeout: 20_000 });
  const secret = await shown.getByRole("textbox").inputValue();
  assert.match(secret, /^tvr_live_[0-9A-Za-z]{38}$/);
  assert.equal(secret.slice(-6), crcBase62(secret.slice(0, -6)), "the key's check is its CRC-32 in base 62");
  await shot(page, "3-key-once");
  const [made] = requestsTo(`/books/${book.bookId}/keys`);
  assert.deepEqual(made.body.ipAllow, ["10.0.0.1"], "the address given twice is sent once");
  assert.deepEqual([made.body.ops, made.body.scopes, made.body.name], [["invoices.list@1"], ["sales.view"], "Till 2"]);
  const [stored] = developerState(fake.state).keys.values();
  assert.equal(stored.secretHash, createHash("sha256").update(secret).digest("hex"));
  await shown.getByRole("button", { name: "Done" }).click();
  const row = page.locator('[data-key="Till 2"]');
  await row.getByText(`${secret.slice(0, 13)}…${secret.slice(-4)}`).waitFor();
  await row.getByText("2 addresses").waitFor({ state: "detached" });
  await row.getByText("1 address", { exact: true }).waitFor();
  await row.getByText("Never used").waitFor();

  await page.getByRole("button", { name: "Add endpoint" }).click();
  const add = page.getByRole("dialog", { name: "Add endpoint" });
  await add.getByLabel("URL").fill("https://hooks.example.com:8443/tavoro");
  await add.getByText("Use an https:// address on port 443.").waitFor();
  await add.getByLabel("URL").fill("https://hooks.example.com/tavoro");
  await add.getByRole("button", { name: "Add", exact: true }).click();
  const signing = page.getByRole("dialog", { name: "Copy the signing secret now" });
  await signing.getByText("This is the only time the secret is shown.").waitFor({ timeout: 20_000 });
  const hookSecret = await signing.getByRole("textbox").inputValue();
  assert.match(hookSecret, /^whsec_/);
  await signing.getByRole("button", { name: "Done" }).click();
  const hook = page.locator('[data-endpoint="https://hooks.example.com/tavoro"]');
  await hook.getByText("Challenge pending").waitFor();
  await hook.getByText("All events · Till 2").waitFor();
  await hook.getByRole("button", { name: "Open" }).click();
  await page.getByRole("button", { name: "Send challenge" }).click();
  await page.getByText("Endpoint verified").waitFor({ timeout: 20_000 });
  await page.getByRole("button", { name: "Send test event" }).click();
  await page.getByText(/Test event delivered in 42 ms/).waitFor({ timeout: 20_000 });
  await page.getByText("Attempt 1").waitFor();
  await page.getByRole("button", { name: "Resend" }).click();
  await page.getByText("Queued again").waitFor({ timeout: 20_000 });
  await page.getByText("Attempt 2").waitFor();
  await shot(page, "4-endpoint");
  await page.getByRole("button", { name: "Rotate secret" }).click();
  const rotatedHook = page.getByRole("dialog", { name: "Copy the signing secret now" });
  await rotatedHook.getByText(/^The old secret works until /).waitFor({ timeout: 20_000 });
  assert.notEqual(await rotatedHook.getByRole("textbox").inputValue(), hookSecret);
  await rotatedHook.getByRole("button", { name: "Done" }).click();
  await hook.getByText("Active").waitFor();
  await hook.getByRole("button", { name: "Open" }).click();
  await page.getByRole("button", { name: "Pause" }).click();
  await page.getByRole("button", { name: "Switch on" }).waitFor({ timeout: 20_000 });
  await page.keyboard.press("Escape");
  await hook.getByText("Paused").waitFor();
  assert.equal(await page.getByText(/endpoints? disabled/).count(), 0, "a paused endpoint needs no attention");
  await hook.getByRole("button", { name: "Open" }).click();
  await page.getByRole("button", { name: "Switch on" }).click();
  await page.getByRole("button", { name: "Pause" }).waitFor({ timeout: 20_000 });
  await page.keyboard.press("Escape");
  await hook.getByText("Active").waitFor();

  await row.getByRole("button", { name: "Rotate" }).click();
  const rotate = page.getByRole("dialog", { name: "Rotate Till 2?" });
  await rotate.getByRole("radio", { name: "Stop it now" }).check();
  await rotate.getByRole("button", { name: "Rotate" }).click();
  await page.getByText("New secret made. The old one has stopped.").waitFor({ timeout: 20_000 });
  const [rotated] = requestsTo("/rotate").filter((request) => request.path.includes("/keys/"));
  assert.equal(rotated.body.overlapDays, 0);
  const newSecret = await page.getByRole("dialog", { name: "Copy your key now" }).getByRole("textbox").inputValue();
  assert.equal(rotated.body.secret, newSecret);
  assert.notEqual(newSecret, secret);
  await page.getByRole("dialog", { name: "Copy your key now" }).getByRole("button", { name: "Done" }).click();
  await row.getByText(`…${newSecret.slice(-4)}`, { exact: false }).waitFor();
  await shot(page, "5-page");

  const kept = await page.evaluate(() => JSON.stringify({ ...localStorage, ...sessionStorage }));
  for (const value of [secret, newSecret, hookSecret]) {
    assert.equal(kept.includes(value), false, "no secret is stored on the device");
    assert.equal(page.problems.join("\n").includes(value), false, "nor logged");
  }
  // The desktop program serves no eTIMS commands yet: the ticket goes without the station's proof.
  assert.deepEqual([...page.missing], ["/ipc/etims_station_proof"]);
  assert.deepEqual(page.problems.filter((problem) => !/status of 404/.test(problem)), []);

  // 25 keys: Create key is off.
  const dev = developerState(fake.state);
  for (let n = 0; n < 24; n += 1) {
    dev.keys.set(`key_more${n}`, { ...stored, keyId: `key_more${n}`, name: `Till ${n + 3}` });
  }
  await page.reload();
  await page.locator('[data-key="Till 26"]').waitFor({ timeout: 30_000 });
  assert.equal(await page.getByRole("button", { name: "Create key" }).isDisabled(), true);
  // A revoked key stays listed but frees its place, as the service counts.
  dev.keys.get("key_more0").status = "revoked";
  await page.reload();
  await page.locator('[data-key="Till 3"]').getByText("Revoked").waitFor({ timeout: 30_000 });
  // The list and the count of places come from one read but may draw a frame apart.
  await waitUntil(async () => !(await page.getByRole("button", { name: "Create key" }).isDisabled()), 10_000).catch(() => {});
  assert.equal(await page.getByRole("button", { name: "Create key" }).isDisabled(), false);

  // The service pauses a key whose maker left and disables a failing endpoint:
  // the webhooks badge and Home's queue say so, and the row leads here.
  dev.keys.get("key_more1").status = "suspended";
  Object.assign([...dev.endpoints.values()][0], { status: "disabled", disabledReason: "failing" });
  await page.reload();
  await hook.getByText("Disabled after 3 days of failures").waitFor({ timeout: 30_000 });
  await page.getByText("1 endpoint disabled").waitFor();
  await page.goto("/");
  const queued = page.getByRole("link", {
    name: "1 developer key is paused: the person who made it left · 1 link to your own software stopped sending",
  });
  await queued.waitFor({ timeout: 30_000 });
  await shot(page, "11-home-attention");
  await queued.click();
  await page.getByRole("heading", { level: 1, name: "For developers" }).waitFor({ timeout: 30_000 });
  await page.context().close();
});

test("a drafted request is read back, confirmed and turned into a signing code; practice books are made once, stop at two and go from the device too", async () => {
  const { page, book } = await ownerOnCloudBooks("otieno@example.com");
  await switchOn(page);
  const card = page.locator('[data-card="confirm-request"]');
  await card.getByLabel("Request").fill('{"goal": "Track deliveries"');
  await card.getByRole("button", { name: "Check" }).click();
  await card.getByText("This isn't a request from a developer's tool.").waitFor();
  const spec = {
    goal: "Track deliveries to shops.",
    records: [{ name: "shop.delivery_note", keyFacts: ["shop", "crates"] }],
    rules: [{ text: "A note over {param.crates} crates needs a manager.", param: "crates" }],
    examples: [{ given: { params: { crates: 40 }, decision: "approve" }, expect: { state: "delivered", documents: { "delivery note": 1 } } }],
    outOfScope: [{ text: "invoicing the shop" }],
  };
  await card.getByLabel("Request").fill(JSON.stringify({ confirm: { spec } }));
  await card.getByRole("button", { name: "Check" }).click();
  await card.getByText("Keeps a list of delivery note with: shop, crates.").waitFor();
  await card.getByText("A note over 40 crates needs a manager.").waitFor();
  await card.getByText("For example (1): crates 40, then it is approved. It ends delivered, with a delivery note.").waitFor();
  await shot(page, "6-request");
  await card.getByRole("button", { name: "Yes, this is right" }).click();
  const confirmation = await card.getByLabel("Give this code to the developer").inputValue();
  assert.match(confirmation, /^cfm_/);
  assert.deepEqual(requestsTo("/factory/confirm").at(-1).body, { spec });
  await card.getByRole("button", { name: "Get a signing code" }).click();
  assert.match(await card.getByLabel("Signing code").inputValue(), /^vch_/);
  await card.getByRole("button", { name: "Done" }).click();
  await card.getByLabel("Request").waitFor();

  const practice = page.locator('[data-card="practice-books"]');
  const make = practice.getByRole("button", { name: "Make a practice book" });
  await practice.getByText("No practice books yet").waitFor();
  const orgPractice = () => [...developerState(fake.state).practiceBooks].filter((id) => fake.state.books.get(id)?.orgId === book.orgId);
  const requestKey = () => page.evaluate((orgId) => localStorage.getItem(`tavoro.practice.${orgId}`), book.orgId);
  // The answers to the first make are lost (the browser's own retry too): the
  // user's retry goes under the same key and gets the same book.
  const practicePath = `/api/cloud/books/${book.bookId}/practice`;
  fake.script(`POST ${practicePath}`, { drop: "after" });
  await make.click();
  await page.getByText("Cannot reach Tavoro Cloud.").waitFor({ timeout: 20_000 });
  fake.unscript(`POST ${practicePath}`);
  const kept = await requestKey();
  assert.ok(kept, "the request key waits on the device");
  assert.equal(orgPractice().length, 1, "the lost answer's book was made");
  await make.click();
  await page.getByText("Practice book ready").waitFor({ timeout: 20_000 });
  const makes = requestsTo(practicePath);
  assert.deepEqual(new Set(makes.map((request) => request.headers["idempotency-key"])), new Set([kept]));
  assert.equal(makes.at(-1).replayed, true);
  assert.equal(orgPractice().length, 1, "the retry made no second book");
  assert.equal(await requestKey(), null, "the key goes once the book exists");
  await practice.getByRole("button", { name: "Delete" }).waitFor();

  // At two, the card says so before the service has to.
  await make.click();
  await practice.getByRole("button", { name: "Delete" }).nth(1).waitFor({ timeout: 20_000 });
  await practice.getByText("An organisation holds up to 2.").waitFor();
  assert.equal(await make.isDisabled(), true);
  assert.deepEqual(await practice.getByRole("button", { name: /^Open/ }).allInnerTexts(), ["Open", "Open"]);
  assert.equal(requestsTo(practicePath).filter((request) => request.status === 409).length, 0);
  await shot(page, "7-practice");
  await page.setViewportSize({ width: 390, height: 844 });
  await page.getByRole("button", { name: "Create key" }).click();
  await page.getByRole("dialog", { name: "Create key" }).getByLabel("Name").waitFor();
  await shot(page, "8-narrow-create");
  await page.keyboard.press("Escape");
  await page.setViewportSize({ width: 1360, height: 900 });
  await practice.getByRole("button", { name: "Delete" }).first().click();
  await page.getByRole("dialog", { name: "Delete Practice book?" }).getByRole("button", { name: "Delete" }).click();
  await page.getByText("Practice book deleted").waitFor({ timeout: 20_000 });
  const [practiceId] = orgPractice();
  assert.equal(orgPractice().length, 1, "one practice book is left");
  await practice.getByText("An organisation holds up to 2.").waitFor({ state: "detached" });
  assert.equal(await make.isDisabled(), false);

  // The practice book opens on this page, marks itself as open and makes test keys.
  await practice.getByRole("button", { name: "Open" }).click();
  const openBook = () =>
    page.evaluate(() => {
      const open = globalThis.sessionStorage.getItem("tavoro.business");
      const records = JSON.parse(globalThis.localStorage.getItem("tavoro.businesses") ?? "[]");
      return { open: records.find((record) => record.id === open)?.bookId, books: records.map((record) => record.bookId) };
    });
  await page.waitForFunction(
    (bookId) => {
      const open = globalThis.sessionStorage.getItem("tavoro.business");
      const records = JSON.parse(globalThis.localStorage.getItem("tavoro.businesses") ?? "[]");
      return records.some((record) => record.id === open && record.bookId === bookId);
    },
    practiceId,
    { timeout: 20_000 },
  );
  await page.getByRole("heading", { level: 1, name: "For developers" }).waitFor({ timeout: 30_000 });
  await switchOn(page);
  await practice.locator(`[data-practice="${practiceId}"]`).getByText("Open now").waitFor({ timeout: 20_000 });
  assert.equal(await practice.getByRole("button", { name: "Open" }).count(), 0);
  await page.getByRole("button", { name: "Create key" }).click();
  const dialog = page.getByRole("dialog", { name: "Create key" });
  await dialog.getByLabel("Name").fill("Sandbox");
  await dialog.getByRole("checkbox", { name: /List items/ }).check();
  await dialog.getByRole("button", { name: "Create", exact: true }).click();
  const shown = page.getByRole("dialog", { name: "Copy your key now" });
  const testKey = await shown.getByRole("textbox").inputValue();
  assert.match(testKey, /^tvr_test_[0-9A-Za-z]{38}$/, "a practice book takes test keys");
  await shown.getByRole("button", { name: "Done" }).click();
  await shot(page, "10-practice-open");

  // Deleting the open practice book removes it from this device too and opens the other books.
  await practice.getByRole("button", { name: "Delete" }).click();
  await page.getByRole("dialog", { name: "Delete Practice book?" }).getByRole("button", { name: "Delete" }).click();
  await page.waitForURL((url) => url.pathname === "/", { timeout: 20_000 });
  await page.locator("[data-lens]").waitFor({ timeout: 30_000 });
  assert.deepEqual(orgPractice(), []);
  const after = await openBook();
  assert.equal(after.open, book.bookId);
  assert.equal(after.books.includes(practiceId), false);
  await page.context().close();
});

test("a key's retries, after a failure and after confirming it's you, send the same secret and request id", async () => {
  const email = "akinyi@example.com";
  const { page, book } = await ownerOnCloudBooks(email);
  await switchOn(page);
  const keysPath = `/api/cloud/books/${book.bookId}/keys`;
  fake.script(`POST ${keysPath}`, { status: 503, code: "UNAVAILABLE", message: "The key service is resting.", times: 1 });
  await page.getByRole("button", { name: "Create key" }).click();
  const dialog = page.getByRole("dialog", { name: "Create key" });
  await dialog.getByLabel("Name").fill("Till 3");
  await dialog.getByRole("checkbox", { name: /List items/ }).check();
  await dialog.getByRole("button", { name: "Create", exact: true }).click();
  await dialog.getByText("The key service is resting.").waitFor({ timeout: 20_000 });

  fake.advanceClock((fake.state.settings.freshSeconds + 60) * 1000);
  await dialog.getByRole("button", { name: "Create", exact: true }).click();
  const stepUp = page.getByRole("dialog", { name: "Confirm it's you" });
  await stepUp.getByLabel("Code from your app").fill(fake.totpCode(email));
  await shot(page, "9-step-up");
  await stepUp.getByRole("button", { name: "Confirm" }).click();
  const shown = await page.getByRole("dialog", { name: "Copy your key now" }).getByRole("textbox").inputValue({ timeout: 20_000 });

  const sent = fake.requests.filter((request) => request.method === "POST" && request.path === keysPath);
  assert.deepEqual(sent.map((request) => request.status), [503, 403, 200]);
  assert.equal(new Set(sent.map((request) => request.body.requestId)).size, 1);
  assert.deepEqual(new Set(sent.map((request) => request.body.secret)), new Set([shown]));
  assert.equal([...developerState(fake.state).keys.values()].filter((key) => key.bookId === book.bookId).length, 1);
  await page.context().close();
});

test("the installed blocks start empty, a file that is no block is refused and a block file opens the add sheet", async () => {
  const { page } = await ownerOnCloudBooks("baraka@example.com");
  await switchOn(page);
  const card = page.locator('[data-card="installed-blocks"]');
  await card.getByText("No blocks installed").waitFor({ timeout: 20_000 });
  await card.getByText("x.*", { exact: true }).waitFor();
  await card.getByLabel("Package file").setInputFiles({ name: "notes.json", mimeType: "application/json", buffer: Buffer.from('{"hello":1}') });
  await page.getByText("This isn't a Tavoro block file (.tblock).").waitFor();
  await shot(page, "12-blocks");
  const fleet = JSON.stringify(blockPackage(fleetManifest("1.0.0")));
  await card.getByLabel("Package file").setInputFiles({ name: "fleet.tblock", mimeType: "application/json", buffer: Buffer.from(fleet) });
  await page.getByRole("dialog").getByRole("heading", { name: "Add Fleet" }).waitFor();
  // These cloud books trust no package key: the sheet shows the engine's own check of it.
  await page.getByRole("dialog").getByText("This package is not signed by the maker", { exact: false }).waitFor();
  await shot(page, "13-blocks-add");
  await page.context().close();
});
