// The developer routes: keys are checked as the interface makes them and kept
// once per request id, rotation keeps the old secret only for its overlap,
// webhooks live on the books server behind a ticket, and practice books stop
// at two per organisation and are made once per request key.
import assert from "node:assert/strict";
import { test } from "node:test";
import { KEY_ALPHABET, crcBase62, developerState, validSecret } from "./developers.mjs";
import { sharedFake } from "./shared-fake.mjs";

const OWNER = "owner@example.com";
const fake = await sharedFake();

const secret = (fill = "a", prefix = "tvr_live_") => {
  const body = prefix + fill.repeat(32).slice(0, 32);
  return body + crcBase62(body);
};

function setUp() {
  fake.addUser({ email: OWNER, twoFactor: true });
  const book = fake.addBook({ owner: OWNER });
  const { token } = fake.signIn(OWNER);
  const call = (method, path, body, headers = {}) => fake.request(method, path, { body, headers: { authorization: `Bearer ${token}`, ...headers } });
  const hooks = (method, rest = "", body) =>
    fake.request(method, `/v1/books/${book.bookId}/webhooks${rest}`, {
      body,
      headers: { authorization: `Bearer ${fake.ticket(book.bookId, OWNER)}` },
    });
  return { book, call, hooks, keys: `/api/cloud/books/${book.bookId}/keys` };
}

const newKey = (overrides = {}) => ({
  requestId: "r-1",
  name: "Till 2",
  secret: secret(),
  scopes: ["sales.view"],
  ops: ["invoices.list@1"],
  expiresAt: null,
  ipAllow: [],
  ...overrides,
});

test("a key is made once per request id, from a secret whose check holds, and never shows its secret", async () => {
  const { call, keys } = setUp();
  assert.equal(validSecret(secret()), true);
  const broken = secret().slice(0, -1) + (secret().endsWith("0") ? "1" : "0");
  const refused = await call("POST", keys, newKey({ secret: broken }));
  assert.deepEqual([refused.status, refused.json().code], [400, "INVALID_SECRET"]);
  for (const name of ["a".repeat(41), "Till-2"]) {
    assert.equal((await call("POST", keys, newKey({ name }))).status, 400, name);
  }

  const first = await call("POST", keys, newKey());
  const again = await call("POST", keys, newKey());
  assert.equal(first.status, 200);
  assert.deepEqual(again.json(), first.json());
  assert.equal(fake.requests.at(-1).replayed, true);
  const [listed] = (await call("GET", keys)).json().keys;
  assert.equal(listed.last4, secret().slice(-4));
  assert.equal(JSON.stringify(listed).includes(secret()), false, "the secret is not answered");
  assert.equal(JSON.stringify([...developerState(fake.state).keys.values()]).includes(secret()), false, "nor kept");
});

test("25 keys at most; rotation keeps the old secret only for the overlap asked", async () => {
  const { call, keys } = setUp();
  for (let n = 0; n < 25; n += 1) {
    assert.equal((await call("POST", keys, newKey({ requestId: `r-${n}`, secret: secret(KEY_ALPHABET[n]) }))).status, 200);
  }
  const over = await call("POST", keys, newKey({ requestId: "r-26", secret: secret("Z") }));
  assert.deepEqual([over.status, over.json().code], [409, "KEY_LIMIT"]);
  const [first] = (await call("GET", keys)).json().keys;
  await call("POST", `${keys}/${first.keyId}/revoke`, {});
  assert.equal((await call("POST", keys, newKey({ requestId: "r-27", secret: secret("Z") }))).status, 200, "a revoked key frees its place");
  assert.equal((await call("GET", keys)).json().keys.length, 26, "and stays listed");

  const keyId = (await call("GET", keys)).json().keys[1].keyId;
  const rotated = await call("POST", `${keys}/${keyId}/rotate`, { secret: secret("y"), overlapDays: 7 });
  assert.ok(rotated.json().previousExpiresAt);
  const stopped = await call("POST", `${keys}/${keyId}/rotate`, { secret: secret("x"), overlapDays: 0 });
  assert.equal(stopped.json().previousExpiresAt, null);
  assert.equal(stopped.json().last4, secret("x").slice(-4));
});

test("changes need a fresh sign-in", async () => {
  const { call, keys } = setUp();
  fake.advanceClock(3600_000);
  const stale = await call("POST", keys, newKey());
  assert.deepEqual([stale.status, stale.json().code], [403, "STEP_UP_REQUIRED"]);
  assert.equal((await call("GET", keys)).status, 200);
});

test("webhooks: https on 443 only, a signing secret once, challenge then test, and a revoked key disables them", async () => {
  const { call, hooks, keys } = setUp();
  const key = (await call("POST", keys, newKey())).json();
  const refused = await hooks("POST", "", { url: "https://hooks.example.com:8443/x", types: ["*"], keyId: key.keyId });
  assert.deepEqual([refused.status, refused.json().error.code], [400, "INVALID_URL"]);
  assert.equal(refused.json().error.message, "Use an https:// address on port 443.");

  const made = (await hooks("POST", "", { url: "https://hooks.example.com/x", types: ["*"], keyId: key.keyId })).json().result;
  assert.match(made.secret, /^whsec_/);
  const [listed] = (await hooks("GET")).json().result.data;
  assert.equal(listed.status, "pending");
  assert.equal("secret" in listed, false);
  assert.deepEqual((await hooks("POST", `/${listed.id}/test`, {})).json().result, { verified: true });
  assert.equal((await hooks("POST", `/${listed.id}/test`, {})).json().result.delivered, true);
  const [sent] = (await hooks("GET", `/${listed.id}/deliveries?limit=50`)).json().result.data;
  assert.equal(sent.status, "delivered");
  await hooks("PATCH", `/${listed.id}`, { enabled: false });
  assert.deepEqual((await hooks("GET")).json().result.attention, 0, "a paused endpoint needs no attention");
  await hooks("PATCH", `/${listed.id}`, { enabled: true });

  await call("POST", `${keys}/${key.keyId}/revoke`, {});
  const after = (await hooks("GET")).json().result;
  assert.deepEqual([after.data[0].disabledReason, after.attention], ["key_revoked", 1]);
  assert.equal((await hooks("PATCH", `/${listed.id}`, { enabled: true })).status, 409);
  assert.equal((await fake.request("GET", `/v1/books/${listed.bookId}/webhooks`)).status, 401);
});

test("practice books: two per organisation, once per request key, test keys only, and a request is confirmed once", async () => {
  const { book, call } = setUp();
  const practice = `/api/cloud/books/${book.bookId}/practice`;
  const make = (key) => call("POST", practice, { name: "Practice book" }, key === undefined ? {} : { "idempotency-key": key });
  assert.equal((await make()).status, 400, "a practice book needs a request key");
  const made = (await make("k1")).json();
  assert.equal((await make("k1")).json().bookId, made.bookId, "a repeat answers the book made");
  assert.equal(fake.requests.at(-1).replayed, true);
  assert.equal((await call("GET", practice)).json().books.length, 1);
  const second = (await make("k2")).json();
  const third = await make("k3");
  assert.deepEqual([third.status, third.json().error], [409, "An organisation holds up to 2."]);
  assert.equal((await make("k2")).json().bookId, second.bookId, "a repeat at the limit still answers its book");
  const company = await fake.request("POST", `/v1/books/${made.bookId}/rpc`, {
    headers: { authorization: `Bearer ${fake.ticket(made.bookId, OWNER)}` },
    body: { method: "company", args: [] },
  });
  assert.deepEqual([company.json().result.name, company.json().result.currency], ["Practice book", "KES"], "a sample Kenyan shop");
  const liveKey = await call("POST", `/api/cloud/books/${made.bookId}/keys`, newKey());
  assert.equal(liveKey.status, 400);
  const testKey = await call("POST", `/api/cloud/books/${made.bookId}/keys`, newKey({ secret: secret("t", "tvr_test_") }));
  assert.equal(testKey.status, 200);
  assert.equal((await call("POST", `${practice}/${made.bookId}/delete`, {})).status, 200);
  assert.equal((await call("GET", practice)).json().books.length, 1);
  const remade = (await make("k1")).json();
  assert.notEqual(remade.bookId, made.bookId, "the key of a deleted book makes a new one");

  const factory = `/api/cloud/books/${book.bookId}/factory`;
  const { confirmation } = (await call("POST", `${factory}/confirm`, { spec: { goal: "Track deliveries" } })).json();
  assert.match((await call("POST", `${factory}/voucher`, { confirmation })).json().voucher, /^vch_/);
  assert.equal((await call("POST", `${factory}/voucher`, { confirmation })).status, 410);
});

test("the routes keep the injectable failures", async () => {
  const { call, keys } = setUp();
  fake.script(`GET ${keys}`, { status: 429, times: 1 });
  const limited = await call("GET", keys);
  assert.deepEqual([limited.status, limited.headers["retry-after"]], [429, "30"]);
  assert.equal((await call("GET", keys)).status, 200);
});
