// The cloud books' road as one run in Chromium, with the page's and the
// engines' clocks fixed: a signed-in owner sets up cloud books on the fake
// books server and lands on the home of those books, read through the server.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { OFFLINE_LOG, startHarness } from "../../../tools/web-harness/index.mjs";
import { next, screenshots } from "./helpers.mjs";

// 16:00 in Nairobi on 20 May 2026.
const MAY_20 = "2026-05-20T13:00:00.000Z";
const EMAIL = "amani@example.com";
const shot = screenshots("road2");
let harness;

before(async () => {
  harness = await startHarness({ webService: true, clock: MAY_20 });
});

after(async () => {
  harness?.host.auth.reset();
  await harness?.close();
});

test("cloud books set up on the books server land on their home", async () => {
  const fake = harness.webService;
  fake.addUser({ email: EMAIL, twoFactor: true });
  harness.host.auth.token = fake.signIn(EMAIL).token;
  const page = await harness.openPage("/setup");
  const missing = new Set();
  page.on("response", (response) => {
    if (response.status() === 404) missing.add(new URL(response.url()).pathname);
  });
  await page.setViewportSize({ width: 1360, height: 900 });
  await page.getByRole("heading", { level: 1, name: "Set up your business" }).waitFor({ timeout: 20_000 });
  await page.getByLabel("Business name").fill("Amani Traders");
  await page.getByLabel("What does it do?").selectOption("shop");
  await page.getByRole("radio", { name: "2–19" }).check();
  await shot(page, "1-business");
  await next(page, "Where should it live?");
  await page.getByRole("radio", { name: /^Tavoro Cloud/ }).check();
  await page.getByText(`Signed in as ${EMAIL}`).waitFor();
  await shot(page, "2-where");
  await next(page, "What does your business use?");
  await next(page, "Your money");
  await page.getByRole("textbox", { name: "M-PESA" }).fill("5,000");
  await shot(page, "3-money");
  await next(page, "Invoice and tax details");
  await page.getByRole("checkbox", { name: /I agree to the/ }).check();
  await page.getByRole("button", { name: "Create business" }).click();
  await page.waitForURL((url) => url.pathname === "/", { timeout: 40_000 });

  const moneyTile = page.locator('[data-tile="moneyNow"]');
  await moneyTile.getByRole("link", { name: /^M-PESA · KSh 5,000/ }).waitFor({ timeout: 40_000 });
  await page.getByText("Amani Traders · 20 May 2026").waitFor();
  assert.match(await page.locator("[data-lens]").innerText(), /Good afternoon/, "16:00 in Nairobi is afternoon");
  await shot(page, "4-home");

  // The books are the server's: one made, set up there, and the home read from it.
  const [book] = [...fake.state.books.values()].filter((each) => each.name === "Amani Traders");
  assert.ok(book, "the books server holds the new books");
  const rpc = fake.requests.filter((request) => request.path === `/v1/books/${book.bookId}/rpc`);
  const methods = rpc.map((request) => request.body?.method);
  assert.equal(methods.filter((method) => method === "setupCompany").length, 1);
  const setupAt = methods.indexOf("setupCompany");
  assert.ok(methods.slice(setupAt + 1).includes("balances"), "the home reads its balances from the server");
  assert.equal(
    harness.host.calls.filter((call) => call.command === "db_request" && call.args?.method === "balances").length,
    0,
    "no device book answers the home",
  );
  const ticket = fake.ticket(book.bookId, EMAIL);
  const entries = await fake.request("POST", `/v1/books/${book.bookId}/rpc`, {
    headers: { authorization: `Bearer ${ticket}` },
    body: { method: "listEntries", args: [{}] },
  });
  const [opening] = entries.json().result;
  assert.equal(opening.memo, "Opening balances");
  assert.equal(opening.date, "2026-04-30", "the books start on the first of the fixed month");
  assert.match(opening.createdAt, /^2026-05-20T13:0/, "the books server's engine runs on the fixed clock");
  assert.equal(opening.createdByName, "amani", "written as the signed-in member");
  // The desktop program serves no eTIMS commands yet: the ticket goes without the
  // station's proof, and the browser logs the unanswered command.
  assert.ok([...missing].every((pathname) => pathname === "/ipc/etims_station_proof"), [...missing].join(", "));
  assert.deepEqual(
    page.problems.filter((problem) => !problem.includes(OFFLINE_LOG) && !problem.includes("status of 404")),
    [],
  );
});
