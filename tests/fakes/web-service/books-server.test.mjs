// The books server over the real engine: a round trip through tavoro-call,
// one write per idempotency key even when the answer was lost, the event
// stream with its sequence numbers (and gaps on request), whole-book import, and
// attachments through the books holder's own paths.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { request as httpsRequest } from "node:https";
import path from "node:path";
import { after, before, beforeEach, test } from "node:test";
import { REPO_ROOT } from "../../../tools/web-harness/paths.mjs";
import { startWebService } from "./index.mjs";

const KE = JSON.parse(readFileSync(path.join(REPO_ROOT, "apps", "web", "src", "packs", "ke.json"), "utf8"));
const VIEWER = ["sales.view", "purchases.view", "money.view", "stock.view", "people.view", "assets.view", "budgets.view", "reports.view", "tax.view"];

let fake;
let book;
let ticket;
before(async () => {
  fake = await startWebService();
});
after(() => fake?.close());
beforeEach(async () => {
  await fake.reset();
  fake.addUser({ email: "owner@example.com", twoFactor: true });
  fake.addUser({ email: "clerk@example.com" });
  fake.addUser({ email: "viewer@example.com" });
  fake.addUser({ email: "sales@example.com" });
  fake.addUser({ email: "reader@example.com" });
  book = fake.addBook({
    owner: "owner@example.com",
    members: [
      { email: "clerk@example.com", role: "staff" },
      { email: "viewer@example.com", role: "staff", perms: ["money.view"] },
      { email: "sales@example.com", role: "sales", perms: ["sales.view", "team.manage"] },
      { email: "reader@example.com", role: "viewer", perms: VIEWER },
    ],
  });
  ticket = fake.ticket(book.bookId, "owner@example.com");
});

function rpc(method, args, key) {
  const headers = { authorization: `Bearer ${ticket}`, ...(key ? { "idempotency-key": key } : {}) };
  return fake.request("POST", `/v1/books/${book.bookId}/rpc`, { body: { method, args }, headers });
}

/** The book's event stream as a list that fills as events arrive. */
function openEvents() {
  const received = [];
  let waiting = null;
  const stream = new Promise((resolve, reject) => {
    const outgoing = httpsRequest(
      {
        host: "127.0.0.1", port: fake.port, servername: fake.hostName, ca: fake.ca, agent: false,
        path: `/v1/books/${book.bookId}/events?ticket=${encodeURIComponent(ticket)}`,
      },
      (incoming) => {
        incoming.setEncoding("utf8");
        let buffer = "";
        incoming.on("data", (text) => {
          buffer += text;
          let end;
          while ((end = buffer.indexOf("\n\n")) >= 0) {
            const block = buffer.slice(0, end);
            buffer = buffer.slice(end + 2);
            const name = /^event: (.*)$/m.exec(block)?.[1] ?? "message";
            const data = /^data: (.*)$/m.exec(block)?.[1];
            if (data !== undefined) received.push(name === "message" ? JSON.parse(data) : { event: name });
            waiting?.();
          }
        });
        resolve({ status: incoming.statusCode, close: () => outgoing.destroy() });
      },
    );
    outgoing.on("error", reject);
    outgoing.end();
  });
  const until = async (count) => {
    const deadline = Date.now() + 5_000;
    while (received.length < count) {
      if (Date.now() > deadline) throw new Error(`Only ${received.length} of ${count} events arrived.`);
      await new Promise((resolve) => {
        waiting = resolve;
        setTimeout(resolve, 100);
      });
    }
  };
  return { stream, received, until };
}

test("an rpc round trip through the engine, told to the event stream with its key and actor", async () => {
  const events = openEvents();
  const { status, close } = await events.stream;
  assert.equal(status, 200);
  try {
    const written = await rpc("setMeta", ["checklist.fake", "ndiyo"], "key-1");
    assert.deepEqual(written.json(), { ok: true, result: null });
    assert.deepEqual((await rpc("getMeta", ["checklist.fake"])).json(), { ok: true, result: "ndiyo" });
    const state = (await rpc("status", [])).json().result;
    assert.deepEqual([state.businessId, state.storage, state.company], [book.bookId, "cloud", null]);
    const refused = await rpc("nosuchmethod", []);
    assert.equal(refused.status, 400);
    assert.equal(refused.json().ok, false);
    assert.equal(typeof refused.json().error.message, "string");

    await events.until(1);
    const [event] = events.received;
    assert.equal(event.seq, 1);
    assert.equal(event.request, "key-1");
    assert.deepEqual(event.areas, ["settings"]);
    assert.equal(event.actor.email, "owner@example.com");
  } finally {
    close();
  }
});

test("the engine acts as the ticket's member, and the server refuses what the member's grants do not allow", async () => {
  const engineRefusal = await rpc("setMeta", ["cloud.fake", "1"], "key-cloud");
  assert.deepEqual([engineRefusal.status, engineRefusal.json().error.code], [400, "NO_PERMISSION"]);
  assert.match(engineRefusal.json().error.message, /remote metadata/);

  ticket = fake.ticket(book.bookId, "clerk@example.com");
  const serverRefusal = await rpc("setMeta", ["checklist.fake", "1"], "key-clerk");
  assert.deepEqual([serverRefusal.status, serverRefusal.json().error.code], [403, "NO_PERMISSION"]);
  assert.equal((await rpc("getMeta", ["checklist.fake"])).json().result, null);
  assert.equal(book.events, undefined, "refused writes are not events");
});

test("the engine knows a member's built-in role by its own name: the Owner sets any assistant limits, Sales not its own", async () => {
  const policy = (await rpc("aiPolicy", [])).json().result;
  policy.defaultRole.modes.find((mode) => mode.mode === "auto").amountThreshold += 100;
  policy.roles = [{ ...structuredClone(policy.defaultRole), role: "Sales" }];
  const byOwner = await rpc("aiPolicySave", [policy], "key-owner-limits");
  assert.deepEqual([byOwner.status, byOwner.json().ok], [200, true], JSON.stringify(byOwner.json()));

  ticket = fake.ticket(book.bookId, "sales@example.com");
  policy.roles[0].modes.find((mode) => mode.mode === "auto").amountThreshold += 100;
  const bySales = await rpc("aiPolicySave", [policy], "key-sales-limits");
  assert.deepEqual([bySales.status, bySales.json().error], [
    400,
    { code: "NO_PERMISSION", message: "Only the owner can change the AI limits for your role or the Owner." },
  ]);
});

test("a repeated idempotency key gets the first answer without a second write, even after a lost answer", async () => {
  let engineCalls = 0;
  const original = fake.engine.request.bind(fake.engine);
  fake.engine.request = (...args) => {
    engineCalls += 1;
    return original(...args);
  };
  fake.script("POST /v1/books/*/rpc", { drop: "after", times: 1 });
  await assert.rejects(rpc("setMeta", ["checklist.fake", "1"], "key-lost"));
  const retried = await rpc("setMeta", ["checklist.fake", "1"], "key-lost");
  assert.deepEqual(retried.json(), { ok: true, result: null });
  assert.equal(engineCalls, 1);
  assert.equal(fake.requests.at(-1).replayed, true);
  assert.equal(book.events.length, 1);

  const other = await rpc("setMeta", ["checklist.fake", "2"], "key-lost");
  assert.deepEqual([other.status, other.json().error.code], [422, "IDEMPOTENCY_MISMATCH"]);
});

test("event numbers count up by one unless a gap or a reset is asked for", async () => {
  const events = openEvents();
  const { close } = await events.stream;
  try {
    fake.emitEvent(book.bookId, { areas: ["sales"], actor: { name: "Someone else" } });
    fake.skipEvents(book.bookId);
    fake.emitEvent(book.bookId, { areas: ["money"] });
    fake.resetEvents(book.bookId);
    await rpc("setMeta", ["checklist.fake", "3"], "key-3");
    fake.state.settings.eventGaps = true;
    fake.emitEvent(book.bookId);
    fake.emitEvent(book.bookId);
    await events.until(6);
    assert.deepEqual(
      events.received.map((event) => event.event ?? event.seq),
      [1, 3, "reset", 4, 6, 8],
    );
  } finally {
    close();
  }
  const bad = await fake.request("GET", `/v1/books/${book.bookId}/events?ticket=nope`);
  assert.equal(bad.status, 401);
});

test("a whole-book import replaces the book; anything but SQLite is refused", async () => {
  await rpc("setMeta", ["checklist.fake", "before"], "key-a");
  const donor = fake.addBook({ owner: "owner@example.com" });
  const donorTicket = fake.ticket(donor.bookId, "owner@example.com");
  await fake.request("POST", `/v1/books/${donor.bookId}/rpc`, {
    body: { method: "setMeta", args: ["checklist.fake", "imported"] },
    headers: { authorization: `Bearer ${donorTicket}`, "idempotency-key": "key-b" },
  });
  await fake.engine.close();
  const bytes = readFileSync(fake.engine.bookPath(donor.bookId));

  const post = (body) =>
    fake.request("POST", `/v1/books/${book.bookId}/import`, {
      body,
      headers: { authorization: `Bearer ${ticket}`, "content-type": "application/octet-stream" },
    });
  const refused = await post(Buffer.from("not a database"));
  assert.deepEqual([refused.status, refused.json().error.code], [400, "INVALID_INPUT"]);
  assert.deepEqual((await post(bytes)).json(), { ok: true, result: null });
  assert.equal((await rpc("getMeta", ["checklist.fake"])).json().result, "imported");
});

test("an attachment goes in through the books holder and comes back with its metadata; a refused file writes nothing", async () => {
  const PNG = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 1, 2, 3]);
  const upload = (body, headers) =>
    fake.request("POST", `/v1/books/${book.bookId}/attachments`, {
      body,
      headers: { authorization: `Bearer ${ticket}`, ...headers },
    });
  const fetchFile = (id) =>
    fake.request("GET", `/v1/books/${book.bookId}/attachments/${encodeURIComponent(id)}`, {
      headers: { authorization: `Bearer ${ticket}` },
    });

  const added = await upload(PNG, { "content-type": "image/png", "idempotency-key": "key-file" });
  assert.equal(added.status, 200);
  const { id } = added.json().result;
  assert.equal(typeof id, "string");
  const again = await upload(PNG, { "content-type": "image/png", "idempotency-key": "key-file" });
  assert.deepEqual(again.json().result, { id }, "a repeated key answers the first upload");
  assert.equal(book.events.length, 1);
  assert.deepEqual(book.events[0].areas, ["money"]);

  const shown = await fetchFile(id);
  assert.equal(shown.status, 200);
  assert.equal(shown.headers["content-type"], "application/octet-stream");
  assert.deepEqual(shown.body, PNG);
  const meta = JSON.parse(Buffer.from(shown.headers["tavoro-attachment"], "base64").toString("utf8"));
  assert.deepEqual([meta.id, meta.mime], [id, "image/png"]);

  const missing = await fetchFile("no-such-file");
  assert.deepEqual([missing.status, missing.json().error.code], [404, "NOT_FOUND"]);

  const refusals = [
    ["no media type", Buffer.from(PNG), {}, "Invalid database request"],
    ["not a media type", PNG, { "content-type": "receipt" }, "Unknown file type"],
    ["past 1.5 MB", Buffer.alloc(1_572_865), { "content-type": "image/png" }, "Attachments can be at most 1.5 MB"],
    ["an entry the book does not hold", PNG, { "content-type": "image/png", "tavoro-entry": "je%201" }, "Entry not found"],
    ["an entry id that does not decode", PNG, { "content-type": "image/png", "tavoro-entry": "%E0" }, "Invalid database request"],
  ];
  for (const [label, body, headers, message] of refusals) {
    const refused = await upload(body, headers);
    assert.deepEqual([refused.status, refused.json().error], [400, { code: "INVALID_INPUT", message }], label);
  }
  assert.equal(book.events.length, 1, "refused uploads are not events");

  ticket = fake.ticket(book.bookId, "viewer@example.com");
  assert.deepEqual((await fetchFile(id)).body, PNG);
  const withoutGrant = await upload(PNG, { "content-type": "image/png", "idempotency-key": "key-viewer" });
  assert.deepEqual([withoutGrant.status, withoutGrant.json().error.code], [403, "NO_PERMISSION"]);
});

// The server's own grant check off, what stops a member is the engine: it must
// hear who asks on an upload and a download as it does on a call.
test("every path to the engine goes as the ticket's member: a call, an upload and a download", async () => {
  const PNG = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 4, 5, 6]);
  const added = await fake.request("POST", `/v1/books/${book.bookId}/attachments`, {
    body: PNG,
    headers: { authorization: `Bearer ${ticket}`, "content-type": "image/png" },
  });
  const { id } = added.json().result;
  fake.state.settings.checkGrants = false;
  ticket = fake.ticket(book.bookId, "clerk@example.com");
  const paths = [
    ["a call", "NO_PERMISSION", () => rpc("setMeta", ["checklist.fake", "1"])],
    [
      "an upload",
      "HR_FORBIDDEN",
      () =>
        fake.request("POST", `/v1/books/${book.bookId}/attachments`, {
          body: PNG,
          headers: { authorization: `Bearer ${ticket}`, "content-type": "image/png" },
        }),
    ],
    [
      "a download",
      "HR_FORBIDDEN",
      () =>
        fake.request("GET", `/v1/books/${book.bookId}/attachments/${encodeURIComponent(id)}`, {
          headers: { authorization: `Bearer ${ticket}` },
        }),
    ],
  ];
  // The device owner, whom the engine took for anyone the server named nobody, would have passed.
  for (const [label, code, send] of paths) {
    const answer = await send();
    assert.deepEqual([answer.status, answer.json().error?.code], [400, code], label);
  }
});

// The assistant's tickets make each request the assistant's; its tool call is
// aiExecute of its own, which answers a long list a page at a time, as on a
// device book. A read goes without a key and tells no stream of a change.
test("the assistant's ticket reads a Viewer's long list a page at a time through aiExecute", async () => {
  const CONTACTS = 230;
  const setup = {
    name: "Duka", packId: KE.id, packVersion: KE.version, currency: KE.currency.code, fiscalYearStart: KE.fiscalYearStart,
    startDate: "2026-01-01", accounts: KE.chartOfAccounts, rules: KE.defaultRules,
  };
  for (const [method, args] of [["setupCompany", [setup]], ["setModuleEnabled", ["ai", true]]]) {
    const done = await rpc(method, args, `key-${method}`);
    assert.equal(done.status, 200, JSON.stringify(done.json()));
  }
  const steps = Array.from({ length: CONTACTS }, (_, i) => ({ method: "upsertContact", args: [{ kind: "customer", name: `Duka ${i + 1}` }] }));
  const made = await rpc("batch", [steps], "key-contacts");
  assert.equal(made.status, 200, JSON.stringify(made.json()).slice(0, 300));
  const events = book.events.length;

  ticket = fake.ticket(book.bookId, "reader@example.com", "ai");
  const first = await rpc("aiExecute", ["listContacts", [{}]]);
  assert.equal(first.status, 200, JSON.stringify(first.json()).slice(0, 300));
  const page = first.json().result;
  assert.deepEqual([page.rows.length, typeof page.next_cursor, page.scope], [200, "string", { returned: 200, total: CONTACTS, truncated: true }]);
  const last = (await rpc("aiExecute", ["listContacts", [{}], { cursor: page.next_cursor }])).json().result;
  assert.deepEqual([last.rows.length, last.next_cursor, last.scope], [30, null, { returned: 30, total: CONTACTS, truncated: false }]);
  assert.equal(new Set([...page.rows, ...last.rows].map((row) => row.id)).size, CONTACTS, "every contact once");
  assert.equal(book.events.length, events, "the reads are no change");

  // The call it names meets the assistant's gate and the member's grants in the engine.
  const refusals = [
    [["aiExecute", ["listContacts", [{}]]], "OUT_OF_COVERAGE"],
    [["upsertContact", [{ kind: "customer", name: "Kamau" }]], "AI_CEILING"],
    [["payrollRuns", []], "NO_PERMISSION"],
  ];
  for (const [args, code] of refusals) {
    const refused = await rpc("aiExecute", args, `key-${args[0]}`);
    assert.deepEqual([refused.status, refused.json().error?.code], [400, code], args[0]);
  }
});
