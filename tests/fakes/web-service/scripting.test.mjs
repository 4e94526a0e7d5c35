// What a test can make a route do: answer a status in the shape of its family,
// wait, or drop the connection; and what the record keeps of each request.
import assert from "node:assert/strict";
import { test } from "node:test";
import { sharedFake } from "./shared-fake.mjs";

const fake = await sharedFake();

test("scripted statuses take the shape of the route's family", async () => {
  const cases = [
    // route, behaviour, path, status, retry-after, body
    ["/api/cloud/status", { status: 429 }, "/api/cloud/status", 429, "30", { error: "Scripted 429 Too Many Requests" }],
    ["/api/cloud/status", { status: 429, retryAfter: null }, "/api/cloud/status", 429, undefined, { error: "Scripted 429 Too Many Requests" }],
    ["GET /api/cloud/*", { status: 403, code: "SECOND_FACTOR_REQUIRED", message: "No" }, "/api/cloud/books", 403, undefined,
      { code: "SECOND_FACTOR_REQUIRED", error: "No", message: "No" }],
    ["/v1/books/*/rpc", { status: 503 }, "/v1/books/abcdefgh12/rpc", 503, undefined, "Scripted 503 Service Unavailable"],
    ["/v1/books/**", { status: 401, code: "UNAUTHORIZED", retryAfter: 7 }, "/v1/books/abcdefgh12/events", 401, "7",
      { ok: false, error: { code: "UNAUTHORIZED", message: "Scripted 401 Unauthorized" } }],
    ["/api/auth/providers", { status: 200, body: ["google"] }, "/api/auth/providers", 200, undefined, ["google"]],
  ];
  for (const [route, behaviour, path, status, retryAfter, body] of cases) {
    await fake.reset();
    fake.script(route, behaviour);
    const reply = await fake.request("GET", path);
    assert.equal(reply.status, status, route);
    assert.equal(reply.headers["retry-after"], retryAfter, route);
    assert.deepEqual(typeof body === "string" ? reply.body.toString() : reply.json(), body, route);
  }
});

test("a behaviour applies `times` times, to its method only, until reset", async () => {
  fake.script("POST /api/cloud/status", { status: 500 });
  fake.script("GET /api/cloud/status", { status: 502, times: 2 });
  const statuses = [];
  for (let i = 0; i < 3; i += 1) statuses.push((await fake.request("GET", "/api/cloud/status")).status);
  assert.deepEqual(statuses, [502, 502, 200]);
  fake.script("/api/cloud/status", { status: 500 });
  await fake.reset();
  assert.equal((await fake.request("GET", "/api/cloud/status")).status, 200);
});

test("a delay holds the answer; a dropped connection gets none", async () => {
  fake.script("/api/cloud/status", { delayMs: 150, times: 1 });
  const started = Date.now();
  assert.equal((await fake.request("GET", "/api/cloud/status")).status, 200);
  assert.ok(Date.now() - started >= 140);

  fake.script("/api/cloud/status", { drop: true, times: 1 });
  await assert.rejects(fake.request("GET", "/api/cloud/status"), /socket hang up|ECONNRESET/);
  assert.equal(fake.requests.at(-1).dropped, true);
});

test("each request is recorded with the headers that matter and its body", async () => {
  await fake.request("POST", "/api/cloud/ticket", {
    body: { bookId: "abc" },
    headers: { authorization: "Bearer t", "idempotency-key": "k", "user-agent": "noise" },
  });
  await fake.request("POST", "/api/cloud/books/x/move", { body: Buffer.from("bytes"), headers: { "content-type": "application/octet-stream" } });
  const [ticket, move] = fake.requests;
  assert.deepEqual(
    { method: ticket.method, path: ticket.path, body: ticket.body, status: ticket.status },
    { method: "POST", path: "/api/cloud/ticket", body: { bookId: "abc" }, status: 401 },
  );
  assert.equal(ticket.headers.authorization, "Bearer t");
  assert.equal(ticket.headers["idempotency-key"], "k");
  assert.equal(ticket.headers["user-agent"], undefined);
  assert.ok(Buffer.isBuffer(move.body));
  await fake.request("GET", "/signin");
  assert.equal(fake.requests.length, 2, "pages are not recorded");
});
