// Device sharing: a space made by one device and joined by another with the
// proof, members and removal, one-time pairings, tickets that open the space's
// feed, pushes ruled whole by their claims, pages after a cursor with the head
// and the trimmed mark, and the subscription that answers each new push.
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { request as httpsRequest } from "node:https";
import { test } from "node:test";
import { sharedFake } from "./shared-fake.mjs";
import { PAIRING_MS, syncOf } from "./sync.mjs";

const fake = await sharedFake();
const PROOF = "proof-of-the-space-key";
const joinCheck = createHash("sha256").update(PROOF).digest("hex");

function device(email) {
  if (!fake.state.users || ![...fake.state.users.values()].some((u) => u.email === email)) fake.addUser({ email });
  const { token } = fake.signIn(email);
  const call = async (method, path, body) => {
    const reply = await fake.request(method, path, { body, headers: { authorization: `Bearer ${token}` } });
    return { status: reply.status, body: reply.body.length ? reply.json() : null };
  };
  return call;
}

async function spaceWithTwo() {
  const first = device("wanjiru@example.com");
  const second = device("wanjiru@example.com");
  const made = await first("POST", "/api/sync/space", { wrappedKey: "wk", sealedMeta: "sm", joinCheck, label: "Chrome on Windows" });
  assert.equal(made.status, 200);
  const joined = await second("POST", "/api/sync/join", { spaceId: made.body.spaceId, proof: PROOF, label: "Safari on iPhone" });
  assert.equal(joined.status, 200);
  return { first, second, spaceId: made.body.spaceId, made: made.body, joined: joined.body };
}

async function ticketOf(call, spaceId) {
  return (await call("POST", "/api/sync/ticket", { spaceId })).body;
}

const rt = (call, kind, name, args) => call("POST", `/rt/${kind}`, { name, args });

test("a space is made, listed with its sealed fields, joined with the proof only, and lists its devices", async () => {
  const { first, second, spaceId, made, joined } = await spaceWithTwo();
  assert.deepEqual([made.series, joined.series, joined.trimmedThrough], ["", "B", 0]);
  const listed = await second("GET", "/api/sync/spaces");
  assert.deepEqual(listed.body.spaces, [{ spaceId, wrappedKey: "wk", sealedMeta: "sm" }]);

  const stranger = device("otieno@example.com");
  const refused = await stranger("POST", "/api/sync/join", { spaceId, proof: "guess", label: "x" });
  assert.deepEqual([refused.status, refused.body.code], [403, "unauthorized"]);
  assert.equal((await stranger("GET", `/api/sync/members?spaceId=${spaceId}`)).body.code, "not_member");
  assert.equal((await fake.request("GET", "/api/sync/spaces")).status, 401, "signed out");

  const seen = (await first("GET", `/api/sync/members?spaceId=${encodeURIComponent(spaceId)}`)).body.members;
  assert.deepEqual(seen.map((m) => [m.label, m.series, m.current]), [["Chrome on Windows", "", true], ["Safari on iPhone", "B", false]]);
  assert.match(seen[0].lastSeenAt, /^\d{4}-\d\d-\d\dT/);
  const again = await second("POST", "/api/sync/join", { spaceId, proof: PROOF, label: "Safari on iPhone" });
  assert.equal(again.body.series, "B", "joining twice keeps the device's series");
});

test("a removed device is refused with 'removed' by the service and by the feed", async () => {
  const { first, second, spaceId } = await spaceWithTwo();
  const { ticket } = await ticketOf(second, spaceId);
  const other = (await first("GET", `/api/sync/members?spaceId=${spaceId}`)).body.members.find((m) => !m.current);
  assert.deepEqual((await first("POST", "/api/sync/members/remove", { spaceId, device: other.device })).body, { removed: true });
  assert.deepEqual((await first("POST", "/api/sync/members/remove", { spaceId, device: other.device })).body, { removed: false });
  for (const reply of [await ticketOf(second, spaceId), (await rt(second, "query", "sync:since", { ticket, cursor: 0 })).body]) {
    assert.equal(reply.code, "removed");
  }
});

test("a pairing is taken once and not after it ends", async () => {
  const { first, second, spaceId } = await spaceWithTwo();
  const offered = await first("POST", "/api/sync/pairing", { spaceId, pairingId: "p1", sealed: "sealed-payload" });
  assert.ok(offered.body.expiresAt > Date.now());
  assert.deepEqual((await second("POST", "/api/sync/pairing/take", { pairingId: "p1" })).body, { sealed: "sealed-payload" });
  assert.equal((await second("POST", "/api/sync/pairing/take", { pairingId: "p1" })).body.code, "pairing_gone");
  await first("POST", "/api/sync/pairing", { spaceId, pairingId: "p2", sealed: "s" });
  fake.advanceClock(PAIRING_MS + 1);
  assert.equal((await second("POST", "/api/sync/pairing/take", { pairingId: "p2" })).status, 404);
});

test("the feed takes whole batches, rules claims by their document's head, pages after a cursor and notes acks", async () => {
  const { first, second, spaceId } = await spaceWithTwo();
  const a = await ticketOf(first, spaceId);
  const b = await ticketOf(second, spaceId);
  assert.equal(a.convexUrl, `${fake.origin}/rt`);
  const part = (text) => Buffer.from(text).toString("base64");
  const claim = (claimId, key, base) => ({ claimId, key, base, earliest: null, lock: false });
  const pushed = async (ticket, batchId, parts, claims) =>
    (await rt(first, "mutation", "sync:push", { ticket, batchId, parts, claims, resolver: 6 })).body;

  assert.deepEqual(await pushed(a.ticket, "b1", [part("x0"), part("x1")], [claim("c1", "k".repeat(64), "")]), { value: { ok: true, conflicts: [] } });
  // The second device moved the same document from the head it knew before c1.
  const lost = await pushed(b.ticket, "b2", [part("y")], [claim("c2", "k".repeat(64), "")]);
  assert.deepEqual(lost.value, { ok: false, conflicts: [{ claimId: "c2", key: "k".repeat(64), reserved: false }] });
  syncOf(fake.state).reserved.add("r".repeat(64));
  const held = await pushed(b.ticket, "b3", [part("z")], [claim("c3", "r".repeat(64), "")]);
  assert.deepEqual(held.value.conflicts.map((c) => c.reserved), [true]);
  assert.equal((await pushed(b.ticket, "b4", [part("w")], [claim("c4", "k".repeat(64), "c1")])).value.ok, true);

  const page = (await rt(second, "query", "sync:since", { ticket: b.ticket, cursor: 1 })).body.value;
  assert.deepEqual(
    page.parts.map((p) => [p.seq, p.batchId, p.part, p.parts, Buffer.from(p.bytes, "base64").toString(), "claims" in p]),
    [[2, "b1", 1, 2, "x1", false], [3, "b4", 0, 1, "w", true]],
  );
  assert.deepEqual([page.head, page.trimmedThrough], [3, 0]);
  assert.equal((await rt(second, "mutation", "sync:ack", { ticket: b.ticket, cursor: 3 })).status, 200);
  syncOf(fake.state).trim(spaceId, 2);
  const trimmed = (await rt(second, "query", "sync:since", { ticket: b.ticket, cursor: 0 })).body.value;
  assert.deepEqual([trimmed.parts.map((p) => p.seq), trimmed.trimmedThrough], [[3], 2]);
  const joinedLate = await second("POST", "/api/sync/join", { spaceId, proof: PROOF, label: "x" });
  assert.equal(joinedLate.body.trimmedThrough, 2);
});

test("a batch's claims of one key stand on each other in order, and a batch pushed again is accepted once", async () => {
  const { first, spaceId } = await spaceWithTwo();
  const a = await ticketOf(first, spaceId);
  const claim = (claimId, base) => ({ claimId, key: "l".repeat(64), base, earliest: null, lock: true });
  const pushed = async (batchId, claims) =>
    (await rt(first, "mutation", "sync:push", { ticket: a.ticket, batchId, parts: ["AA=="], claims, resolver: 6 })).body.value;

  // Two locks made one after the other before either was sent.
  assert.deepEqual(await pushed("b1", [claim("l1", ""), claim("l2", "l1")]), { ok: true, conflicts: [] });
  // The answer was lost and the same batch comes again: taken, not refused by the heads it set.
  assert.deepEqual(await pushed("b1", [claim("l1", ""), claim("l2", "l1")]), { ok: true, conflicts: [] });
  assert.deepEqual((await pushed("b2", [claim("l3", "l1")])).conflicts.map((c) => c.claimId), ["l3"]);
  const page = (await rt(first, "query", "sync:since", { ticket: a.ticket, cursor: 0 })).body.value;
  assert.deepEqual(page.parts.map((p) => p.batchId), ["b1"]);
});

test("refusals of the feed: a bad ticket, too many parts, an oversized part", async () => {
  const { first, spaceId } = await spaceWithTwo();
  const { ticket } = await ticketOf(first, spaceId);
  const big = Buffer.alloc(524_289).toString("base64");
  const cases = [
    [{ ticket: "nope", cursor: 0 }, "query", "sync:since", 401, "ticket_invalid"],
    [{ ticket, batchId: "b", parts: Array(9).fill("AA=="), claims: [] }, "mutation", "sync:push", 400, "invalid_input"],
    [{ ticket, batchId: "b", parts: [big], claims: [] }, "mutation", "sync:push", 413, "too_large"],
  ];
  for (const [args, kind, name, status, code] of cases) {
    const reply = await rt(first, kind, name, args);
    assert.deepEqual([reply.status, reply.body.code], [status, code], name);
  }
  fake.advanceClock(11 * 60 * 1000);
  assert.equal((await rt(first, "query", "sync:since", { ticket, cursor: 0 })).body.code, "ticket_invalid", "an ended ticket");
});

test("a subscription answers the page at once and again after each push", async () => {
  const { first, second, spaceId } = await spaceWithTwo();
  const a = await ticketOf(first, spaceId);
  const b = await ticketOf(second, spaceId);
  const pages = [];
  const stream = await new Promise((resolve, reject) => {
    const outgoing = httpsRequest(
      {
        host: "127.0.0.1", port: fake.port, path: "/rt/subscribe", method: "POST", ca: fake.ca, servername: fake.hostName,
        headers: { host: fake.hostName, "content-type": "application/json" },
      },
      (incoming) => {
        let buffered = "";
        incoming.on("data", (chunk) => {
          buffered += chunk.toString();
          for (let end = buffered.indexOf("\n\n"); end >= 0; end = buffered.indexOf("\n\n")) {
            pages.push(JSON.parse(buffered.slice(6, end)));
            buffered = buffered.slice(end + 2);
          }
        });
        resolve(outgoing);
      },
    );
    outgoing.on("error", reject);
    outgoing.end(JSON.stringify({ query: "sync:since", args: { ticket: b.ticket, cursor: 0 } }));
  });
  const until = async (count) => {
    for (let i = 0; i < 100 && pages.length < count; i += 1) await new Promise((r) => setTimeout(r, 20));
  };
  await until(1);
  await rt(first, "mutation", "sync:push", { ticket: a.ticket, batchId: "b1", parts: ["AA=="], claims: [], resolver: 6 });
  await until(2);
  stream.destroy();
  assert.deepEqual(pages.map((p) => [p.head, p.parts.length]), [[0, 0], [1, 1]]);
});
