// Books kept in a plain browser, end to end: Chromium with a profile folder of
// its own (so the origin's private files outlive a reload and a restart) opens
// the web build from the static server, with no desktop program behind it, and
// reaches the test web service for its telemetry. The book is set up, used,
// reloaded, a cash book saved into it, reopened after a browser restart and taken
// over by a second tab.
// Screenshots go to build/web-screenshots/browser-books-*.png.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { existsSync } from "node:fs";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";
import { startWebService } from "../../../tests/fakes/web-service/index.mjs";
import { telemetryOf } from "../../../tests/fakes/web-service/telemetry.mjs";
import { WEB_ROOT, requireFromWeb } from "../../../tools/web-harness/paths.mjs";
import { startStaticServer } from "../../../tools/web-static/serve.mjs";
import { next, screenshots, waitUntil } from "./helpers.mjs";

const CHROMIUM = process.env.TAVORO_CHROMIUM ?? "/usr/bin/chromium";
const WEB_DIST = path.join(WEB_ROOT, "dist-web");
const shot = screenshots("browser-books");

let fake;
let site;
let profile;
let browser = null;

function ensureWebDist() {
  if (existsSync(path.join(WEB_DIST, "index.html"))) return;
  const build = spawnSync("npx", ["vite", "build", "--mode", "web", "--logLevel", "warn"], {
    cwd: WEB_ROOT,
    stdio: "inherit",
  });
  if (build.status !== 0) throw new Error("The web build could not be made (npx vite build --mode web).");
}

/** Chromium on the test's one profile folder, reaching the fake under the service's address. */
async function launch() {
  const { chromium } = requireFromWeb("playwright-core");
  // Containers run the tests as root, where Chromium's sandbox cannot start.
  browser = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: true,
    baseURL: site.origin,
    viewport: { width: 1360, height: 900 },
    args: ["--no-sandbox", ...fake.chromiumArgs],
  });
  // The service's stand-in listens on loopback, which Chromium guards unless allowed.
  await browser.grantPermissions(["local-network-access"]);
  return browser;
}

async function closeBrowser() {
  await browser?.close();
  browser = null;
}

/** A new tab with its uncaught errors and console errors collected in `page.problems`. */
async function openTab(pathname = "/") {
  const page = await browser.newPage();
  page.problems = [];
  page.on("pageerror", (error) => page.problems.push(error.message));
  page.on("console", (message) => {
    if (message.type() === "error") page.problems.push(message.text());
  });
  page.response = await page.goto(pathname, { waitUntil: "load" });
  return page;
}

const booted = (page) => page.locator('#root[data-ready="true"]').waitFor({ timeout: 20_000 });

before(async () => {
  ensureWebDist();
  fake = await startWebService({ distDir: WEB_DIST });
  site = await startStaticServer({ root: WEB_DIST });
  profile = await mkdtemp(path.join(tmpdir(), "tavoro-browser-profile-"));
  await launch();
});

after(async () => {
  await closeBrowser();
  await site?.close();
  await fake?.close();
  if (profile) await rm(profile, { recursive: true, force: true });
});

test("the web build boots from the static server with its service worker, and telemetry reaches the service as web", async () => {
  const page = await openTab("/");
  await booted(page);
  const headers = page.response.headers();
  assert.match(headers["content-security-policy"], /^default-src 'self'; script-src 'self' 'wasm-unsafe-eval'/);
  assert.equal(headers["x-frame-options"], "DENY");
  assert.equal(await page.evaluate(() => typeof globalThis.tavoroHost), "undefined", "no desktop host");
  await shot(page, "1-boot");
  assert.deepEqual(page.problems, []);

  const worker = await page.evaluate(async () => {
    const registration = await navigator.serviceWorker.ready;
    return registration.active?.scriptURL ?? null;
  });
  assert.equal(worker, `${site.origin}/sw.js`);
  // Once it controls the page, an engine address it has not cached is its empty 404,
  // where the static server would have answered the boot page.
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 10_000 });
  const probe = await page.evaluate(async () => {
    const answer = await fetch("/__tavoro/not-cached", { cache: "only-if-cached", mode: "same-origin" });
    return { status: answer.status, body: await answer.text() };
  });
  assert.deepEqual(probe, { status: 404, body: "" });

  // Coming online flushes at once rather than on the 30-second timer.
  const collected = telemetryOf(fake.state);
  const opened = () => collected.batches.flatMap((batch) => batch.events).find((event) => event.event === "app_opened");
  for (let tries = 0; tries < 20 && !opened(); tries += 1) {
    await page.evaluate(() => globalThis.dispatchEvent(new Event("online")));
    await waitUntil(opened, 1_000).catch(() => {});
  }
  assert.ok(opened(), "the page's opening arrived");
  const events = collected.batches.flatMap((batch) => batch.events);
  assert.ok(events.every((event) => event.props.platform === "web"), "every event says web");
  assert.equal(opened().props.os, "linux");
  assert.deepEqual(collected.conversions, [], "no conversion leaves without measurement consent");
  await page.close();
});

// The book's road below runs once the browser engine worker holds device books.
const MEMO = "Shop shelves repaired";
const SALE = "Sold 2 bags of flour";
let businessId = null;

async function expectBookAt(page, when) {
  // The sale went to M-PESA, the repairs came out of the cash.
  const moneyTile = page.locator('[data-tile="moneyNow"]');
  await moneyTile.getByRole("link", { name: /^Money in/ }).getByText("KSh 1,160", { exact: true }).waitFor({ timeout: 20_000 });
  await moneyTile.getByRole("link", { name: /^Money out/ }).getByText("KSh 100", { exact: true }).waitFor();
  await moneyTile.getByRole("link", { name: /^Cash on hand · KSh 1,400/ }).waitFor();
  await moneyTile.getByRole("link", { name: /^M-PESA · KSh 1,160/ }).waitFor();
  await page.getByText(/Duka la Wavuti/).first().waitFor();
  await page.locator('[data-tile="recent"] li').filter({ hasText: SALE }).waitFor();
  await page.goto("/accountant/journal", { waitUntil: "load" });
  await page.getByRole("table", { name: "Journal" }).getByRole("row").filter({ hasText: MEMO }).waitFor({ timeout: 20_000 });
  await shot(page, `journal-${when}`);
  await page.goto("/", { waitUntil: "load" });
  await moneyTile.getByRole("link", { name: /^Money in/ }).waitFor({ timeout: 20_000 });
}

test("set-up makes a device book; a journal entry and a sale are still there after a reload", async () => {
  const page = await openTab("/");
  await page.waitForURL((url) => url.pathname === "/setup", { timeout: 20_000 });
  await page.getByRole("heading", { level: 1, name: "Set up your business" }).waitFor();
  await page.getByRole("button", { name: "Next" }).click();
  await page.getByLabel("Business name").fill("Duka la Wavuti");
  await page.getByLabel("What does it do?").selectOption("shop");
  await page.getByRole("radio", { name: "Just me" }).check();
  await page.getByRole("button", { name: "Next" }).click();
  const where = page.getByRole("heading", { level: 1, name: "Where should it live?" });
  const uses = page.getByRole("heading", { level: 1, name: "What does your business use?" });
  await where.or(uses).first().waitFor();
  if (await where.count()) {
    await page.getByRole("radio", { name: /^This device/ }).check();
    await next(page, "What does your business use?");
  }
  await next(page, "Your money");
  await page.getByRole("textbox", { name: "Cash on hand" }).fill("1,500");
  await next(page, "Invoice and tax details");
  await page.getByRole("checkbox", { name: /I agree to the/ }).check();
  await shot(page, "2-setup");
  await page.getByRole("button", { name: "Create business" }).click();
  await page.waitForURL((url) => url.pathname === "/", { timeout: 30_000 });
  const status = await page.evaluate(() => JSON.parse(localStorage.getItem("tavoro.businesses")));
  businessId = status[0].id;
  assert.equal(status[0].mode, "device");

  // A sale from the header's New.
  await page.getByRole("button", { name: "New", exact: true }).click();
  const quickAdd = page.getByRole("dialog", { name: "What do you want to record?" });
  await quickAdd.getByRole("button", { name: "Record a sale" }).click();
  const sale = page.getByRole("dialog", { name: "Record money in" });
  await sale.getByRole("textbox", { name: "How much?" }).fill("1,160");
  await sale.getByRole("combobox", { name: "What was it for?" }).fill("Sales");
  await page.getByRole("option", { name: /^Sales/ }).first().click();
  await sale.getByRole("textbox", { name: /Note/ }).fill(SALE);
  await sale.getByRole("button", { name: "Save to my books" }).click();
  await sale.waitFor({ state: "detached", timeout: 10_000 });

  // A journal entry from the accountant's journal.
  await page.goto("/accountant/journal", { waitUntil: "load" });
  await page.getByRole("button", { name: "New journal entry" }).click({ timeout: 20_000 });
  const entry = page.getByRole("dialog", { name: "New journal entry" });
  await entry.getByRole("textbox", { name: "Description" }).fill(MEMO);
  for (const [line, search, option, side] of [
    ["Line 1", "6500", "6500 Repairs & maintenance", "Debit"],
    ["Line 2", "cash", "1000 Cash on hand", "Credit"],
  ]) {
    const group = entry.getByRole("group", { name: line });
    const picker = group.getByRole("combobox", { name: "Account" });
    await picker.click();
    await picker.fill(search);
    await page.getByRole("option", { name: option }).click();
    await group.getByRole("textbox", { name: side }).fill("100");
  }
  await entry.getByText("Balanced", { exact: true }).waitFor();
  await entry.getByRole("button", { name: "Post entry" }).click();
  await entry.waitFor({ state: "detached", timeout: 10_000 });
  await page.goto("/", { waitUntil: "load" });
  await expectBookAt(page, "before-reload");
  await shot(page, "3-home");

  await page.reload({ waitUntil: "load" });
  await expectBookAt(page, "after-reload");
  await shot(page, "4-home-after-reload");
  assert.deepEqual(page.problems, []);
  await page.close();
});

// The save's request is written in the cash book's worker and handed to the browser's
// own books worker as it stands.
test("a cash book read and saved in the browser's own books", async () => {
  const page = await openTab("/money/spreadsheet");
  await page.getByRole("heading", { level: 1, name: "Bring your spreadsheet" }).waitFor({ timeout: 20_000 });
  const now = new Date();
  const today = `${now.getDate()}/${now.getMonth() + 1}/${now.getFullYear()}`;
  const csv = `Date,Details,Amount\n${today},Tea for the shop,-40.50\n${today},Takings,"1,200.25"\n`;
  await page.getByLabel("Spreadsheet file").setInputFiles({ name: "cash.csv", mimeType: "text/csv", buffer: Buffer.from(csv) });
  await page.getByText("Which column is which?").waitFor({ timeout: 20_000 });
  await page.getByRole("button", { name: "Continue" }).click();
  await page.getByText("2 transactions ready").waitFor({ timeout: 20_000 });
  for (const [label, figure] of [["Money in", "KSh 1,200.25"], ["Money out", "KSh 40.50"]]) {
    const shown = page.locator("dl div").filter({ has: page.getByText(label, { exact: true }) }).locator("dd");
    assert.equal((await shown.innerText()).trim(), figure, label);
  }
  await page.getByRole("button", { name: "Import 2 transactions" }).click();
  await page.getByText("Your spreadsheet is in").waitFor({ timeout: 20_000 });
  const result = page.locator('[data-slot="sheet-result"]');
  const imported = result.locator("div").filter({ has: page.getByText("imported", { exact: true }) }).last().locator("dd");
  assert.equal((await imported.innerText()).trim(), "2");
  await shot(page, "5-cash-book-saved");
  // The lines are in the books to the cent, waiting for their categories.
  await page.getByRole("link", { name: "Review 2" }).click();
  for (const [what, amount] of [["Tea for the shop", /[−-]\s*KSh\s*40\.50/], ["Takings", /\+\s*KSh\s*1,200\.25/]]) {
    await page.getByRole("row").filter({ hasText: what }).filter({ hasText: amount }).waitFor({ timeout: 20_000 });
  }
  await shot(page, "6-cash-book-review");
  assert.deepEqual(page.problems, []);
  await page.close();
});

test("after the browser is closed and opened again on the same profile the book is still there", async () => {
  assert.ok(businessId, "the book of the road above");
  await closeBrowser();
  await launch();
  const page = await openTab("/");
  await expectBookAt(page, "after-restart");
  await shot(page, "5-home-after-restart");
  assert.deepEqual(page.problems, []);
});

test("a second tab finds the book open in the first and takes it over", async () => {
  const [first] = browser.pages().filter((page) => page.url().startsWith(site.origin));
  assert.ok(first, "the tab left open by the road above");
  const second = await openTab("/");
  await second.getByRole("heading", { name: "Tavoro is open somewhere else" }).waitFor({ timeout: 20_000 });
  await second.getByText("It may be the installed app or another tab.").waitFor();
  await shot(second, "6-second-tab-locked");
  await second.getByRole("button", { name: "Use Tavoro here instead" }).click();
  await first.getByRole("heading", { name: "Tavoro moved to another window" }).waitFor({ timeout: 20_000 });
  await shot(first, "7-first-tab-moved");
  await second.locator('[data-tile="moneyNow"]').getByRole("link", { name: /^Money in/ }).waitFor({ timeout: 20_000 });
  await shot(second, "8-second-tab-home");
  assert.deepEqual(second.problems, []);

  // What the road recorded leaves with the next flush, all of it as web.
  const collected = telemetryOf(fake.state);
  const created = () => collected.batches.some((batch) => batch.events.some((event) => event.event === "books_created"));
  for (let tries = 0; tries < 20 && !created(); tries += 1) {
    await second.evaluate(() => globalThis.dispatchEvent(new Event("online")));
    await waitUntil(created, 1_000).catch(() => {});
  }
  assert.ok(created(), "the book's creation was measured");
  const events = collected.batches.flatMap((batch) => batch.events);
  assert.ok(events.every((event) => event.props.platform === "web"));
});

test("after one visit online the book opens and keeps working offline, and nothing is lost back online", async () => {
  for (const page of browser.pages()) await page.close();
  const page = await openTab("/");
  await page.locator('[data-tile="moneyNow"]').getByRole("link", { name: /^Money in/ }).waitFor({ timeout: 20_000 });
  // The worker that keeps the interface's files is in charge before the network goes.
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 10_000 });

  await browser.setOffline(true);
  await page.reload({ waitUntil: "load" });
  await booted(page);
  const moneyTile = page.locator('[data-tile="moneyNow"]');
  await moneyTile.getByRole("link", { name: /^Cash on hand · KSh 1,400/ }).waitFor({ timeout: 20_000 });
  await shot(page, "9-offline-home");

  // A sale saved offline shows at once in Recent and in the cash.
  const OFFLINE_SALE = "Sold a crate of soda offline";
  await page.getByRole("button", { name: "New", exact: true }).click();
  await page.getByRole("dialog", { name: "What do you want to record?" }).getByRole("button", { name: "Record a sale" }).click();
  const sale = page.getByRole("dialog", { name: "Record money in" });
  await sale.getByRole("textbox", { name: "How much?" }).fill("600");
  await sale.getByRole("combobox", { name: "What was it for?" }).fill("Sales");
  await page.getByRole("option", { name: /^Sales/ }).first().click();
  await sale.getByRole("textbox", { name: /Note/ }).fill(OFFLINE_SALE);
  await sale.getByRole("button", { name: "Save to my books" }).click();
  await sale.waitFor({ state: "detached", timeout: 10_000 });
  await page.locator('[data-tile="recent"] li').filter({ hasText: OFFLINE_SALE }).waitFor({ timeout: 10_000 });
  await moneyTile.getByRole("link", { name: /^M-PESA · KSh 1,760/ }).waitFor({ timeout: 10_000 });

  // A screen whose code this tab never loaded, reached through the navigation, and the reports.
  await page.getByRole("link", { name: "Bills", exact: true }).first().click();
  await page.getByRole("heading", { level: 1, name: "Bills" }).waitFor({ timeout: 20_000 });
  await page.goto("/reports", { waitUntil: "load" });
  await page.getByRole("tab", { name: "Did I make money?" }).click({ timeout: 20_000 });
  await page.getByText("KSh 1,760", { exact: false }).first().waitFor({ timeout: 20_000 });
  await shot(page, "10-offline-profit");
  assert.deepEqual(
    page.problems.filter((problem) => !/ERR_INTERNET_DISCONNECTED|Failed to fetch|net::/.test(problem)),
    [],
  );

  await browser.setOffline(false);
  await page.goto("/", { waitUntil: "load" });
  await page.locator('[data-tile="recent"] li').filter({ hasText: OFFLINE_SALE }).waitFor({ timeout: 20_000 });
  await moneyTile.getByRole("link", { name: /^M-PESA · KSh 1,760/ }).waitFor();
  await page.locator('[data-tile="recent"] li').filter({ hasText: SALE }).waitFor();
});

test("a browser that won't promise to keep the book says so where the backup reminder stands", async () => {
  const page = browser.pages().find((open) => open.url().startsWith(site.origin)) ?? (await openTab("/"));
  assert.equal(await page.evaluate(() => navigator.storage.persisted()), false, "headless Chromium keeps no promise here");
  const banner = page.locator('[data-slot="backup-banner"]');
  await banner.getByText("Your browser may clear these books").waitFor({ timeout: 20_000 });
  await banner.getByText("It didn't promise to keep them on this device. A backup is how you keep them.").waitFor();
  await banner.getByRole("button", { name: "Set up backups" }).waitFor();
  await shot(page, "11-not-kept");
});

test("a locked window takes the book by itself once the holder closes, and a moved one takes it back in one click", async () => {
  for (const page of browser.pages()) await page.close();
  const home = (page) => page.locator('[data-tile="moneyNow"]').getByRole("link", { name: /^Money in/ }).waitFor({ timeout: 20_000 });
  const locked = (page) => page.getByRole("heading", { name: "Tavoro is open somewhere else" }).waitFor({ timeout: 20_000 });
  const holder = await openTab("/");
  await home(holder);
  const waiting = await openTab("/");
  await locked(waiting);
  await holder.close();
  await home(waiting);
  await shot(waiting, "12-taken-when-holder-closed");

  const third = await openTab("/");
  await locked(third);
  await third.getByRole("button", { name: "Use Tavoro here instead" }).click();
  await waiting.getByRole("heading", { name: "Tavoro moved to another window" }).waitFor({ timeout: 20_000 });
  await home(third);
  // What the holder has typed and not saved is named before the books move back.
  await third.getByRole("button", { name: "New", exact: true }).click();
  await third.getByRole("dialog", { name: "What do you want to record?" }).getByRole("button", { name: "Record a sale" }).click();
  await third.getByRole("dialog", { name: "Record money in" }).getByRole("textbox", { name: "How much?" }).fill("250");
  await waiting.getByRole("button", { name: "Open them here again" }).click();
  await waiting.getByText(/has changes not saved yet in “Record money in”\. Save them there first/).waitFor({ timeout: 20_000 });
  await shot(waiting, "13-unsaved-named");
  await third.getByRole("dialog", { name: "Record money in" }).waitFor();
  await waiting.getByRole("button", { name: "Use Tavoro here anyway" }).click();
  await home(waiting);
  await third.getByRole("heading", { name: "Tavoro moved to another window" }).waitFor({ timeout: 20_000 });
  assert.deepEqual(waiting.problems, []);
});

test("sharing switched on keeps the space key sealed under the browser's own key, never in the book's export", async () => {
  assert.ok(businessId, "the book of the road above");
  for (const page of browser.pages()) await page.close();
  const page = await openTab("/");
  await page.locator('[data-tile="moneyNow"]').getByRole("link", { name: /^Money in/ }).waitFor({ timeout: 20_000 });
  const engine = page.workers().find((worker) => worker.url().includes("engine-worker"));
  assert.ok(engine, "the page's books are served by the engine worker");
  const clearKey = "c2VjcmV0LXNwYWNlLWtleS1icm93c2Vy";
  // Straight to the worker, as the page's engine client sends it, with the reply taken before it reaches the page.
  const call = (method, args = []) =>
    engine.evaluate(
      ({ method, args, clearKey }) =>
        new Promise((resolve) => {
          const id = 2 ** 40;
          const post = globalThis.postMessage;
          globalThis.postMessage = (message, transfer) => {
            if (message?.id !== id) return post.call(globalThis, message, transfer);
            globalThis.postMessage = post;
            const { ok, result, error } = message;
            if (!(result instanceof Uint8Array)) return resolve(ok ? { ok, result } : { ok, error });
            const text = new TextDecoder("latin1").decode(result);
            resolve({ ok, holdsKey: text.includes(clearKey), holdsSealed: text.includes('{"v":1,"sealed":"') });
          };
          globalThis.dispatchEvent(new MessageEvent("message", { data: { id, method, args } }));
        }),
      { method, args, clearKey },
    );
  const state = { v: 1, spaceId: "space-browser", businessId, node: "ab12cd34", series: "A", cursor: 0 };
  const on = await call("syncTurnOn", [{ state, key: clearKey, seed: false }]);
  assert.equal(on.ok, true, JSON.stringify(on.error));
  assert.deepEqual(await call("syncKey"), { ok: true, result: clearKey });
  assert.deepEqual(await call("exportDatabase"), { ok: true, holdsKey: false, holdsSealed: true });

  // The origin's device key is kept where no script can read its bytes.
  const kept = await page.evaluate(
    () =>
      new Promise((resolve, reject) => {
        const open = globalThis.indexedDB.open("tavoro-device-keys");
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
          const read = open.result.transaction("keys").objectStore("keys").get("book-secrets");
          read.onsuccess = () => resolve({ extractable: read.result?.extractable, name: read.result?.algorithm.name });
          read.onerror = () => reject(read.error);
        };
      }),
  );
  assert.deepEqual(kept, { extractable: false, name: "HKDF" });
});
