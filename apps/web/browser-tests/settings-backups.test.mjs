// Backups in Chromium through the real engine and the fake web service: protect
// the books, save a backup file through the desktop's save dialog and read it
// back, see the first cloud copy made by itself and make another, record money,
// then restore the file over the book (the entry is gone), refusing a wrong
// passphrase and a tampered file first; a locked keychain says so on the card,
// and a book whose protection was sealed on another device asks to be protected
// again; a book protected before it had cloud copy settings copies to the cloud.
// Screenshots go to build/web-screenshots/settings-backups-*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import { harnessForFile, pageOnSetUpBook, screenshots } from "./helpers.mjs";

const shot = screenshots("settings-backups");
const PASSPHRASE = "mangoes ripen slowly";
const TODAY = new Date().toISOString().slice(0, 10);

const harness = await harnessForFile({ webService: true });
const fake = harness.webService;
// The first test's backup file and recovery key, restored again into a new business.
let saved = null;

const dialog = (page) => page.getByRole("dialog");

async function entryCount(call) {
  return (await call("listEntries", [{ from: "2026-01-01", to: "2099-12-31" }])).length;
}

test("protect, save a file, copy to the cloud, and restore the file over later work", async () => {
  fake.addUser({ email: "wanjiru@example.com" });
  harness.host.auth.token = fake.signIn("wanjiru@example.com").token;
  const { page, businessId, call } = await pageOnSetUpBook(harness, "/settings/backups");
  await page.setViewportSize({ width: 1280, height: 900 });
  await page.getByRole("heading", { name: "Backups" }).waitFor({ timeout: 20_000 });
  await page.getByText("No backup yet").waitFor();
  await page.locator('nav[aria-label="Main"]').getByText("Settings").waitFor();
  await shot(page, "unprotected");

  // Step 1: a guessable passphrase is refused, a strong one taken.
  await page.getByRole("button", { name: "Protect your books" }).click();
  const protect = dialog(page);
  await protect.getByLabel("Passphrase", { exact: true }).fill("password");
  await protect.getByText("Weak").waitFor();
  await protect.getByLabel("Type it again").fill("password");
  await protect.getByRole("button", { name: "Next" }).click();
  await protect.getByText("That passphrase is too easy to guess").waitFor();
  await protect.getByLabel("Passphrase", { exact: true }).fill(PASSPHRASE);
  await protect.getByText("Strong").waitFor();
  await protect.getByLabel("Type it again").fill(PASSPHRASE);
  await shot(page, "protect-passphrase");
  await protect.getByRole("button", { name: "Next" }).click();

  // Step 2: the recovery key, and Next only once it is kept.
  const keyField = protect.getByLabel("Recovery key", { exact: true });
  await keyField.waitFor();
  const recoveryKey = await keyField.inputValue();
  assert.match(recoveryKey, /^[0-9A-Z]{4}(-[0-9A-Z]{4}){7}$/);
  assert.equal(await protect.getByRole("button", { name: "Next" }).isDisabled(), true);
  await shot(page, "protect-recovery-key");
  await protect.getByLabel("I've saved my recovery key somewhere safe").check();
  await protect.getByRole("button", { name: "Next" }).click();

  // The protection is in the book, sealed.
  const stored = await call("getMeta", ["backup.secret"]);
  assert.equal(JSON.parse(stored).v, 1);
  assert.ok(!stored.includes(PASSPHRASE) && !stored.includes(recoveryKey), "the secret is never stored in the clear");

  // Step 3: a backup file through the save dialog.
  const fileName = `tavoro-mama-mboga-stores-${TODAY}.tavoro`;
  harness.host.files.nextChoice = { name: fileName };
  await protect.getByRole("button", { name: "Save a backup file" }).click();
  await page.getByText("Backup saved").waitFor();
  await protect.waitFor({ state: "detached" });
  const choose = harness.host.calls.findLast((c) => c.command === "choose_file");
  assert.deepEqual(choose.args, { kind: "backup", access: "write", suggestedName: fileName });
  const backup = harness.host.files.written.get(fileName);
  assert.ok(backup && backup.length > 1000, "the backup file was written");
  saved = { fileName, backup, recoveryKey };
  assert.ok(!backup.includes(Buffer.from("SQLite format 3")), "the book inside is encrypted");
  assert.ok(backup.includes(Buffer.from("Mama Mboga Stores")), "the header names the company");
  await page.getByText(/^Last backup: /).waitFor();

  // Protecting the books switched cloud copies on: the first copy goes to the fake
  // by itself, authorised by the desktop's session; "Back up now" makes another.
  const cloud = page.locator('[data-slot="cloud-backup"]');
  await cloud.getByText("On", { exact: true }).waitFor();
  await cloud.getByText(/^Last cloud backup .* · 1 copy kept$/).waitFor({ timeout: 20_000 });
  const puts = () => fake.requests.filter((r) => r.method === "PUT" && r.path === `/api/backups/${businessId}`);
  assert.equal(puts().length, 1, "the first copy was uploaded without asking");
  await cloud.getByRole("button", { name: "Back up now" }).click();
  await page.getByText("Backed up to the cloud").waitFor();
  await cloud.getByText(/^Last cloud backup .* · 2 copies kept$/).waitFor();
  assert.equal(puts().length, 2);
  assert.match(puts()[0].headers.authorization, /^Bearer session\./);
  assert.equal(JSON.parse(await call("getMeta", ["cloud.backup"])).businessId, businessId);
  await shot(page, "backed-up");

  // Later work, which the restore takes away.
  const accounts = await call("listAccounts");
  const cash = accounts.find((a) => a.role === "cash").id;
  const income = accounts.find((a) => a.type === "income").id;
  await call("recordMoney", [{ direction: "in", amount: 250_000, moneyAccountId: cash, categoryAccountId: income, date: TODAY, memo: "After the backup" }]);
  const withEntry = await entryCount(call);

  await page.getByRole("button", { name: "Restore from a backup" }).click();
  const restore = dialog(page);
  await restore.getByRole("heading", { name: "Restore your books" }).waitFor();
  await restore.getByRole("list", { name: "Cloud backups" }).getByText("Mama Mboga Stores").first().waitFor();
  await shot(page, "restore-choose");

  // A file whose readable header was changed does not open.
  const tampered = Buffer.from(backup);
  tampered[tampered.indexOf("Mama Mboga")] = "N".charCodeAt(0);
  harness.host.files.nextChoice = { name: fileName, bytes: tampered };
  await restore.getByRole("button", { name: "Choose a backup file" }).click();
  await restore.getByText("Nama Mboga Stores").waitFor();
  await restore.getByLabel("Passphrase or recovery key").fill(PASSPHRASE);
  await restore.getByRole("button", { name: "Replace my books" }).click();
  await restore.getByText(/This backup couldn't be opened/).waitFor();

  // The real file, a wrong passphrase first.
  harness.host.files.nextChoice = { name: fileName, bytes: backup };
  await restore.getByRole("button", { name: "Choose another file" }).click();
  await restore.getByLabel("Passphrase or recovery key").fill("mangoes ripen quickly");
  await restore.getByRole("button", { name: "Replace my books" }).click();
  await restore.getByText("That passphrase or recovery key didn't open this backup. Check it and try again.").waitFor();
  await restore.getByText("This replaces the books on this phone").waitFor();
  await shot(page, "restore-wrong-passphrase");
  assert.equal(await entryCount(call), withEntry, "a refused restore leaves the book as it was");

  // The recovery key, typed in lower case, opens it.
  await restore.getByLabel("Passphrase or recovery key").fill(recoveryKey.toLowerCase());
  await restore.getByRole("button", { name: "Replace my books" }).click();
  await page.getByText("Mama Mboga Stores restored").waitFor({ timeout: 20_000 });
  await page.waitForURL((url) => url.pathname === "/");
  assert.equal(await entryCount(call), withEntry - 1, "the entry made after the backup is gone");
  await shot(page, "restored");

  // The restored book is still protected here; its cloud copies can all go.
  await page.goto("/settings/backups");
  const copies = fake.state.backups.copies.length;
  await cloud.getByRole("button", { name: "Delete my cloud backups" }).click();
  await page.getByRole("alertdialog").or(dialog(page)).getByText("Every cloud copy is deleted and cloud backup switches off.").waitFor();
  await page.getByRole("button", { name: "Delete cloud backups" }).click();
  await page.getByText(copies === 1 ? "Deleted 1 cloud copy" : `Deleted ${copies} cloud copies`).waitFor();
  await cloud.getByText("Off", { exact: true }).waitFor();
  assert.equal(fake.state.backups.copies.length, 0);
  const state = JSON.parse(await call("getMeta", ["cloud.backup"]));
  assert.deepEqual([state.off, state.lastAt, state.fingerprint], [true, null, null]);
  assert.deepEqual(page.problems, []);
  harness.host.auth.reset();
});

test("the protect address opens the dialog, also on the page already showing; a locked keychain, then protection sealed on another device", async () => {
  // An import makes the frame's banner ask for a first backup.
  const { page, call } = await pageOnSetUpBook(harness, "/settings/backups?protect=true", {
    viewport: { width: 1280, height: 900 },
    prepare: (engine) => engine("setMeta", ["checklist.import", new Date().toISOString()]),
  });
  const protect = dialog(page);
  await protect.getByLabel("Passphrase", { exact: true }).waitFor({ timeout: 20_000 });
  await page.keyboard.press("Escape");
  await protect.waitFor({ state: "detached" });
  assert.equal(new URL(page.url()).search, "");
  await page.locator('[data-slot="backup-banner"]').getByRole("button", { name: "Set up backups" }).click();
  await protect.getByLabel("Passphrase", { exact: true }).fill(PASSPHRASE);
  await protect.getByLabel("Type it again").fill(PASSPHRASE);
  await protect.getByRole("button", { name: "Next" }).click();
  await protect.getByLabel("Recovery key", { exact: true }).waitFor();
  await page.keyboard.press("Escape");
  assert.ok(await call("getMeta", ["backup.secret"]));

  // A locked keychain: the card says so, and reads the protection again when asked.
  harness.host.secrets.lock();
  await page.reload();
  const yours = page.locator('[data-slot="your-backups"]');
  await yours.getByText("Unlock your system keychain and try again.").waitFor({ timeout: 20_000 });
  assert.equal(await page.getByText("Protect your books first.").count(), 0, "nothing claims the books are unprotected");
  await shot(page, "keychain-locked");
  harness.host.secrets.lock(false);
  await yours.getByRole("button", { name: "Try again" }).click();
  await yours.getByRole("button", { name: "Save a backup file" }).waitFor();

  harness.host.secrets.newDevice();
  await page.reload();
  assert.equal(new URL(page.url()).search, "", "the address no longer asks to protect");
  await page.getByText("These books were protected on another device. Protect them again to back them up here.").waitFor({ timeout: 20_000 });
  await page.getByRole("button", { name: "Protect your books" }).waitFor();
  await page.locator('[data-slot="cloud-backup"]').getByText("Protect your books first.").waitFor();
  await shot(page, "other-device");
});

test("the set-up wizard restores a backup into a new business, which then asks to be protected here", async () => {
  assert.ok(saved, "the first test saved a backup");
  const page = await harness.openPage("/");
  await page.setViewportSize({ width: 1280, height: 900 });
  await page.waitForURL((url) => url.pathname === "/setup", { timeout: 20_000 });
  await page.getByRole("button", { name: "Restore a backup" }).click();
  const restore = dialog(page);
  harness.host.files.nextChoice = { name: saved.fileName, bytes: saved.backup };
  await restore.getByRole("button", { name: "Choose a backup file" }).click();
  await restore.getByText("Backup found").waitFor();
  await restore.getByLabel("Passphrase or recovery key").fill("");
  await restore.getByRole("button", { name: "Restore my books" }).click();
  await restore.getByText("Type your passphrase or recovery key").waitFor();
  await restore.getByLabel("Passphrase or recovery key").fill(PASSPHRASE);
  await shot(page, "wizard-restore");
  await restore.getByRole("button", { name: "Restore my books" }).click();
  await page.waitForURL((url) => url.pathname === "/", { timeout: 20_000 });
  await page.getByText("Mama Mboga Stores").first().waitFor({ timeout: 20_000 });
  await page.goto("/settings/backups");
  // Its protection was sealed for another business: not set up here.
  await page.getByRole("button", { name: "Protect your books" }).waitFor({ timeout: 20_000 });
  assert.deepEqual(page.problems, []);
});

test("books protected before they had cloud copy settings copy to the cloud by themselves; switched off, the badge says so", async () => {
  fake.addUser({ email: "achieng@example.com" });
  harness.host.auth.token = fake.signIn("achieng@example.com").token;
  const { page, businessId, call } = await pageOnSetUpBook(harness, "/settings/backups");
  await page.setViewportSize({ width: 1280, height: 900 });
  await page.getByRole("heading", { name: "Backups" }).waitFor({ timeout: 20_000 });
  // An older book: its protection in the clear, and no cloud.backup at all.
  await call("setMeta", ["backup.secret", JSON.stringify({ passphrase: PASSPHRASE, recoveryKey: "7K2M-9QXT-4HPA-8WZN-3RJC-6VBE-5YDF-2GSM" })]);
  assert.equal(await call("getMeta", ["cloud.backup"]), null);
  await page.reload();
  const cloud = page.locator('[data-slot="cloud-backup"]');
  await cloud.getByText("On", { exact: true }).waitFor({ timeout: 20_000 });
  await cloud.getByText(/^Last cloud backup .* · 1 copy kept$/).waitFor({ timeout: 20_000 });
  assert.equal(fake.requests.filter((r) => r.method === "PUT" && r.path === `/api/backups/${businessId}`).length, 1);
  assert.equal(JSON.parse(await call("getMeta", ["backup.secret"])).v, 1, "the plain protection was sealed when read");
  assert.equal(JSON.parse(await call("getMeta", ["cloud.backup"])).businessId, businessId);

  await cloud.getByRole("button", { name: "Switch off" }).click();
  await page.getByText("Cloud backup switched off").waitFor();
  await cloud.getByText("Off", { exact: true }).waitFor();
  assert.equal(await cloud.getByText(/Cloud backup is off|Last cloud backup/).count(), 0, "the badge alone says it is off");
  await shot(page, "switched-off");
  assert.deepEqual(page.problems, []);
  harness.host.auth.reset();
});
