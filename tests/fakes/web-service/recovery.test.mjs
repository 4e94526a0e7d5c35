// Account recovery by support staff: only a proved staff account may act, a
// second staff member approves when the rule asks for it, the e-mailed link
// stops the change, and an unstopped change applies once the wait is over.
import assert from "node:assert/strict";
import { test } from "node:test";
import { sharedFake } from "./shared-fake.mjs";

const fake = await sharedFake();

function as(email) {
  const { token } = fake.signIn(email);
  return (method, path, body) => fake.request(method, path, { body, headers: { authorization: `Bearer ${token}` } });
}

test("only a signed-in staff account with two-step on and a fresh proof may use the console", async () => {
  fake.addUser({ email: "user@example.com", twoFactor: true });
  fake.addUser({ email: "new-staff@tavoro.example", staff: true });
  fake.addUser({ email: "staff@tavoro.example", staff: true, twoFactor: true });
  const lookup = (call) => call("POST", "/api/staff/recovery/lookup", { email: "user@example.com" });
  const stale = as("staff@tavoro.example");
  fake.advanceClock(11 * 60 * 1000);
  const cases = [
    [await fake.request("POST", "/api/staff/recovery/lookup", { body: {} }), 401, "UNAUTHORIZED"],
    [await lookup(as("user@example.com")), 403, "FORBIDDEN"],
    [await lookup(as("new-staff@tavoro.example")), 403, "SECOND_FACTOR_SETUP"],
    [await lookup(stale), 403, "STEP_UP_REQUIRED"],
  ];
  for (const [reply, status, code] of cases) assert.deepEqual([reply.status, reply.json().code], [status, code]);
  const found = (await lookup(as("staff@tavoro.example"))).json().account;
  assert.deepEqual([found.email, found.twoFactorEnabled], ["user@example.com", true]);
  const none = await as("staff@tavoro.example")("POST", "/api/staff/recovery/lookup", { email: "nobody@example.com" });
  assert.deepEqual(none.json(), { account: null });
});

test("a change waits for a second staff member, can be stopped from the e-mail, and applies after the wait", async () => {
  fake.state.settings.recoveryNeedsSecondStaff = true;
  const person = fake.addUser({ email: "user@example.com", twoFactor: true });
  fake.addUser({ email: "a@tavoro.example", staff: true, twoFactor: true });
  fake.addUser({ email: "b@tavoro.example", staff: true, twoFactor: true });
  const first = as("a@tavoro.example");
  const second = as("b@tavoro.example");
  const ask = () => first("POST", "/api/staff/recovery", { userId: person.id, change: "two_factor_off", reference: "TKT-1042" });

  let request = (await ask()).json().request;
  assert.equal(request.status, "approval");
  assert.equal((await first("POST", "/api/staff/recovery/approve", { id: request.id })).json().code, "SAME_STAFF");
  request = (await second("POST", "/api/staff/recovery/approve", { id: request.id })).json().request;
  assert.deepEqual([request.status, request.sent, request.total], ["pending", 1, 1]);

  const { token } = fake.lastMail("user@example.com", "recovery-stop");
  const stop = (value) => fake.request("POST", "/api/staff/recovery/stop", { body: { token: value } });
  assert.deepEqual((await stop(token)).json(), { stopped: true });
  assert.deepEqual((await stop(token)).json(), { stopped: false });
  assert.equal((await stop("short")).status, 400);

  const next = (await ask()).json().request;
  await second("POST", "/api/staff/recovery/approve", { id: next.id });
  fake.advanceClock(24 * 3600 * 1000 + 1);
  const refreshed = as("a@tavoro.example");
  const listed = (await refreshed("GET", "/api/staff/recovery")).json().requests;
  assert.deepEqual(listed.map((entry) => [entry.status, entry.stoppedBy]), [["stopped", "person"], ["done", null]]);
  assert.equal(person.twoFactorEnabled, false);
  assert.ok(listed.every((entry) => !("stopTokens" in entry)));
});
