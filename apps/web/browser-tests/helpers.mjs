// What several browser tests share: where screenshots go, a page on a book set
// up from the Kenyan pack, the set-up wizard's step button, the desktop's
// browser sign-in played through the fake service, and a small picture for
// file inputs.
import assert from "node:assert/strict";
import { createHash, randomBytes } from "node:crypto";
import { mkdirSync, readFileSync } from "node:fs";
import path from "node:path";
import { after } from "node:test";
import { deflateSync } from "node:zlib";
import { fullPageShot, startHarness } from "../../../tools/web-harness/index.mjs";
export { fullPageShot };
import { REPO_ROOT } from "../../../tools/web-harness/paths.mjs";
import { syncOf } from "../../../tests/fakes/web-service/sync.mjs";
import "./keep-failures.mjs";

export const SHOTS = path.join(REPO_ROOT, "build", "web-screenshots");

export function screenshots(prefix) {
  mkdirSync(SHOTS, { recursive: true });
  return (page, name) => fullPageShot(page, path.join(SHOTS, `${prefix}-${name}.png`));
}

const KE = JSON.parse(readFileSync(path.join(REPO_ROOT, "apps", "web", "src", "packs", "ke.json"), "utf8"));

/**
 * A device book set up from the Kenyan pack as `kenyanBook(name, startDate)`
 * (by default books from 1 January 2026), readied through its engine by
 * `prepare(engine, businessId)`, then a fresh page (`viewport` its size) that finds it on
 * the device and boots once, straight into it at `pathname`. Answers the page,
 * the business and a call to its engine.
 */
export async function pageOnSetUpBook(harness, pathname, { name = "Mama Mboga Stores", startDate, prepare, viewport } = {}) {
  const businessId = newBusinessId();
  await engineCall(harness, businessId, "setupCompany", [kenyanBook(name, startDate)]);
  await prepare?.((method, args = []) => engineCall(harness, businessId, method, args), businessId);
  const page = await harness.openPage(pathname, { business: businessId, viewport });
  return { page, businessId, call: async (method, args = []) => (await harness.books.request(businessId, method, args)).result };
}

/** The size `setUpDeviceBook` gives its pages. */
export const DEVICE_BOOK_VIEWPORT = { width: 1360, height: 900 };

/** A business id as the interface makes one: 16 characters of its alphabet. */
export function newBusinessId() {
  const alphabet = "abcdefghijklmnopqrstuvwxyz234567";
  return Array.from(randomBytes(16), (byte) => alphabet[byte % 32]).join("");
}

/** The wizard's Next, once the step with `heading` shows. */
export async function next(page, heading) {
  await page.getByRole("button", { name: "Next" }).click();
  await page.getByRole("heading", { level: 1, name: heading }).waitFor();
}

/** On the wizard's last step: agrees to the terms and creates the business, once the home says it is ready. */
export async function agreeAndCreate(page, beforeCreate) {
  await page.getByRole("checkbox", { name: /I agree to the/ }).check();
  await beforeCreate?.();
  await page.getByRole("button", { name: "Create business" }).click();
  await page.waitForURL((url) => url.pathname === "/", { timeout: 20_000 });
  await page.getByText("Your business is ready").waitFor();
}

/** A new Kenyan shop of one person in the set-up wizard, on its money step. */
export async function soloShopAtMoney(harness, name = "Mama Mboga Stores") {
  const page = await harness.openPage("/setup");
  await page.setViewportSize({ width: 1280, height: 900 });
  await page.getByRole("heading", { level: 1, name: "Set up your business" }).waitFor({ timeout: 20_000 });
  await page.getByLabel("Business name").fill(name);
  await page.getByLabel("What does it do?").selectOption("shop");
  await page.getByRole("radio", { name: "Just me" }).check();
  await next(page, "What does your business use?");
  await next(page, "Your money");
  return page;
}

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k += 1) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xffffffff;
  for (const byte of bytes) c = CRC_TABLE[(c ^ byte) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, "ascii");
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, crc]);
}

/** A real PNG (RGB, a paper-coloured receipt with dark rows), as a camera file would come. */
export function receiptPng(width = 120, height = 200) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8);
  const rows = [];
  for (let y = 0; y < height; y += 1) {
    const ink = y % 16 < 3 && y > 10 && y < height - 10;
    const row = Buffer.alloc(1 + width * 3, ink ? 40 : 245);
    row[0] = 0;
    rows.push(row);
  }
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", header),
    chunk("IDAT", deflateSync(Buffer.concat(rows))),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

/**
 * The desktop window's "Sign in with your browser", the system browser's part
 * played on the fake: the hand-off page of a signed-in user gives a code to the
 * loopback callback, the code and its verifier buy the session token as the
 * shell buys it, and the shell's waiting sign-in finishes with that token.
 */
export async function signInThroughBrowser(harness, desktopPage, email) {
  const fake = harness.webService;
  harness.host.auth.signInWith("wait");
  await desktopPage.getByRole("button", { name: "Sign in with your browser" }).click();
  await desktopPage.getByText("Finish signing in in your browser.").waitFor();
  const verifier = randomBytes(32).toString("base64url");
  const challenge = createHash("sha256").update(verifier).digest("base64url");
  const { cookie } = fake.signIn(email);
  const browser = await harness.openPage(
    `${fake.origin}/signin/native?challenge=${challenge}&redirect=loopback:53682`,
    { cookies: [cookie] },
  );
  const callback = browser.waitForRequest((request) => request.url().startsWith("http://127.0.0.1:53682/cb"));
  await browser.getByRole("button", { name: `Continue as ${email}` }).click({ timeout: 20_000 });
  const code = new URL((await callback).url()).searchParams.get("code");
  assert.ok(code, "the callback carries a code");
  const exchange = await fake.request("POST", "/api/native-auth/token", { body: { code, verifier } });
  assert.equal(exchange.status, 200, "the code and verifier buy a token");
  await browser.context().close();
  harness.host.auth.finishSignIn({ token: exchange.json().token });
}

/**
 * Protects the open book on Settings → Backups with `passphrase`, through the
 * dialog as a person does; answers the recovery key it showed.
 */
export async function protectBooks(page, passphrase) {
  await page.getByRole("heading", { name: "Backups" }).waitFor({ timeout: 20_000 });
  await page.getByRole("button", { name: "Protect your books" }).click();
  const dialog = page.getByRole("dialog");
  await dialog.getByLabel("Passphrase", { exact: true }).fill(passphrase);
  await dialog.getByLabel("Type it again").fill(passphrase);
  await dialog.getByRole("button", { name: "Next" }).click();
  const recoveryKey = await dialog.getByLabel("Recovery key", { exact: true }).inputValue();
  await dialog.getByLabel("I've saved my recovery key somewhere safe").check();
  await dialog.getByRole("button", { name: "Next" }).click();
  await page.keyboard.press("Escape");
  return recoveryKey;
}

// Set-ups the settings tests share with the others: the file's harness, a
// Kenyan book on the device or on the cloud books server, and a page opened on
// cloud books.

/**
 * The harness for a test file, started as the file loads and closed after its
 * last test with the desktop signed out again.
 */
export async function harnessForFile(options) {
  const harness = await startHarness(options);
  after(async () => {
    harness.host.auth.reset();
    await harness.close();
  });
  return harness;
}

/** A book from the Kenyan pack as `setupCompany` takes it, called `name`, starting on `startDate`. */
export function kenyanBook(name, startDate = "2026-01-01") {
  return {
    name,
    packId: KE.id,
    packVersion: KE.version,
    currency: KE.currency.code,
    fiscalYearStart: KE.fiscalYearStart,
    startDate,
    accounts: KE.chartOfAccounts,
    rules: KE.defaultRules,
  };
}

/** An engine call on a device business that has to succeed; answers its result. */
export async function engineCall(harness, businessId, method, args = []) {
  const reply = await harness.books.request(businessId, method, args);
  assert.notEqual(reply.ok, false, `${method}: ${reply.message}`);
  return reply.result;
}

// A file of the build that is not the interface: a page on it stands on the
// interface's origin, its storage at hand, without having loaded the interface.
const NOT_THE_INTERFACE = "/icon.svg";

/**
 * A device business with its book set up as `kenyanBook(name, startDate)`, and
 * a fresh 1360×900 page on the interface's origin that knows the business but
 * has not loaded the interface yet: the test readies the book through the
 * engine (and the page's storage), then loads the screen it tests, the one
 * start of the interface.
 */
export async function setUpDeviceBook(harness, name, startDate) {
  const businessId = newBusinessId();
  await engineCall(harness, businessId, "setupCompany", [kenyanBook(name, startDate)]);
  const page = await pageBeforeTheInterface(harness, { business: businessId });
  return { page, businessId };
}

/**
 * A fresh 1360×900 page on the interface's origin that has not loaded the
 * interface: its storage can be readied (`openCloudRecord`) before the
 * screen under test loads. `business` as `openPage` takes it.
 */
export function pageBeforeTheInterface(harness, { business } = {}) {
  return harness.openPage(NOT_THE_INTERFACE, { business, viewport: DEVICE_BOOK_VIEWPORT });
}

/** Cloud books of the fake set up as `kenyanBook(name, startDate)` through their owner's ticket. */
export async function setUpCloudBook(fake, book, { owner, name, startDate }) {
  const reply = await fake.request("POST", `/v1/books/${book.bookId}/rpc`, {
    headers: { authorization: `Bearer ${fake.ticket(book.bookId, owner)}` },
    body: { method: "setupCompany", args: [kenyanBook(name, startDate)] },
  });
  assert.equal(reply.status, 200, reply.body.toString());
}

/**
 * Makes the cloud books `record` (id, bookId, serverUrl, name) the page's only
 * business and the open one; made and opened at the page's now unless given.
 */
export async function openCloudRecord(page, record) {
  await page.evaluate((fields) => {
    const at = new Date().toISOString();
    const full = { mode: "cloud", packId: "ke", createdAt: at, openedAt: at, lastBackupAt: null, ...fields };
    localStorage.setItem("tavoro.businesses", JSON.stringify([full]));
    localStorage.setItem("tavoro.business.last", full.id);
    sessionStorage.setItem("tavoro.business", full.id);
  }, record);
}

// Waits until a check holds (a file written, a request seen, a value the engine
// holds, a count on the page), where there is no one element to wait for; the
// check may be async, and its first truthy answer is the answer. Every test
// that waits for such a thing waits through this: never for a fixed time.
/**
 * A second device of the books at `page` (sharing on, on the sync page), joined with a
 * one-time code from it once the first device's cloud backup is up, and signed in as
 * `email`: the new device's page, business and engine call.
 */
export async function joinedSecondDevice(harness, page, businessId, email) {
  const fake = harness.webService;
  await page.getByRole("button", { name: "Add a device" }).click();
  const pairing = page.getByRole("dialog");
  await pairing.getByText(/^Works once, for \d+ minutes\.$/).waitFor({ timeout: 20_000 });
  const code = await pairing.getByRole("textbox").inputValue();
  await page.keyboard.press("Escape");
  // Joining opens the first device's books from its cloud backup.
  await waitUntil(() => fake.requests.some((r) => r.method === "PUT" && r.path.startsWith(`/api/backups/${businessId}`)), 30_000);
  harness.host.auth.token = fake.signIn(email).token;
  const second = await pageOnSetUpBook(harness, "/settings/sync");
  await second.page.getByRole("button", { name: "Join" }).click({ timeout: 20_000 });
  const join = second.page.getByRole("dialog");
  await join.getByLabel("Code or recovery key").fill(code);
  await join.getByRole("button", { name: "Join" }).click();
  await join.waitFor({ state: "detached", timeout: 60_000 });
  return second;
}

/**
 * What a clash says on the device that lost to the space's first device: the
 * first device by the name the sharing settings gave it.
 */
export function changedFirstOn(fake, spaceId) {
  const space = syncOf(fake.state).spaces.get(spaceId);
  const label = space.members.find((member) => member.series === "").label;
  return `This was changed first on ${label}, so the change made here was undone.`;
}

export async function waitUntil(check, timeout = 10_000) {
  const end = Date.now() + timeout;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error("timed out");
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

// A control's computed style as it stands once its transitions have ended. A
// colour read in the same frame as the change that starts its transition (a
// field marked refused) is still the colour before it, however short the
// transition: Chromium starts it only at the next frame. The style is read once
// to start any transition the change asks for, then again when all have ended.
export function styleAtRest(control, property) {
  return control.evaluate(async (element, name) => {
    void globalThis.getComputedStyle(element)[name];
    await Promise.all(element.getAnimations().map((animation) => animation.finished.catch(() => {})));
    return globalThis.getComputedStyle(element)[name];
  }, property);
}

/** A statement line's category, picked from its drawer by a search. */
export async function pickCategory(page, row, search, option) {
  await row.getByRole("button", { name: /^Category for / }).click();
  await page.getByRole("searchbox", { name: "Search categories" }).fill(search);
  await page.getByRole("option", { name: option }).first().click();
}

// A figure of the statement import's summary by its label ("Money in", "Money out").
export const summaryFigure = (page, label) => page.locator("dt", { hasText: new RegExp(`^${label}$`) }).locator("xpath=following-sibling::dd").innerText();

// The statement lines saved of one file, known by their descriptions, each [date, description, amount].
export async function savedStatementLines(call, expected) {
  const described = new Set(expected.map(([, description]) => description));
  const lines = await call("listStatementLines", [null]);
  return lines.filter((line) => described.has(line.description)).map((line) => [line.date, line.description, line.amount]).sort();
}
