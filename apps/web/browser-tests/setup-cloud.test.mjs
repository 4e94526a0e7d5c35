// Set-up of cloud books in the desktop window against the fake web service: a
// signed-in owner with two-step sign-in chooses Tavoro Cloud, empty books are
// made under one idempotency key, and the same creation steps run on them.
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";
import { startHarness } from "../../../tools/web-harness/index.mjs";
import { fullPageShot, next, SHOTS } from "./helpers.mjs";

const EMAIL = "owner@example.com";
let harness;
let fake;

before(async () => {
  mkdirSync(SHOTS, { recursive: true });
  harness = await startHarness({ webService: true });
  fake = harness.webService;
});

after(async () => {
  harness?.host.auth.reset();
  await harness?.close();
});

test("a team's cloud books are made once and set up with the same steps", async () => {
  fake.addUser({ email: EMAIL, twoFactor: true });
  harness.host.auth.token = fake.signIn(EMAIL).token;
  const page = await harness.openPage("/setup");
  await page.getByRole("heading", { level: 1, name: "Set up your business" }).waitFor({ timeout: 20_000 });
  await page.getByLabel("Business name").fill("Duka la Timu");
  await page.getByLabel("What does it do?").selectOption("services");
  await page.getByRole("radio", { name: "2–19" }).check();
  await next(page, "Where should it live?");
  assert.ok(await page.getByRole("radio", { name: /Tavoro Cloud/ }).isChecked(), "cloud is the recommendation for a team");
  await page.getByText(`Signed in as ${EMAIL}`).waitFor();
  const stepList = page.getByRole("list", { name: "Steps" });
  assert.deepEqual((await stepList.getByRole("listitem").allInnerTexts()).map((t) => t.trim()), ["Your business", "Where it lives", "Features", "Your money", "Details"]);
  assert.equal((await stepList.locator('[aria-current="step"]').innerText()).trim(), "Where it lives");
  await page.getByText("Step 2 of 5").waitFor();
  await fullPageShot(page, path.join(SHOTS, "setup-cloud-where.png"));
  await next(page, "What does your business use?");
  await next(page, "Your money");
  await next(page, "Invoice and tax details");
  await page.getByRole("checkbox", { name: /I agree to the/ }).check();
  await page.getByRole("button", { name: "Create business" }).click();
  try {
    await page.getByText("Your business is ready").waitFor({ timeout: 40_000 });
  } catch (error) {
    await fullPageShot(page, path.join(SHOTS, "setup-cloud-failed.png"));
    throw error;
  }
  await fullPageShot(page, path.join(SHOTS, "setup-cloud-home.png"));

  const made = fake.requests.filter((request) => request.method === "POST" && request.path === "/api/cloud/books");
  assert.equal(made.length, 1);
  assert.ok(made[0].headers["idempotency-key"]);
  assert.deepEqual(made[0].body, { name: "Duka la Timu", country: "ke" });
  const books = [...fake.state.books.values()].filter((book) => book.name === "Duka la Timu");
  assert.equal(books.length, 1);
  const rpc = fake.requests.filter((request) => request.path === `/v1/books/${books[0].bookId}/rpc`).map((r) => r.body?.method);
  assert.equal(rpc.filter((method) => method === "setupCompany").length, 1);
  assert.ok(rpc.includes("setModuleEnabled"));
  await page.context().close();
});
