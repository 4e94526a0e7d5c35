// Business details and the businesses of this device in Chromium, through the
// real engine, the desktop's books holder and the fake web service: the details
// are saved as the engine keeps them, the start moves only with its opening
// balances, a period is locked, another business is renamed and removed (its book
// folder gone), the open book moves to the cloud after one dropped upload without
// a second set of cloud books, and a move into books that already hold a company
// starts again in new books of the user's organisation.
import assert from "node:assert/strict";
import { existsSync } from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { harnessForFile, kenyanBook, pageOnSetUpBook, screenshots, waitUntil } from "./helpers.mjs";

// 12:00 in Nairobi on 20 May 2026.
const MAY_20 = "2026-05-20T09:00:00.000Z";
const EMAIL = "mama@example.com";
const OTHER = "dukalajuma202605";
const shot = screenshots("settings-business");
const harness = await harnessForFile({ webService: true, clock: MAY_20 });

const engineCalls = (method) => harness.host.calls.filter((call) => call.command === "db_request" && call.args?.method === method);

test("details save as the engine keeps them, the start moves only with its opening entry, and a period locks", async () => {
  const { page, call, businessId } = await pageOnSetUpBook(harness, "/settings/business");
  await page.setViewportSize({ width: 1280, height: 1000 });
  const details = page.getByRole("form", { name: "Shown on your invoices" });
  await details.getByRole("textbox", { name: "Business name" }).waitFor({ timeout: 20_000 });
  assert.equal(await details.getByRole("textbox", { name: "Business name" }).inputValue(), "Mama Mboga Stores");

  await details.getByRole("textbox", { name: "Business phone" }).fill(" 0712 345678 ");
  await details.getByRole("textbox", { name: "Till number" }).fill("12AB");
  await details.getByRole("textbox", { name: "Till number" }).blur();
  await details.getByText("A till number has at most 10 digits").waitFor();
  await details.getByRole("textbox", { name: "Till number" }).fill("5123456");
  await details.getByRole("textbox", { name: "KRA PIN" }).fill("p051 234567x");
  await details.getByRole("checkbox", { name: "I'm registered for VAT" }).check();
  await shot(page, "details");
  const before = engineCalls("updateCompany").length;
  await details.getByRole("button", { name: "Save" }).click();
  await page.getByText("Business details saved").waitFor({ timeout: 10_000 });
  assert.equal(engineCalls("updateCompany").length, before, "an unchanged name sends only the profile");
  assert.equal(await details.getByRole("textbox", { name: "KRA PIN" }).inputValue(), "P051234567X");
  const profile = await call("getBusinessProfile");
  assert.equal(profile.taxId, "P051234567X");
  assert.equal(profile.phone, "0712 345678");
  assert.equal(profile.tillNumber, "5123456");
  assert.equal(profile.vatRegistered, true);

  // A new book asks before it oversells, and the line under the stock switch
  // tells what its position does now.
  const stock = page.locator('[data-slot="stock-setting"]');
  const negative = stock.getByRole("switch", { name: "Allow negative stock" });
  assert.equal(await negative.getAttribute("aria-checked"), "false");
  await stock.getByText("Off: overselling asks first.").waitFor();
  assert.equal(await stock.getByText("On: overselling goes ahead without asking.").count(), 0);
  await shot(page, "stock-off");
  await negative.click();
  await stock.getByText("On: overselling goes ahead without asking.").waitFor({ timeout: 10_000 });
  assert.equal(await negative.getAttribute("aria-checked"), "true");
  assert.equal((await call("getBusinessProfile")).allowNegativeStock, true);

  // An opening entry at the end of the day before the start keeps the start where it is.
  const accounts = await call("listAccounts");
  // A wallet can't open below zero, so the credit side is an account that can.
  const [first, second] = accounts.filter((account) => !account.archived && account.role !== "mobileMoney");
  const posted = await harness.books.request(businessId, "postEntry", [{ date: "2025-12-31", memo: "Opening balances", source: "opening", lines: [{ accountId: first.id, amount: 5000 }, { accountId: second.id, amount: -5000 }] }]);
  assert.ok(posted.ok, posted.message);
  await page.getByRole("button", { name: "Change start date" }).click();
  const move = page.getByRole("dialog", { name: "Change start date" });
  await move.getByRole("button", { name: "New start date" }).click();
  // The kit's date popover sits under the dialog's overlay for the pointer; the click goes to it directly.
  await page.getByRole("button", { name: "Start of this month" }).dispatchEvent("click");
  await move.getByRole("button", { name: "Save" }).click();
  await move.getByText(/^Your opening balances are dated 31 Dec 2025\. Moving the start to 1 May 2026 needs balances for the end of 30 Apr 2026/).waitFor({ timeout: 10_000 });
  await shot(page, "start-refused");
  assert.equal((await call("company")).startDate, "2026-01-01");
  await move.getByRole("button", { name: "Cancel" }).click();

  // Reversed on a day after the start (as a lock on the opening day would have it),
  // the old balances no longer hold the start back.
  const reversed = await harness.books.request(businessId, "reverseEntry", [posted.result.id, "2026-01-05"]);
  assert.ok(reversed.ok, reversed.message);
  await page.getByRole("button", { name: "Change start date" }).click();
  await move.getByRole("button", { name: "New start date" }).click();
  await page.getByRole("button", { name: "Start of this month" }).dispatchEvent("click");
  await move.getByRole("button", { name: "Save" }).click();
  await move.waitFor({ state: "detached", timeout: 10_000 });
  await page.getByText(/^Your books start on 1 May 2026\./).waitFor({ timeout: 10_000 });
  assert.equal((await call("company")).startDate, "2026-05-01");
  await shot(page, "start-moved");

  await page.getByRole("button", { name: "Lock books" }).click();
  const lock = page.getByRole("dialog", { name: "Lock your books" });
  await lock.getByRole("button", { name: "Lock books" }).click();
  await lock.waitFor({ state: "detached", timeout: 10_000 });
  await page.getByText(/^Locked up to .*Nothing dated on or before it can change\.$/).waitFor({ timeout: 10_000 });
  assert.equal((await call("company")).lockDate, "2026-04-30");
  await shot(page, "locked");
  assert.deepEqual(page.problems, []);
});

test("two businesses: rename and remove the other, then move the open one to the cloud", async () => {
  const fake = harness.webService;
  const { page, businessId } = await pageOnSetUpBook(harness, "/");
  const missing = new Set();
  page.on("response", (response) => {
    if (response.status() === 404) missing.add(new URL(response.url()).pathname);
  });
  await page.setViewportSize({ width: 1280, height: 900 });
  const other = await harness.books.request(OTHER, "setupCompany", [kenyanBook("Duka la Juma")]);
  assert.ok(other.ok, other.message);
  await page.evaluate((id) => {
    const list = JSON.parse(localStorage.getItem("tavoro.businesses") ?? "[]");
    list.push({ id, mode: "device", name: "Duka la Juma", packId: "ke", createdAt: "2026-05-01T00:00:00.000Z", openedAt: "", lastBackupAt: null });
    localStorage.setItem("tavoro.businesses", JSON.stringify(list));
  }, OTHER);
  fake.addUser({ email: EMAIL, twoFactor: true });
  harness.host.auth.token = fake.signIn(EMAIL).token;

  await page.goto("/settings/businesses");
  const list = page.getByRole("list", { name: "Businesses" });
  await list.getByText("Duka la Juma").waitFor({ timeout: 20_000 });
  await list.getByText("Open now").waitFor();
  await shot(page, "businesses");

  await page.getByRole("button", { name: "More for Duka la Juma" }).click();
  await page.getByRole("menuitem", { name: "Rename" }).click();
  const rename = page.getByRole("dialog", { name: "Rename business" });
  await rename.getByRole("textbox", { name: "Business name" }).fill(" J ");
  await rename.getByRole("textbox", { name: "Business name" }).blur();
  await rename.getByText("Enter the business name").waitFor();
  await rename.getByRole("button", { name: "Save" }).click();
  await rename.getByText("Enter the business name").waitFor();
  assert.equal(await rename.isVisible(), true, "a one-letter name is refused");
  await rename.getByRole("textbox", { name: "Business name" }).fill("Duka la  Juma Ltd");
  await rename.getByRole("button", { name: "Save" }).click();
  await rename.waitFor({ state: "detached", timeout: 10_000 });
  await list.getByText("Duka la Juma Ltd").waitFor();

  await page.getByRole("button", { name: "More for Duka la Juma Ltd" }).click();
  await page.getByRole("menuitem", { name: "Remove from this device" }).click();
  const remove = page.getByRole("dialog", { name: "Remove Duka la Juma Ltd?" });
  const removeButton = remove.getByRole("button", { name: "Remove business" });
  await remove.getByText("No backup on record for this business.").waitFor();
  // A backup noted while the dialog is open (here by another window of the device) shows at once.
  const window2 = await page.context().newPage();
  await window2.goto("/icon.svg");
  await window2.evaluate((id) => {
    const list = JSON.parse(localStorage.getItem("tavoro.businesses"));
    list.find((record) => record.id === id).lastBackupAt = "2026-05-19T15:00:00.000Z";
    localStorage.setItem("tavoro.businesses", JSON.stringify(list));
  }, OTHER);
  await window2.close();
  await remove.getByText("Last backup: 19 May 2026").waitFor();
  assert.equal(await removeButton.isDisabled(), true, "nothing chosen yet");
  await remove.getByRole("radio", { name: "I have a backup of these books" }).check();
  await shot(page, "remove");
  assert.equal(await removeButton.isDisabled(), false);
  const bookFolder = path.join(harness.root, "books", OTHER);
  assert.equal(existsSync(path.join(bookFolder, "books.sqlite3")), true);
  await removeButton.click();
  await remove.waitFor({ state: "detached", timeout: 10_000 });
  await list.getByText("Duka la Juma Ltd").waitFor({ state: "detached" });
  assert.deepEqual(
    harness.host.calls.filter((each) => each.command === "books_delete").map((each) => each.args),
    [{ businessId: OTHER }],
  );
  assert.equal(existsSync(bookFolder), false, "the other business's book folder is gone");

  // The upload is dropped (with however many tries the browser makes on its own); the
  // user's retry finds the same key and ends with one cloud book.
  fake.script("POST /api/cloud/books/*/move", { drop: true });
  await page.getByRole("button", { name: "More for Mama Mboga Stores" }).click();
  await page.getByRole("menuitem", { name: "Move to the cloud" }).click();
  const moving = page.getByRole("dialog", { name: "Move these books to the cloud" });
  await moving.getByText("This device keeps a copy. New work happens in the cloud.").waitFor();
  await moving.getByRole("button", { name: "Move to the cloud" }).click();
  await moving.getByText("Setting up your business didn't finish").waitFor({ timeout: 20_000 });
  fake.unscript("POST /api/cloud/books/*/move");
  await shot(page, "move-failed");
  await moving.getByRole("button", { name: "Try again" }).click();
  await moving.getByText("Your books are in the cloud").waitFor({ timeout: 30_000 });
  await shot(page, "moved");
  const creates = fake.requests.filter((request) => request.method === "POST" && request.path === "/api/cloud/books");
  assert.equal(creates.length, 2);
  assert.equal(creates[0].headers["idempotency-key"], creates[1].headers["idempotency-key"]);
  const owned = [...fake.state.books.values()].filter((book) => book.name === "Mama Mboga Stores");
  assert.equal(owned.length, 1, "one cloud book");
  const stored = await page.evaluate(() => JSON.parse(localStorage.getItem("tavoro.businesses")));
  const cloud = stored.find((record) => record.mode === "cloud");
  assert.equal(cloud.bookId, owned[0].bookId);
  assert.equal(stored.find((record) => record.id === businessId).movedTo, owned[0].bookId);

  // In the cloud books the move flag opens nothing.
  await moving.getByRole("button", { name: "Open cloud books" }).click();
  await page.waitForURL((url) => url.pathname === "/", { timeout: 20_000 });
  await page.goto("/settings/businesses?move=true");
  await list.getByText("Open now").waitFor({ timeout: 30_000 });
  await page.waitForURL((url) => url.pathname === "/settings/businesses", { timeout: 10_000 });
  assert.equal(await page.getByRole("dialog").count(), 0);
  await list.getByText(/Kenya · Cloud books · Device copy/).waitFor();
  await shot(page, "cloud-open");
  // The harness answers no eTIMS command, which the cloud books' frame asks about.
  assert.deepEqual([...missing].filter((pathname) => !pathname.startsWith("/ipc/etims_")), []);
  // Only the dropped uploads and those unanswered commands may have complained.
  const dropped = /\/move' from origin|net::ERR_FAILED|status of 404/;
  assert.deepEqual(page.problems.filter((problem) => !dropped.test(problem)), []);
});

test("a move into full books whose clean-up fails starts again in new books of the user's organisation", async () => {
  const fake = harness.webService;
  const email = "juma@example.com";
  const { page, businessId } = await pageOnSetUpBook(harness, "/");
  await page.setViewportSize({ width: 1280, height: 900 });
  fake.addUser({ email, twoFactor: true });
  harness.host.auth.token = fake.signIn(email).token;
  // The user already opens cloud books of their organisation on this device.
  const branch = fake.addBook({ name: "Mama Mboga Westlands", owner: email });
  // An earlier move under the stored key went through, but its answer never came back.
  const key = "earlier-move-key";
  const body = { name: "Mama Mboga Stores", country: "ke", orgId: branch.orgId };
  const owner = { authorization: `Bearer ${fake.signIn(email).token}` };
  const earlier = (await fake.request("POST", "/api/cloud/books", { body, headers: { ...owner, "idempotency-key": key } })).json();
  const filled = await fake.request("POST", `/api/cloud/books/${earlier.bookId}/move`, {
    body: Buffer.from("SQLite format 3\0 the earlier upload"),
    headers: { ...owner, "content-type": "application/octet-stream" },
  });
  assert.equal(filled.status, 200);
  await page.evaluate(
    ({ branchBook, key, fingerprint }) => {
      const list = JSON.parse(localStorage.getItem("tavoro.businesses"));
      list.push({ id: "westlands2026aaa", mode: "cloud", bookId: branchBook.bookId, serverUrl: branchBook.serverUrl, name: branchBook.name, packId: "ke", createdAt: "2026-05-02T00:00:00.000Z", openedAt: "", lastBackupAt: null });
      localStorage.setItem("tavoro.businesses", JSON.stringify(list));
      localStorage.setItem("tavoro.cloud.provision", JSON.stringify({ key, fingerprint }));
    },
    { branchBook: { bookId: branch.bookId, serverUrl: branch.serverUrl, name: branch.name }, key, fingerprint: JSON.stringify([body.name, body.country, body.orgId]) },
  );

  // The clean-up of the refused upload fails too; the refusal still says what helps.
  fake.script("DELETE /api/cloud/books/*", { status: 503, times: 1 });
  await page.goto("/settings/businesses?move=true");
  const moving = page.getByRole("dialog", { name: "Move these books to the cloud" });
  await moving.getByRole("button", { name: "Move to the cloud" }).click({ timeout: 20_000 });
  await moving.getByText("Those cloud books already hold a company. Start again to move into new, empty books.").waitFor({ timeout: 20_000 });
  await shot(page, "move-conflict");
  await moving.getByRole("button", { name: "Start again" }).click();
  await moving.getByText("Your books are in the cloud").waitFor({ timeout: 30_000 });

  const creates = fake.requests.filter((request) => request.method === "POST" && request.path === "/api/cloud/books").slice(-2);
  assert.equal(creates[0].headers["idempotency-key"], key);
  assert.notEqual(creates[1].headers["idempotency-key"], key);
  assert.deepEqual(creates.map((request) => request.body), [body, body]);
  const stored = await page.evaluate(() => JSON.parse(localStorage.getItem("tavoro.businesses")));
  const movedTo = stored.find((record) => record.id === businessId).movedTo;
  assert.notEqual(movedTo, earlier.bookId);
  assert.equal(fake.state.books.get(movedTo).orgId, branch.orgId, "the new books join the user's organisation");

  // Coming back to the move address (a reload, or Back after signing in) offers no second move.
  const asked = fake.requests.length;
  await page.goto("/settings/businesses?move=true");
  const list = page.getByRole("list", { name: "Businesses" });
  await list.getByText("Kenya · Moved to the cloud").waitFor({ timeout: 20_000 });
  const answered = (pathname) => fake.requests.slice(asked).some((request) => request.path === pathname);
  await waitUntil(() => answered("/api/cloud/status") && answered("/api/cloud/books"));
  await page.settled();
  assert.equal(await page.getByRole("dialog").count(), 0);
  await shot(page, "moved-reload");
  const dropped = /status of (409|503)/;
  assert.deepEqual(page.problems.filter((problem) => !dropped.test(problem)), []);
});
