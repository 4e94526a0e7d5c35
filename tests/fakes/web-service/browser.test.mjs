// The fake as Chromium meets it through the browser harness: the service's
// address maps to the loopback server and its certificate is trusted by its
// key; the web front end runs on that origin with the session cookie; the
// desktop window's origin reaches the books server across origins, event
// stream included.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { startHarness } from "../../../tools/web-harness/index.mjs";

let harness;
let fake;
before(async () => {
  harness = await startHarness({ webService: true });
  fake = harness.webService;
});
after(() => harness?.close());

test("the interface loads on the service's origin, a secure context that carries the session cookie", async () => {
  fake.addUser({ email: "wanjiku@example.com" });
  const { cookie } = fake.signIn("wanjiku@example.com");
  const page = await harness.openPage(`${fake.origin}/signin/native?done=1`, { cookies: [cookie] });
  const seen = await page.evaluate(async () => ({
    origin: location.origin,
    secure: window.isSecureContext,
    desktop: "tavoroHost" in window,
    session: await (await fetch("/api/auth/get-session")).json(),
  }));
  assert.deepEqual(
    { ...seen, session: seen.session?.user.email },
    { origin: fake.origin, secure: true, desktop: false, session: "wanjiku@example.com" },
  );
  await page.context().close();
});

test("the desktop window calls the books server across origins and hears its events", async () => {
  fake.addUser({ email: "owner@example.com", twoFactor: true });
  const book = fake.addBook({ owner: "owner@example.com" });
  const ticket = fake.ticket(book.bookId, "owner@example.com");
  const page = await harness.openPage("/");
  const base = `${fake.origin}/v1/books/${book.bookId}`;
  const outcome = await page.evaluate(
    async ({ base, ticket }) => {
      const events = [];
      const source = new EventSource(`${base}/events?ticket=${encodeURIComponent(ticket)}`);
      await new Promise((resolve, reject) => {
        source.onopen = resolve;
        source.onerror = reject;
      });
      const heard = new Promise((resolve) => {
        source.onmessage = (message) => {
          events.push(JSON.parse(message.data));
          resolve();
        };
      });
      const reply = await fetch(`${base}/rpc`, {
        method: "POST",
        headers: { authorization: `Bearer ${ticket}`, "content-type": "application/json", "idempotency-key": "k-1" },
        body: JSON.stringify({ method: "setMeta", args: ["checklist.fake", "1"] }),
        cache: "no-store",
      });
      if (reply.ok) await heard;
      source.close();
      return { reply: await reply.json(), events };
    },
    { base, ticket },
  );
  assert.deepEqual(outcome.reply, { ok: true, result: null });
  assert.deepEqual(outcome.events.map((event) => [event.seq, event.request]), [[1, "k-1"]]);
  const rpc = fake.requests.find((request) => request.path.endsWith("/rpc"));
  assert.equal(rpc.headers.origin, "http://localhost:4310");
  assert.deepEqual(page.problems, []);
  await page.context().close();
});
