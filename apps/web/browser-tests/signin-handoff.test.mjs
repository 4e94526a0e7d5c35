// The desktop program's sign-in as the system browser runs it, against the fake
// web service: sign in on the hand-off page with an e-mail code, then "Continue
// as" sends the browser only to the loopback callback its link named.
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import path from "node:path";
import { after, before, beforeEach, test } from "node:test";
import { startHarness } from "../../../tools/web-harness/index.mjs";
import { totpFor } from "../../../tests/fakes/web-service/totp.mjs";
import { fullPageShot, SHOTS } from "./helpers.mjs";

const CHALLENGE = "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM";
const EMAIL = "wanjiku@example.com";
let harness;
let fake;

before(async () => {
  mkdirSync(SHOTS, { recursive: true });
  harness = await startHarness({ webService: true });
  fake = harness.webService;
});

after(async () => {
  await harness?.close();
});

beforeEach(async () => {
  await fake.reset();
});

const handoff = () => `${fake.origin}/signin/native?challenge=${CHALLENGE}&redirect=loopback:53682`;

test("an e-mail code signs in on the hand-off page and Continue as goes to the loopback callback", async () => {
  fake.addUser({ email: EMAIL });
  const page = await harness.openPage(handoff());
  await page.getByRole("heading", { name: /Sign in to the Tavoro app on this/ }).waitFor({ timeout: 20_000 });
  // With providers listed the e-mail form opens on a button; without, at once.
  const email = page.getByRole("button", { name: "Continue with email" });
  await email.or(page.getByLabel("Email")).first().waitFor();
  if (await email.count()) await email.click();
  await page.getByLabel("Email").fill(EMAIL.toUpperCase());
  await page.getByRole("checkbox", { name: /I have read and agree to the/ }).check();
  await page.getByRole("button", { name: "Send code" }).click();
  await page.getByText(`Enter the 6-digit code sent to ${EMAIL}.`).waitFor();
  await fullPageShot(page, path.join(SHOTS, "signin-handoff-code.png"));
  await page.getByLabel("Digit 1").fill(fake.lastMail(EMAIL, "sign-in-code").code);

  const continueAs = page.getByRole("button", { name: `Continue as ${EMAIL}` });
  await continueAs.waitFor({ timeout: 20_000 });
  await fullPageShot(page, path.join(SHOTS, "signin-handoff-continue.png"));
  const callback = page.waitForRequest((request) => request.url().startsWith("http://127.0.0.1:53682/cb"));
  await continueAs.click();
  const url = new URL((await callback).url());
  assert.equal(url.pathname, "/cb");
  const asked = fake.requests.find((request) => request.path === "/api/native-auth/code");
  assert.deepEqual(asked.body, { challenge: CHALLENGE, redirect: "loopback:53682" });
  await page.context().close();
});

test("an address for anywhere but the named callback is refused in place", async () => {
  fake.addUser({ email: EMAIL });
  const { cookie } = fake.signIn(EMAIL);
  fake.script("POST /api/native-auth/code", { status: 200, body: { url: "http://127.0.0.1:53683/cb?code=x" } });
  const page = await harness.openPage(handoff(), { cookies: [cookie] });
  let strayed = false;
  page.on("request", (request) => {
    if (request.url().includes("127.0.0.1")) strayed = true;
  });
  await page.getByRole("button", { name: `Continue as ${EMAIL}` }).click({ timeout: 20_000 });
  await page.getByText("Go back to the Tavoro app and try again.").waitFor();
  assert.equal(strayed, false);
  assert.equal(new URL(page.url()).origin, fake.origin);
  await page.context().close();
});

test("an invitation link is accepted once after sign-in and its token leaves the address", async () => {
  fake.addUser({ email: "owner@example.com", twoFactor: true });
  fake.addUser({ email: EMAIL });
  const book = fake.addBook({ owner: "owner@example.com", name: "Duka Moja" });
  const token = fake.invite(book.bookId, { email: EMAIL, role: "accountant" });
  const { cookie } = fake.signIn(EMAIL);
  const page = await harness.openPage(`${fake.origin}/cloud/invite#${token}`, { cookies: [cookie] });
  await page.getByText(/You joined as/).waitFor({ timeout: 20_000 });
  assert.equal(new URL(page.url()).hash, "");
  assert.equal(await page.evaluate(() => sessionStorage.getItem("tavoro.cloud.invite")), null);
  const accepted = fake.requests.filter((request) => request.path === "/api/cloud/invites/accept");
  assert.equal(accepted.length, 1);
  await fullPageShot(page, path.join(SHOTS, "invite-joined.png"));
  await page.context().close();
});

test("two-step sign-in is switched on from the account page with its QR code or its key", async () => {
  fake.addUser({ email: EMAIL });
  const { cookie } = fake.signIn(EMAIL);
  const page = await harness.openPage(`${fake.origin}/account`, { cookies: [cookie] });
  await page.getByRole("button", { name: "Switch on" }).click({ timeout: 20_000 });
  await page.getByRole("button", { name: "Continue" }).click();
  const qr = page.getByRole("img", { name: "QR code for your authenticator app" });
  await qr.waitFor();
  assert.ok((await qr.boundingBox()).width >= 150, "the code is large enough to scan");
  await page.getByRole("button", { name: "Can't scan? Enter this key instead" }).click();
  const key = (await page.locator("code").first().innerText()).replace(/\s+/g, "");
  assert.match(key, /^[A-Z2-7]{16,}$/);
  await fullPageShot(page, path.join(SHOTS, "signin-two-step-scan.png"));
  await page.getByLabel("Code from your app").fill(totpFor(key, Date.now()));
  await page.getByRole("button", { name: "Verify" }).click();
  await page.getByText(/recovery code/i).first().waitFor();
  await page.context().close();
});
