// The practice console and the accountant hub in Chromium through the real
// engine and the fake online services: an accountant's cloud clients with real
// books on the books server (one whose role may not read the summary), packs
// added from files (a newer one, an older one, one named like a cloud client,
// one that is no pack), the client switcher, the partner programme's leads,
// and the timed exam that keeps its answers over a reload and hands itself in.
// Screenshots go to build/web-screenshots/practice-console-*.png.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { before, test } from "node:test";
import { crc32, deflateRawSync } from "node:zlib";
import { addLead, partnersOf } from "../../../tests/fakes/web-service/partners.mjs";
import { harnessForFile, kenyanBook, pageOnSetUpBook, screenshots, waitUntil } from "./helpers.mjs";

const ACCOUNTANT = "wanjiku@kamau-accountants.co.ke";
const shot = screenshots("practice-console");
const harness = await harnessForFile({ webService: true });
const fake = harness.webService;
let accountant;
const books = {};

/** The book's day now: Kenyan books keep Nairobi's calendar. */
const nairobiToday = () => new Intl.DateTimeFormat("en-CA", { timeZone: "Africa/Nairobi" }).format(new Date());
/** The console's month: the one before today's, as its last day. */
function consoleMonthEnd() {
  const [year, month] = nairobiToday().split("-").map(Number);
  return new Date(Date.UTC(year, month - 1, 0)).toISOString().slice(0, 10);
}

async function clientBook(name, role, { lock = false } = {}) {
  const owner = `owner@${name.toLowerCase().replace(/\W+/g, "")}.co.ke`;
  fake.addUser({ email: owner });
  const book = fake.addBook({ owner, name, members: [{ email: ACCOUNTANT, role }] });
  const engine = async (method, args) => {
    const reply = await fake.engine.request(book.bookId, method, args);
    assert.ok(reply.ok, `${method}: ${reply.message}`);
    return reply.result;
  };
  await engine("setupCompany", [kenyanBook(name)]);
  // A client with everything done: its taxes reviewed and its month locked.
  if (lock) {
    await engine("markTaxesReviewed", [consoleMonthEnd(), true]);
    await engine("setLockDate", [consoleMonthEnd()]);
  }
  return book;
}

before(async () => {
  accountant = fake.addUser({ email: ACCOUNTANT, name: "Wanjiku Kamau" });
  books.acacia = await clientBook("Acacia Traders", "accountant");
  books.zuri = await clientBook("Zuri Salon", "accountant", { lock: true });
  // A staff member's ticket lacks the reports grant the summary needs.
  books.mwangi = await clientBook("Mwangi Motors", "staff");
  harness.host.auth.token = fake.signIn(ACCOUNTANT).token;
});

/** A zip of stored entries, as the pack builder writes it. */
function storedZip(entries) {
  const parts = [];
  const directory = [];
  let offset = 0;
  for (const { name, data, deflate = false } of entries) {
    const bytes = Buffer.from(data);
    const body = deflate ? deflateRawSync(bytes) : bytes;
    const nameBytes = Buffer.from(name, "utf8");
    const local = Buffer.alloc(30);
    local.writeUInt32LE(0x04034b50, 0);
    local.writeUInt16LE(20, 4);
    local.writeUInt16LE(0x0800, 6);
    local.writeUInt16LE(deflate ? 8 : 0, 8);
    local.writeUInt32LE(crc32(bytes), 14);
    local.writeUInt32LE(body.length, 18);
    local.writeUInt32LE(bytes.length, 22);
    local.writeUInt16LE(nameBytes.length, 26);
    const central = Buffer.alloc(46);
    central.writeUInt32LE(0x02014b50, 0);
    central.writeUInt16LE(20, 4);
    central.writeUInt16LE(20, 6);
    central.writeUInt16LE(0x0800, 8);
    central.writeUInt16LE(deflate ? 8 : 0, 10);
    central.writeUInt32LE(crc32(bytes), 16);
    central.writeUInt32LE(body.length, 20);
    central.writeUInt32LE(bytes.length, 24);
    central.writeUInt16LE(nameBytes.length, 28);
    central.writeUInt32LE(offset, 42);
    parts.push(local, nameBytes, body);
    directory.push(central, nameBytes);
    offset += 30 + nameBytes.length + body.length;
  }
  const size = directory.reduce((sum, part) => sum + part.length, 0);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(entries.length, 8);
  end.writeUInt16LE(entries.length, 10);
  end.writeUInt32LE(size, 12);
  end.writeUInt32LE(offset, 16);
  return Buffer.concat([...parts, ...directory, end]);
}

function packFile(summary, { name, lineage, madeAt, deflate = false }) {
  const periodEnd = summary.periodEnd;
  const json = { kind: "tavoro.practice", v: 1, lineage, name, packId: "ke", madeAt, period: { from: `${periodEnd.slice(0, 8)}01`, to: periodEnd }, summary };
  const zip = storedZip([
    { name: "1-trial-balance.pdf", data: "%PDF-1.4" },
    { name: "practice.json", data: JSON.stringify(json), deflate },
  ]);
  return { name: `tavoro-${lineage}-for-accountant-${periodEnd}.zip`, mimeType: "application/zip", buffer: zip };
}

/** Closes the toasts, so a screenshot shows the screen under them. */
async function closeToasts(page) {
  const close = page.getByRole("region", { name: "Notifications" }).getByRole("button", { name: "Close" });
  // A toast may leave by itself between the count and the click.
  while ((await close.count()) > 0) await close.first().click({ timeout: 2_000 }).catch(() => {});
}

async function choose(page, select, option) {
  await page.getByRole("combobox", { name: select }).click();
  await page.getByRole("option", { name: option }).click();
  await page.getByRole("listbox").waitFor({ state: "hidden" });
}

test("cloud clients with their months, a refused read under Needs attention, packs added from files, the switcher", async () => {
  const { page, call } = await pageOnSetUpBook(harness, "/practice");
  await page.setViewportSize({ width: 1280, height: 900 });
  await page.getByRole("heading", { level: 1, name: "Practice console" }).waitFor({ timeout: 30_000 });
  const periodEnd = consoleMonthEnd();
  const month = new Intl.DateTimeFormat("en-KE", { month: "long", year: "numeric", timeZone: "UTC" }).format(new Date(`${periodEnd}T00:00:00Z`));
  await page.getByText(`Every client's month on one screen. Month: ${month}`).waitFor();

  const table = page.locator("[data-slot=practice-table]");
  const row = (name) => table.locator(`tr[data-client="${name}"]`);
  await row("Acacia Traders").getByText("Never locked").waitFor({ timeout: 30_000 });
  await row("Zuri Salon").getByText("Closed").waitFor();
  await row("Mwangi Motors").getByText("Your role in these books can't see this").waitFor();
  assert.match(await row("Acacia Traders").innerText(), /Accountant[\s\S]*Nothing to do[\s\S]*No payroll[\s\S]*Open[\s\S]*Not used/);
  // The VAT column stands on the pack's own return: turnover tax for a Kenyan business below the
  // threshold, due on the 20th: its day once that is more than a few days off (early in a month).
  assert.match(await row("Acacia Traders").locator("td").nth(3).innerText(), /^(Due (today|in \d+ days?|\d{1,2} [A-Z][a-z]{2})|\d+ days? late)/);
  assert.match(await row("Zuri Salon").locator("td").nth(3).innerText(), /^Reviewed/);
  await page.getByText("3 clients", { exact: true }).waitFor();
  const reads = fake.requests.filter((request) => request.path.endsWith("/rpc") && request.body?.method === "practiceSummary");
  assert.equal(reads.length, 3);
  assert.ok(reads.every((request) => request.body.args[0].periodEnd === periodEnd));

  await choose(page, "Show", "Needs attention");
  await page.getByText("2 of 3 clients").waitFor();
  assert.deepEqual(await table.locator("tbody tr").evaluateAll((rows) => rows.map((each) => each.dataset.client)), ["Acacia Traders", "Mwangi Motors"]);
  await choose(page, "Show", "All clients");

  // The summaries are kept for this user in the session: a reload reads nobody again.
  await page.reload();
  await row("Zuri Salon").getByText("Closed").waitFor({ timeout: 30_000 });
  const cache = await page.evaluate(() => JSON.parse(sessionStorage.getItem("tavoro.practice.summaries")));
  assert.equal(cache.owner, accountant.id);
  assert.equal(Object.keys(cache.entries).length, 2, "a refused read is not cached");
  await row("Mwangi Motors").getByText("Your role in these books can't see this").waitFor();
  const readsAfter = fake.requests.filter((request) => request.path.endsWith("/rpc") && request.body?.method === "practiceSummary");
  assert.equal(readsAfter.length, 4, "only the refused client is read again");

  // Packs: the device book's own summary, as the pack builder would carry it.
  const summary = await call("practiceSummary", [{ periodEnd }]);
  const input = page.locator("input[data-slot=pack-file]");
  await input.setInputFiles(packFile(summary, { name: "Baraka Hardware", lineage: "baraka1", madeAt: "2026-12-02T08:00:00Z" }));
  await row("Baraka Hardware").getByText("From a pack").waitFor();
  await input.setInputFiles(packFile({ ...summary, locked: true, lockDate: periodEnd }, { name: "Baraka Hardware", lineage: "baraka1", madeAt: "2026-12-05T08:00:00Z" }));
  await row("Baraka Hardware").getByText("Closed").waitFor();
  await input.setInputFiles(packFile(summary, { name: "Baraka Hardware", lineage: "baraka1", madeAt: "2026-11-30T08:00:00Z" }));
  await page.getByText("This pack is older than the one you already have.").waitFor();
  assert.equal(await row("Baraka Hardware").getByText("Closed").count(), 1, "the older pack changed nothing");
  await input.setInputFiles(packFile(summary, { name: "  acacia TRADERS ", lineage: "acacia1", madeAt: "2026-12-03T08:00:00Z" }));
  await page.waitForFunction(() => (localStorage.getItem("tavoro.practice.packs") ?? "").includes("acacia1"));
  await input.setInputFiles(packFile(summary, { name: "Deflated Ltd", lineage: "deflated1", madeAt: "2026-12-03T08:00:00Z", deflate: true }));
  await page.getByText("This file isn't an accountant pack from Tavoro, or it was made before packs carried a summary.").waitFor();
  await page.getByText("4 clients", { exact: true }).waitFor();
  assert.equal(await table.locator("tbody tr").filter({ hasText: /acacia traders/i }).count(), 1, "a pack named like a cloud client is listed once");
  const stored = await page.evaluate(() => JSON.parse(localStorage.getItem("tavoro.practice.packs")).map((pack) => pack.lineage));
  assert.deepEqual(stored, ["baraka1", "acacia1"]);
  await closeToasts(page);
  await shot(page, "table");

  await page.getByRole("button", { name: "Open Baraka Hardware" }).click();
  const dialog = page.getByRole("dialog", { name: "Baraka Hardware: latest pack" });
  await dialog.getByText("Figures from the pack made on 5 December 2026").waitFor();
  await dialog.getByText("Ask the client for a newer pack to see newer figures.").waitFor();
  await page.waitForURL((url) => url.searchParams.get("client") === "pack:baraka1");
  await shot(page, "pack-dialog");
  await page.setViewportSize({ width: 390, height: 844 });
  await dialog.getByRole("button", { name: "Remove from my clients" }).waitFor();
  await shot(page, "pack-dialog-narrow");
  await page.keyboard.press("Escape");
  await page.waitForURL((url) => !url.searchParams.has("client"));
  await page.locator("[data-slot=practice-cards]").getByText("Your role in these books can't see this").waitFor();
  await shot(page, "cards-narrow");
  await page.setViewportSize({ width: 1280, height: 900 });

  await page.getByRole("button", { name: "Switch client" }).click();
  const switcher = page.getByRole("dialog", { name: "Your clients" });
  await switcher.getByRole("region", { name: "Cloud books" }).getByText("Zuri Salon").waitFor();
  await switcher.getByRole("region", { name: "From a pack" }).getByText("Baraka Hardware").waitFor();
  await switcher.getByLabel("Find a client").fill("nothing like it");
  await switcher.getByText("No client matches.").waitFor();
  await switcher.getByLabel("Find a client").fill("bar");
  await switcher.getByRole("button", { name: /Baraka Hardware/ }).click();
  await page.getByRole("dialog", { name: "Baraka Hardware: latest pack" }).getByRole("button", { name: "Remove from my clients" }).click();
  await page.getByText("Baraka Hardware removed").waitFor();
  await page.getByText("3 clients", { exact: true }).waitFor();

  // Refresh reads every cloud client again; one whose books server fails keeps its row, with a retry.
  fake.script(`POST /v1/books/${books.zuri.bookId}/rpc`, { status: 503, times: 1 });
  const before = fake.requests.filter((request) => request.body?.method === "practiceSummary").length;
  await page.getByRole("button", { name: "Refresh" }).click();
  await row("Zuri Salon").getByText("Couldn't read these books").waitFor();
  await page.getByRole("button", { name: "Refresh" }).and(page.locator(":enabled")).waitFor();
  assert.equal(fake.requests.filter((request) => request.body?.method === "practiceSummary").length, before + 3);
  await row("Zuri Salon").getByRole("button", { name: "Try again" }).click();
  await row("Zuri Salon").getByText("Closed").waitFor();

  // A cell opens the client's own books at its place, registered on this device.
  await row("Acacia Traders").getByRole("button", { name: /Never locked/ }).click();
  await page.waitForURL((url) => url.pathname === "/", { timeout: 30_000 });
  const registered = await page.evaluate(() => JSON.parse(localStorage.getItem("tavoro.businesses")).map((record) => [record.mode, record.bookId ?? null, record.name]));
  assert.ok(registered.some(([mode, bookId]) => mode === "cloud" && bookId === books.acacia.bookId), JSON.stringify(registered));
  await page.getByRole("button", { name: /Acacia Traders\. Switch business/ }).first().waitFor({ timeout: 30_000 });
});

test("the accountant hub: its tiles and the client switcher", async () => {
  const { page } = await pageOnSetUpBook(harness, "/accountant/");
  await page.setViewportSize({ width: 1280, height: 900 });
  await page.getByRole("heading", { level: 1, name: "Accountant tools" }).waitFor({ timeout: 30_000 });
  await page.getByText("Double-entry views of the same books, for your accountant.").waitFor();
  const tiles = page.locator("[data-slot=accountant-tiles] a");
  assert.deepEqual(await tiles.evaluateAll((links) => links.map((link) => link.getAttribute("href"))), [
    "/accountant/journal",
    "/accountant/accounts",
    "/accountant/trial-balance",
    "/accountant/verify",
    "/money/reconcile",
    "/practice",
  ]);
  await page.getByRole("button", { name: "Download the pack" }).waitFor();
  await shot(page, "hub");
  await page.getByRole("button", { name: "Switch client" }).click();
  const switcher = page.getByRole("dialog", { name: "Your clients" });
  await switcher.getByText("Acacia Traders").waitFor({ timeout: 20_000 });
  await shot(page, "hub-switcher");
  await switcher.getByRole("button", { name: "Open the practice console" }).click();
  await page.getByRole("heading", { level: 1, name: "Practice console" }).waitFor();
  await page.goto("/accountant/");
  await page.setViewportSize({ width: 390, height: 844 });
  await page.getByRole("heading", { level: 1, name: "Accountant tools" }).waitFor();
  await shot(page, "hub-narrow");
});

test("leads and the course: joining, a lead accepted, an exam that keeps its answers and hands itself in at the deadline", async () => {
  const { page } = await pageOnSetUpBook(harness, "/practice?tab=leads");
  await page.setViewportSize({ width: 1280, height: 900 });
  addLead(fake.state, accountant.id);
  await page.getByText("Join the partner programme", { exact: true }).waitFor({ timeout: 30_000 });
  await page.getByRole("button", { name: "Join", exact: true }).click();
  const join = page.getByRole("dialog", { name: "Join the partner programme" });
  const submit = join.getByRole("button", { name: "Join", exact: true });
  await join.getByLabel("Firm name").fill("Kamau Accountants");
  await join.getByRole("checkbox", { name: "Murang'a" }).check();
  assert.equal(await submit.isDisabled(), true, "a service is still needed");
  await join.getByRole("button", { name: "VAT returns" }).click();
  await submit.click();
  await page.getByText("For Certified Partner: 3 more clients on Tavoro, pass the partner course.").waitFor();
  const saved = fake.requests.find((request) => request.path === "/api/partners/profile");
  assert.deepEqual(saved.body, { firm: "Kamau Accountants", areas: ["muranga"], services: ["VAT returns"], acceptingLeads: true });
  const lead = page.locator("[data-lead]");
  await lead.getByText("New").waitFor();
  await lead.getByRole("button", { name: "Accept" }).click();
  await lead.getByText("Yours").waitFor();
  await lead.getByRole("link", { name: "njeri@wambui.co.ke" }).waitFor();
  await closeToasts(page);
  await shot(page, "leads");

  const questions = partnersOf(fake.state).exam.questions;
  await page.getByRole("tab", { name: "Course" }).click();
  await page.getByText("Lesson 1 of 6").waitFor();
  await page.getByRole("button", { name: "Start the exam" }).click();
  await page.getByText(`Question 1 of ${questions.length}`).waitFor();
  await page.getByRole("radio", { name: questions[0][1][questions[0][2]] }).check();
  await page.getByRole("button", { name: "Next", exact: true }).click();
  await page.getByRole("radio", { name: questions[1][1][questions[1][2]] }).check();
  await shot(page, "exam");

  await page.reload();
  await page.getByRole("button", { name: "Go back to the exam" }).click({ timeout: 30_000 });
  await page.getByText(`Question 1 of ${questions.length}`).waitFor();
  assert.equal(await page.getByRole("radio", { name: questions[0][1][questions[0][2]] }).isChecked(), true, "the first answer survived the reload");
  await page.getByRole("button", { name: "Next", exact: true }).click();
  assert.equal(await page.getByRole("radio", { name: questions[1][1][questions[1][2]] }).isChecked(), true);
  for (let at = 2; at < questions.length; at += 1) {
    await page.getByRole("button", { name: "Next", exact: true }).click();
    await page.getByText(`Question ${at + 1} of ${questions.length}`).waitFor();
    if (at < questions.length - 1) await page.getByRole("radio", { name: questions[at][1][questions[at][2]] }).check();
  }
  await page.getByRole("button", { name: "Hand in" }).click();
  const confirm = page.getByRole("alertdialog").or(page.getByRole("dialog"));
  await confirm.getByText("1 question unanswered. Hand in anyway?").waitFor();
  await confirm.getByRole("button", { name: "Hand in" }).click();
  await page.getByText("You passed with 80%.").waitFor();
  await page.getByText(/^Certificate TVP-/).waitFor();

  const folder = mkdtempSync(path.join(tmpdir(), "practice-certificate-"));
  harness.host.files.nextChoice = { name: "certificate.pdf" };
  await page.getByRole("button", { name: "Download certificate" }).click();
  await waitUntil(() => harness.host.files.written.has("certificate.pdf"));
  const pdf = path.join(folder, "certificate.pdf");
  writeFileSync(pdf, harness.host.files.written.get("certificate.pdf"));
  const words = execFileSync("pdftotext", ["-layout", pdf, "-"], { encoding: "utf8" });
  rmSync(folder, { recursive: true, force: true });
  for (const text of ["Certificate of completion", "Wanjiku Kamau", "of Kamau Accountants", "has completed the Tavoro partner course", "Score: 80%", "KRA approval or certification.", "Tavoro confirms a certificate from its number."]) {
    assert.ok(words.includes(text), `the certificate says "${text}"`);
  }
  await shot(page, "course-passed");

  // A second sitting with a few seconds on the clock: nothing answered, handed in at the deadline.
  partnersOf(fake.state).exam.seconds = 4;
  await page.getByRole("button", { name: "Start the exam" }).click();
  await page.getByText(`Question 1 of ${questions.length}`).waitFor();
  await page.getByText("You scored 0%. The pass mark is 80%.").waitFor({ timeout: 20_000 });
  const handedIn = fake.requests.filter((request) => request.path === "/api/partners/exam/submit").at(-1);
  assert.deepEqual(handedIn.body.answers, questions.map(() => null));
  await page.getByText("Time is up. Your answers were handed in.").waitFor();
});
