// The account's sessions, deleting it, and single sign-on of an organisation.
import assert from "node:assert/strict";
import { test } from "node:test";
import { markSsoTested, ssoOf } from "./security.mjs";
import { sharedFake } from "./shared-fake.mjs";

const fake = await sharedFake();

function as(token) {
  return async (method, path, body) => {
    const answer = await fake.request(method, path, { body, headers: { authorization: `Bearer ${token}` } });
    return { status: answer.status, body: answer.body.length ? JSON.parse(answer.body.toString("utf8")) : null };
  };
}

test("sessions are listed, signed out one by one or all but this one", async () => {
  fake.addUser({ email: "a@example.com" });
  const here = fake.signIn("a@example.com");
  const [phone, laptop] = [fake.signIn("a@example.com"), fake.signIn("a@example.com")];
  const a = as(here.token);
  assert.equal((await a("GET", "/api/auth/list-sessions")).body.length, 3);
  assert.equal((await a("POST", "/api/account/sessions/revoke", { id: phone.session.id })).status, 200);
  assert.equal((await as(phone.token)("GET", "/api/auth/list-sessions")).status, 401);
  await a("POST", "/api/auth/revoke-other-sessions", {});
  const left = (await a("GET", "/api/auth/list-sessions")).body;
  assert.deepEqual(left.map((s) => s.id), [here.session.id]);
  assert.equal((await as(laptop.token)("GET", "/api/auth/list-sessions")).status, 401);
});

test("deleting the account: refused to the sole Owner of a team, fresh sign-in needed", async () => {
  fake.addUser({ email: "a@example.com", twoFactor: true });
  fake.addUser({ email: "b@example.com" });
  fake.addBook({ owner: "a@example.com", members: [{ email: "b@example.com" }] });
  assert.equal((await as(fake.signIn("a@example.com").token)("POST", "/api/auth/delete-user", {})).body.code, "OWNER_ACCOUNT");
  const b = fake.signIn("b@example.com");
  fake.advanceClock(3600 * 1000);
  assert.equal((await as(b.token)("POST", "/api/auth/delete-user", {})).body.code, "STEP_UP_REQUIRED");
  assert.equal((await as(fake.signIn("b@example.com").token)("POST", "/api/auth/delete-user", {})).status, 200);
  assert.equal([...fake.state.books.values()][0].members.length, 1);
});

test("single sign-on: domains checked by DNS, enforcing waits for a test newer than the set-up", async () => {
  fake.addUser({ email: "a@acme.co.ke", twoFactor: true });
  const book = fake.addBook({ owner: "a@acme.co.ke" });
  const a = as(fake.signIn("a@acme.co.ke").token);
  const org = `/api/sso/orgs/${book.orgId}`;
  assert.equal((await a("POST", `${org}/domains`, { domain: "gmail.com" })).body.code, "SHARED_DOMAIN");
  assert.equal((await a("POST", `${org}/domains`, { domain: "acme.co.ke" })).status, 200);
  assert.equal((await a("POST", `${org}/domains/verify`, { domain: "acme.co.ke" })).body.code, "RECORD_NOT_FOUND");
  ssoOf(fake.state).dns.down = true;
  assert.equal((await a("POST", `${org}/domains/verify`, { domain: "acme.co.ke" })).body.code, "DNS_UNAVAILABLE");
  Object.assign(ssoOf(fake.state).dns, { down: false, published: new Set(["acme.co.ke"]) });
  await a("POST", `${org}/domains/verify`, { domain: "acme.co.ke" });

  const oidc = { protocol: "oidc", kind: "entra", oidc: { issuer: "https://login.example/acme", clientId: "c1" } };
  assert.equal((await a("POST", `${org}/provider`, oidc)).body.code, "SECRET_REQUIRED");
  const google = { protocol: "oidc", kind: "google", oidc: { ...oidc.oidc, clientSecret: "s" } };
  assert.equal((await a("POST", `${org}/provider`, google)).status, 400, "Google Workspace is SAML only");
  await a("POST", `${org}/provider`, { ...oidc, oidc: { ...oidc.oidc, clientSecret: "s" } });
  assert.equal((await a("POST", `${org}/settings`, { enforce: true })).body.code, "TEST_REQUIRED");
  markSsoTested(fake.state, book.orgId, "a@acme.co.ke");
  fake.advanceClock(1000);
  await a("POST", `${org}/provider`, oidc);
  assert.equal((await a("POST", `${org}/settings`, { enforce: true })).body.code, "TEST_REQUIRED", "the test predates the change");
  markSsoTested(fake.state, book.orgId, "a@acme.co.ke");
  assert.deepEqual((await a("POST", `${org}/settings`, { enforce: true })).body, { ok: true, signedOut: 0 });
  const view = (await a("GET", org)).body;
  assert.deepEqual([view.domains[0].status, view.provider.hasClientSecret, view.settings.enforce], ["verified", true, true]);
  assert.equal((await a("POST", `${org}/settings`, { defaultRole: "Admin" })).body.code, "ROLE_NOT_ALLOWED");
});

test("single sign-on: an Owner's test goes through the organisation's provider and comes back recorded, still signed in", async () => {
  fake.addUser({ email: "a@acme.co.ke", twoFactor: true });
  fake.addUser({ email: "clerk@acme.co.ke" });
  const book = fake.addBook({ owner: "a@acme.co.ke", members: [{ email: "clerk@acme.co.ke", role: "viewer" }] });
  const owner = fake.signIn("a@acme.co.ke").token;
  const a = as(owner);
  const org = `/api/sso/orgs/${book.orgId}`;
  const start = (token, email = "ops@acme.co.ke") =>
    fake.request("POST", "/api/auth/sso/start", {
      body: { email, callbackURL: "/settings/sign-in" },
      headers: token ? { authorization: `Bearer ${token}` } : {},
    });
  const follow = async (reply) => {
    const url = new URL(reply.json().url);
    assert.equal(url.protocol, "https:");
    return fake.request("GET", url.pathname + url.search);
  };

  await a("POST", `${org}/domains`, { domain: "acme.co.ke" });
  const notYet = [];
  notYet.push((await start(owner)).json().code);
  ssoOf(fake.state).dns.published.add("acme.co.ke");
  await a("POST", `${org}/domains/verify`, { domain: "acme.co.ke" });
  notYet.push((await start(owner)).json().code);
  assert.deepEqual(notYet, ["SSO_NOT_FOUND", "SSO_NOT_FOUND"], "a pending domain, then a verified one without a provider");
  await a("POST", `${org}/provider`, { protocol: "oidc", kind: "okta", oidc: { issuer: "https://acme.okta.example", clientId: "c", clientSecret: "s" } });

  const sessions = fake.state.sessions.size;
  const back = await follow(await start(owner));
  assert.deepEqual([back.status, back.headers.location, back.headers["set-cookie"]], [302, "/settings/sign-in", undefined]);
  assert.equal(fake.state.sessions.size, sessions, "the Owner's own session stays");
  const tested = (await a("GET", org)).body.settings;
  assert.equal(tested.testedBy, "ops@acme.co.ke");
  assert.ok(Date.parse(tested.testedAt) >= Date.parse(tested.configuredAt));

  // Anyone else on the domain signs in; that is no test of the set-up.
  fake.advanceClock(1000);
  for (const token of [null, fake.signIn("clerk@acme.co.ke").token]) {
    const signedIn = await follow(await start(token, "clerk@acme.co.ke"));
    assert.match(signedIn.headers["set-cookie"][0], /^tavoro\.session=session\./);
  }
  assert.equal((await a("GET", org)).body.settings.testedBy, "ops@acme.co.ke");
});
