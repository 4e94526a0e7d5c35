// The account protocol the sign-in screens are tested against: e-mail codes,
// two-step sign-in and its management, step-up, and the desktop hand-off.
import assert from "node:assert/strict";
import { createHash, randomBytes } from "node:crypto";
import { test } from "node:test";
import { totpFor } from "./totp.mjs";
import { sharedFake } from "./shared-fake.mjs";

const fake = await sharedFake();

const cookieOf = (reply) => (reply.headers["set-cookie"] ?? []).map((cookie) => cookie.split(";")[0]).join("; ");
const post = (path, body, headers = {}) => fake.request("POST", path, { body, headers });
const bearer = (token) => ({ authorization: `Bearer ${token}` });

async function emailCode(email) {
  assert.equal((await post("/api/auth/email-otp/send-verification-otp", { email, type: "sign-in" })).status, 200);
  return fake.lastMail(email, "sign-in-code").code;
}

test("e-mail codes: a new user must agree to the terms; wrong, stale and overused codes are refused", async () => {
  const email = "Njeri@Example.com";
  let code = await emailCode(email);
  let reply = await post("/api/auth/sign-in/email-otp", { email, otp: code });
  assert.equal(reply.json().code, "terms_required");
  reply = await post("/api/auth/sign-in/email-otp", { email, otp: code, terms: "2026-11-17" });
  assert.equal(reply.status, 200);
  assert.equal(reply.json().user.email, "njeri@example.com");
  const session = await fake.request("GET", "/api/auth/get-session", { headers: { cookie: cookieOf(reply) } });
  assert.equal(session.json().user.email, "njeri@example.com");

  // A used code is gone.
  reply = await post("/api/auth/sign-in/email-otp", { email, otp: code });
  assert.equal(reply.json().code, "INVALID_OTP");

  code = await emailCode(email);
  fake.advanceClock(11 * 60 * 1000);
  assert.equal((await post("/api/auth/sign-in/email-otp", { email, otp: code })).json().code, "OTP_EXPIRED");

  code = await emailCode(email);
  const wrong = code === "000000" ? "000001" : "000000";
  const codes = [];
  for (let i = 0; i < 4; i += 1) codes.push((await post("/api/auth/sign-in/email-otp", { email, otp: i < 3 ? wrong : code })).json().code);
  assert.deepEqual(codes, ["INVALID_OTP", "INVALID_OTP", "INVALID_OTP", "TOO_MANY_ATTEMPTS"]);

  assert.equal((await post("/api/auth/email-otp/send-verification-otp", { email: "no at sign", type: "sign-in" })).json().code, "INVALID_EMAIL");
});

test("two-step sign-in: the code finishes it, a recovery code works once, the pending sign-in times out", async () => {
  const user = fake.addUser({ email: "amina@example.com", twoFactor: true });
  const startSignIn = async () => {
    const reply = await post("/api/auth/sign-in/email-otp", { email: user.email, otp: await emailCode(user.email) });
    assert.deepEqual(reply.json(), { twoFactorRedirect: true });
    return cookieOf(reply);
  };
  let pending = await startSignIn();
  let reply = await post("/api/auth/two-factor/verify-totp", { code: "000000" === fake.totpCode(user.email) ? "111111" : "000000" }, { cookie: pending });
  assert.equal(reply.json().code, "INVALID_CODE");
  reply = await post("/api/auth/two-factor/verify-totp", { code: fake.totpCode(user.email) }, { cookie: pending });
  assert.equal(reply.status, 200);
  assert.ok(reply.json().token.startsWith("session."));

  const recovery = user.backupCodes[0];
  for (const expected of [200, 401]) {
    pending = await startSignIn();
    reply = await post("/api/auth/two-factor/verify-backup-code", { code: ` ${recovery.toUpperCase()} ` }, { cookie: pending });
    assert.equal(reply.status, expected);
  }
  assert.equal(reply.json().code, "INVALID_BACKUP_CODE");

  pending = await startSignIn();
  fake.advanceClock(11 * 60 * 1000);
  reply = await post("/api/auth/two-factor/verify-totp", { code: fake.totpCode(user.email) }, { cookie: pending });
  assert.equal(reply.json().code, "INVALID_TWO_FACTOR_COOKIE");
});

test("switching two-step on and off: enable needs a fresh session; the app's code proves it", async () => {
  fake.addUser({ email: "baraka@example.com" });
  const { token } = fake.signIn("baraka@example.com");
  fake.advanceClock(11 * 60 * 1000);
  let reply = await post("/api/auth/two-factor/enable", {}, bearer(token));
  assert.deepEqual([reply.status, reply.json().code], [403, "STEP_UP_REQUIRED"]);

  const fresh = fake.signIn("baraka@example.com").token;
  reply = await post("/api/auth/two-factor/enable", {}, bearer(fresh));
  const { totpURI, backupCodes } = reply.json();
  assert.equal(backupCodes.length, 10);
  const secret = new URL(totpURI).searchParams.get("secret");
  const now = Date.now() + fake.state.clockOffsetMs;
  const spaced = totpFor(secret, now).replace(/^(\d{3})/, "$1 ");
  reply = await post("/api/auth/two-factor/verify-totp", { code: spaced }, bearer(fresh));
  assert.equal(reply.status, 200);
  let session = await fake.request("GET", "/api/auth/get-session", { headers: bearer(fresh) });
  assert.equal(session.json().user.twoFactorEnabled, true);

  reply = await post("/api/auth/two-factor/generate-backup-codes", { code: backupCodes[0] }, bearer(fresh));
  const renewed = reply.json().backupCodes;
  assert.equal(renewed.length, 10);
  reply = await post("/api/auth/two-factor/disable", { code: backupCodes[1] }, bearer(fresh));
  assert.equal(reply.json().code, "INVALID_BACKUP_CODE", "old recovery codes stop working");
  reply = await post("/api/auth/two-factor/disable", { code: renewed[0] }, bearer(fresh));
  assert.equal(reply.status, 200);
  session = await fake.request("GET", "/api/auth/get-session", { headers: bearer(fresh) });
  assert.equal(session.json().user.twoFactorEnabled, false);
});

test("five wrong codes lock two-step proof for 15 minutes", async () => {
  const user = fake.addUser({ email: "lock@example.com", twoFactor: true });
  const { token } = fake.signIn(user.email);
  const codes = [];
  for (let i = 0; i < 6; i += 1) {
    codes.push((await post("/api/auth/two-factor/verify-totp", { code: "99999" }, bearer(token))).json().code);
  }
  assert.deepEqual(codes, ["INVALID_CODE", "INVALID_CODE", "INVALID_CODE", "INVALID_CODE", "ACCOUNT_TEMPORARILY_LOCKED", "TWO_STEP_LOCKED"]);
  fake.advanceClock(15 * 60 * 1000 + 1);
  assert.equal((await post("/api/auth/two-factor/verify-totp", { code: fake.totpCode(user.email) }, bearer(token))).status, 200);
});

test("desktop hand-off: the code goes to the loopback port and trades for a session with the right verifier only", async () => {
  fake.addUser({ email: "desk@example.com" });
  const { token } = fake.signIn("desk@example.com");
  const verifier = randomBytes(32).toString("base64url");
  const challenge = createHash("sha256").update(verifier).digest("base64url");

  for (const body of [{ challenge: challenge.slice(1), redirect: "loopback:4711" }, { challenge, redirect: "loopback:80" }]) {
    assert.equal((await post("/api/native-auth/code", body, bearer(token))).status, 400);
  }
  assert.equal((await post("/api/native-auth/code", { challenge, redirect: "loopback:4711" })).status, 401);

  const { url } = (await post("/api/native-auth/code", { challenge, redirect: "loopback:4711" }, bearer(token))).json();
  const callback = new URL(url);
  assert.equal(`${callback.origin}${callback.pathname}`, "http://127.0.0.1:4711/cb");
  const code = callback.searchParams.get("code");
  assert.match(code, /^[A-Za-z0-9_-]{43}$/);

  let reply = await post("/api/native-auth/token", { code, verifier: verifier.replace(/.$/, "x") });
  assert.deepEqual(reply.json(), { error: "invalid_grant" });
  const { url: second } = (await post("/api/native-auth/code", { challenge, redirect: "applink" }, bearer(token))).json();
  assert.ok(second.startsWith(`${fake.origin}/native/cb?code=`));
  const secondCode = new URL(second).searchParams.get("code");
  reply = await post("/api/native-auth/token", { code: secondCode, verifier });
  assert.equal(reply.status, 200);
  const desktopToken = reply.json().token;
  const session = await fake.request("GET", "/api/auth/get-session", { headers: bearer(desktopToken) });
  assert.equal(session.json().user.email, "desk@example.com");
  assert.equal((await post("/api/native-auth/token", { code: secondCode, verifier })).status, 400, "a code is good once");

  assert.equal((await post("/api/auth/sign-out", {}, bearer(desktopToken))).status, 200);
  assert.equal((await fake.request("GET", "/api/auth/get-session", { headers: bearer(desktopToken) })).json(), null);
});

test("social and company sign-in go through the stand-in provider and come back with the outcome", async () => {
  fake.state.settings.providerIdentity.google = { error: "account_not_linked" };
  let reply = await post("/api/auth/sign-in/social", { provider: "google", callbackURL: "/", errorCallbackURL: "/signin" });
  let page = await fake.request("GET", new URL(reply.json().url).pathname + new URL(reply.json().url).search);
  assert.equal(page.status, 302);
  assert.equal(page.headers.location, "/signin?signin=failed&provider=google&error=account_not_linked");

  reply = await post("/api/auth/sign-in/social", { provider: "microsoft", callbackURL: `${fake.origin}/setup?where=cloud`, terms: "2026-11-17" });
  const start = new URL(reply.json().url);
  assert.equal(start.origin, fake.origin);
  page = await fake.request("GET", start.pathname + start.search);
  assert.equal(page.headers.location, "/setup?where=cloud");
  assert.match(page.headers["set-cookie"][0], /^tavoro\.session=session\./);

  assert.equal((await post("/api/auth/sso/start", { email: "ops@acme.co.ke", callbackURL: "/" })).json().code, "SSO_NOT_FOUND");
  fake.state.settings.ssoDomains["acme.co.ke"] = { name: "Acme Ops" };
  reply = await post("/api/auth/sso/start", { email: "ops@acme.co.ke", callbackURL: "/" });
  const sso = new URL(reply.json().url);
  page = await fake.request("GET", sso.pathname + sso.search);
  assert.equal(page.headers.location, "/");
  assert.equal(fake.state.users.size, 2);
  assert.deepEqual((await fake.request("GET", "/api/auth/providers")).json(), ["google", "microsoft", "facebook"]);
});
