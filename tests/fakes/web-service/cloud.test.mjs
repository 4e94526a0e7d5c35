// Cloud books management: new books are made once per idempotency key,
// tickets are refused where the interface must show a refusal screen, and
// invitations are used once by the person they were sent to.
import assert from "node:assert/strict";
import { test } from "node:test";
import { sharedFake } from "./shared-fake.mjs";

const fake = await sharedFake();

function as(email) {
  const { token } = fake.signIn(email);
  return (method, path, body, headers = {}) =>
    fake.request(method, path, { body, headers: { authorization: `Bearer ${token}`, ...headers } });
}

test("a new book is made once per idempotency key and only with two-step sign-in", async () => {
  fake.addUser({ email: "owner@example.com", twoFactor: true });
  fake.addUser({ email: "plain@example.com" });
  const call = as("owner@example.com");
  const input = { name: "Duka la Mama", country: "ke" };

  assert.equal((await call("POST", "/api/cloud/books", input)).json().code, "INVALID");
  const first = await call("POST", "/api/cloud/books", input, { "idempotency-key": "k-1" });
  const again = await call("POST", "/api/cloud/books", input, { "idempotency-key": "k-1" });
  assert.equal(first.status, 200);
  assert.deepEqual(again.json(), first.json());
  assert.equal(fake.requests.at(-1).replayed, true);
  assert.equal(fake.state.books.size, 1);
  assert.equal(first.json().serverUrl, fake.origin);
  assert.equal(first.json().role, "owner");

  const changed = await call("POST", "/api/cloud/books", { ...input, name: "Other" }, { "idempotency-key": "k-1" });
  assert.deepEqual([changed.status, changed.json().code], [422, "IDEMPOTENCY_MISMATCH"]);

  const refused = await as("plain@example.com")("POST", "/api/cloud/books", input, { "idempotency-key": "k-2" });
  assert.deepEqual([refused.status, refused.json().code], [403, "SECOND_FACTOR_SETUP"]);

  const listed = await call("GET", "/api/cloud/books");
  assert.deepEqual(listed.json().books.map((book) => book.name), ["Duka la Mama"]);
  assert.equal((await fake.request("GET", "/api/cloud/books")).status, 401);
});

test("a book deleted after a failed move is made again under the same key", async () => {
  fake.addUser({ email: "owner@example.com", twoFactor: true });
  const call = as("owner@example.com");
  const input = { name: "Duka la Mama", country: "ke" };
  const first = (await call("POST", "/api/cloud/books", input, { "idempotency-key": "k-1" })).json();
  assert.equal((await call("DELETE", `/api/cloud/books/${first.bookId}`)).status, 200);
  const again = await call("POST", "/api/cloud/books", input, { "idempotency-key": "k-1" });
  assert.equal(again.status, 200);
  assert.notEqual(again.json().bookId, first.bookId);
  const replay = await call("POST", "/api/cloud/books", input, { "idempotency-key": "k-1" });
  assert.equal(replay.json().bookId, again.json().bookId);
  assert.equal(fake.state.books.size, 1);
});

test("a move fills empty books once; a second upload into them is refused", async () => {
  fake.addUser({ email: "owner@example.com", twoFactor: true });
  const call = as("owner@example.com");
  const { bookId } = (await call("POST", "/api/cloud/books", { name: "Duka la Mama", country: "ke" }, { "idempotency-key": "k-1" })).json();
  const upload = () =>
    call("POST", `/api/cloud/books/${bookId}/move`, Buffer.from("SQLite format 3\0 and the rest"), { "content-type": "application/octet-stream" });
  assert.equal((await upload()).status, 200);
  const again = await upload();
  assert.deepEqual([again.status, again.json().code], [409, "CONFLICT"]);
});

test("tickets: refused by role and membership, and the books server refuses them once ended or altered", async () => {
  fake.addUser({ email: "owner@example.com" });
  fake.addUser({ email: "clerk@example.com" });
  fake.addUser({ email: "stranger@example.com", twoFactor: true });
  const book = fake.addBook({ owner: "owner@example.com", members: [{ email: "clerk@example.com", role: "staff" }] });
  const ask = (email) => as(email)("POST", "/api/cloud/ticket", { bookId: book.bookId });

  const cases = [
    ["owner@example.com", 403, "SECOND_FACTOR_SETUP"],
    ["stranger@example.com", 403, "FORBIDDEN"],
  ];
  for (const [email, status, code] of cases) {
    const reply = await ask(email);
    assert.deepEqual([reply.status, reply.json().code], [status, code], email);
  }
  const missing = await as("clerk@example.com")("POST", "/api/cloud/ticket", { bookId: "nosuchbook1" });
  assert.deepEqual([missing.status, missing.json().code], [404, "NOT_FOUND"]);

  const { ticket } = (await ask("clerk@example.com")).json();
  const claims = JSON.parse(Buffer.from(ticket.split(".")[0], "base64url").toString());
  assert.equal(claims.exp - claims.iat, 900);
  assert.ok(claims.perms.includes("sales.edit") && !claims.perms.includes("etims.sign"));

  const rpc = (bearer) =>
    fake.request("POST", `/v1/books/${book.bookId}/rpc`, {
      body: { method: "nosuchmethod", args: [] },
      headers: { authorization: `Bearer ${bearer}` },
    });
  const forged = Buffer.from(JSON.stringify({ ...claims, perms: ["etims.sign"] })).toString("base64url");
  for (const bad of [`${forged}.${ticket.split(".")[1]}`, "not-a-ticket"]) {
    const reply = await rpc(bad);
    assert.deepEqual([reply.status, reply.json().error.code], [401, "UNAUTHORIZED"]);
  }
  fake.advanceClock(901 * 1000);
  assert.equal((await rpc(ticket)).status, 401, "an ended ticket");
});

test("an invitation is accepted once, by the address it went to", async () => {
  fake.addUser({ email: "owner@example.com", twoFactor: true });
  fake.addUser({ email: "wambui@example.com" });
  fake.addUser({ email: "other@example.com" });
  const book = fake.addBook({ owner: "owner@example.com" });
  const made = await as("owner@example.com")("POST", `/api/cloud/books/${book.bookId}/invites`, { email: "Wambui@example.com", role: "accountant" });
  assert.equal(made.status, 200);
  const { token, link } = fake.lastMail("wambui@example.com", "invite");
  assert.equal(link, `${fake.origin}/cloud/invite#${token}`);

  const accept = (email, value = token) => as(email)("POST", "/api/cloud/invites/accept", { token: value });
  const outcomes = [
    [await accept("other@example.com"), 403, "EMAIL_MISMATCH"],
    [await accept("wambui@example.com", "abc"), 400, "INVALID"],
    [await accept("wambui@example.com", "0".repeat(64)), 404, "NOT_FOUND"],
  ];
  for (const [reply, status, code] of outcomes) assert.deepEqual([reply.status, reply.json().code], [status, code]);
  const joined = await accept("wambui@example.com", token.toUpperCase());
  assert.deepEqual(joined.json(), { orgId: book.orgId, role: "accountant", bookId: book.bookId });
  const reused = await accept("wambui@example.com");
  assert.deepEqual([reused.status, reused.json().code], [410, "INVITE_UNAVAILABLE"]);
});
