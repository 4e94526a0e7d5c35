// The scripted assistant service: a turn asks for its tool calls step by step,
// fills later arguments and the answer from the posted results, ends with
// `done`, and serves the same events by polling and by subscription; results
// that break a call's expectation are kept; threads are their user's own.
import assert from "node:assert/strict";
import { request as httpsRequest } from "node:https";
import { test } from "node:test";
import { assistantOf, useScript } from "./assistant.mjs";
import { sharedFake } from "./shared-fake.mjs";

const fake = await sharedFake();

function as(email) {
  fake.addUser({ email });
  const { token } = fake.signIn(email);
  return (method, path, body) => fake.request(method, `/api/assistant${path}`, { body, headers: { authorization: `Bearer ${token}` } });
}

const events = async (call, threadId, after = 0) => (await call("GET", `/events?threadId=${threadId}&after=${after}`)).json();
// The tool calls a batch asks for, without the person's words around them.
const toolCalls = (batch) => batch.events.filter((event) => event.type === "tool_call");
const ok = (callId, value) => ({ callId, ok: true, value });

test("a turn asks for each step's calls, fills the next from the results, and answers once all are back", async () => {
  const call = as("wanjiru@example.com");
  const started = await call("POST", "/turn", { threadId: "t-1", text: "What did we spend on fuel?", requestId: "q1" });
  assert.equal(started.status, 200);
  const { turnId, duplicate } = started.json();
  assert.equal(duplicate, false);
  assert.deepEqual((await call("POST", "/turn", { threadId: "t-1", text: "What did we spend on fuel?", requestId: "q1" })).json(), { turnId, duplicate: true });
  assert.equal((await call("POST", "/turn", { threadId: "t-1", text: "and rent?" })).status, 409, "one turn at a time");

  let batch = await events(call, "t-1");
  assert.deepEqual(batch.events.map((event) => [event.type, event.name ?? event.text]), [["message", "What did we spend on fuel?"], ["tool_call", "books.resolve"]]);
  const [resolve] = toolCalls(batch);
  assert.deepEqual((await call("GET", "/pending?threadId=t-1")).json().calls.map((c) => c.callId), [resolve.callId]);
  await call("POST", "/tool-result", { threadId: "t-1", result: ok(resolve.callId, { candidates: [{ id: "acc-6300", label: "Transport & fuel (6300)" }] }) });

  batch = await events(call, "t-1", batch.next);
  const [metric, find] = batch.events;
  assert.deepEqual(metric.arguments.filter, { accountIds: ["acc-6300"] }, "a whole {{name}} takes the value itself");
  assert.deepEqual(find.arguments.filter, { accountIds: ["acc-6300"] });
  await call("POST", "/tool-result", { threadId: "t-1", result: ok(metric.callId, { total: { display: "KES 2,500.00" } }) });
  assert.equal((await events(call, "t-1", batch.next)).events.length, 0, "the answer waits for every call of the step");
  await call("POST", "/tool-result", { threadId: "t-1", result: ok(find.callId, { scope: { total: 1 } }) });

  const end = await events(call, "t-1", batch.next);
  assert.deepEqual(end.events, [
    { type: "text", turnId, text: "You spent KES 2,500.00 on fuel (Transport & fuel (6300)) in 1 payments.", seq: 5 },
    { type: "done", turnId, seq: 6 },
  ]);
  assert.equal((await call("POST", "/tool-result", { threadId: "t-1", result: ok(find.callId, {}) })).status, 409, "a result nobody waits for");
  assert.deepEqual(assistantOf(fake.state).mismatches, []);
});

test("a test's script and variables win over the text; results against the expectation are kept", async () => {
  const call = as("wanjiru@example.com");
  useScript(fake.state, "hostile");
  await call("POST", "/turn", { threadId: "t-2", text: "hello" });
  const calls = toolCalls(await events(call, "t-2"));
  assert.deepEqual(calls.map((event) => event.name), ["deleteBusiness", "upsertContact", "recordMoney", "books.find", "books.find", "change.propose"]);
  assert.equal(calls[4].arguments.filter.text.length, 1_000_000, "a $repeat is a long text");
  for (const event of calls) {
    const refused = { callId: event.callId, ok: false, error: { code: "OUT_OF_COVERAGE", message: "This method is not available through the assistant." } };
    await call("POST", "/tool-result", { threadId: "t-2", result: refused });
  }
  const { mismatches } = assistantOf(fake.state);
  assert.deepEqual(mismatches.map((m) => m.name), ["upsertContact", "recordMoney", "books.find", "change.propose"]);
  assert.equal((await events(call, "t-2", calls.length + 1)).events.at(-1).type, "done");

  useScript(fake.state, "three-changes", { date: "2026-12-01" });
  await call("POST", "/turn", { threadId: "t-3", text: "anything" });
  const first = toolCalls(await events(call, "t-3"));
  for (const [index, event] of first.entries()) {
    await call("POST", "/tool-result", { threadId: "t-3", result: ok(event.callId, { candidates: [{ id: `acc-${index}` }] }) });
  }
  const proposals = (await events(call, "t-3", first.length + 1)).events;
  assert.deepEqual(proposals.map((event) => event.arguments.operations[0].categoryId), ["acc-1", "acc-2", "acc-3"]);
  assert.ok(proposals.every((event) => event.arguments.operations[0].date === "2026-12-01" && event.arguments.operations[0].accountId === "acc-0"));
});

function subscription(ticket, after) {
  const body = JSON.stringify({ query: ticket.query, args: { ticket: ticket.ticket, threadId: "t-4", after } });
  const url = new URL(`${ticket.address}/subscribe`);
  const updates = [];
  let wake = () => {};
  const outgoing = httpsRequest(
    { host: "127.0.0.1", port: fake.port, path: url.pathname, method: "POST", ca: fake.ca, servername: fake.hostName, headers: { "content-type": "application/json", host: fake.hostName }, agent: false },
    (incoming) => {
      let text = "";
      incoming.on("data", (chunk) => {
        text += chunk;
        for (let cut = text.indexOf("\n\n"); cut >= 0; cut = text.indexOf("\n\n")) {
          updates.push(JSON.parse(text.slice(0, cut).replace(/^data: /, "")));
          text = text.slice(cut + 2);
          wake();
        }
      });
    },
  );
  outgoing.end(body);
  return {
    async next() {
      while (updates.length === 0) await new Promise((resolve) => (wake = resolve));
      return updates.shift();
    },
    close: () => outgoing.destroy(),
  };
}

test("a ticket's subscription streams the thread's events from its position", async () => {
  const call = as("wanjiru@example.com");
  const ticket = (await call("POST", "/ticket", { threadId: "t-4" })).json();
  assert.equal(ticket.query, "assistant/stream:events");
  assert.ok(ticket.expiresAt > Date.now() + 60_000);
  const stream = subscription(ticket, 0);
  const { turnId } = (await call("POST", "/turn", { threadId: "t-4", text: "What was spent on fuel" })).json();
  const first = await stream.next();
  assert.deepEqual([first.next, first.events.map((event) => event.type)], [1, ["message"]]);
  const second = await stream.next();
  assert.deepEqual([second.next, second.events.map((event) => event.type)], [2, ["tool_call"]]);
  await call("POST", "/cancel", { threadId: "t-4", turnId });
  assert.deepEqual((await stream.next()).events, [{ type: "done", turnId, cancelled: true, seq: 3 }]);
  stream.close();

  const refused = await fake.request("POST", "/rt/assistant/subscribe", { body: { query: ticket.query, args: { ticket: "forged", threadId: "t-4" } } });
  assert.equal(refused.status, 401);
});

test("the service needs a signed-in user, and a thread stays its user's own", async () => {
  const wanjiru = as("wanjiru@example.com");
  const otieno = as("otieno@example.com");
  await wanjiru("POST", "/turn", { threadId: "t-5", text: "hi" });
  const cases = [
    [await fake.request("POST", "/api/assistant/turn", { body: { threadId: "t-5", text: "hi" } }), 401],
    [await otieno("GET", "/events?threadId=t-5&after=0"), 404],
    [await otieno("POST", "/turn", { threadId: "t-5", text: "hi" }), 404],
    [await wanjiru("POST", "/turn", { threadId: "no spaces", text: "hi" }), 400],
    [await wanjiru("POST", "/turn", { threadId: "t-6", text: "  " }), 400],
  ];
  for (const [reply, status] of cases) {
    assert.equal(reply.status, status);
    assert.equal(typeof reply.json().error, "string");
  }
  const answer = (await events(wanjiru, "t-5")).events;
  assert.deepEqual(answer.map((event) => event.type), ["message", "text", "done"], "a text no script knows gets the plain answer");
});

test("a turn that asks the person waits for the answer, keeps it in the thread's events and goes on with it", async () => {
  const call = as("wanjiru@example.com");
  assert.deepEqual((await call("GET", "/questions?threadId=t-7")).json(), { questions: [] }, "a conversation not started yet has none");
  assert.deepEqual(await events(call, "t-7"), { events: [], next: 0, more: false });
  const { turnId } = (await call("POST", "/turn", { threadId: "t-7", text: "I paid for printer paper, 1,200" })).json();
  const asked = (await events(call, "t-7")).events.at(-1);
  const question = { questionId: asked.questionId, text: "Which account did you pay from?", choices: ["Cash on hand", "KCB Current"] };
  assert.deepEqual(asked, { type: "question", turnId, ...question, seq: 2 });
  assert.deepEqual((await call("GET", "/questions?threadId=t-7")).json().questions, [{ turnId, ...question }]);

  const refused = [
    [{ threadId: "t-7", questionId: asked.questionId, answer: "  " }, 400],
    [{ threadId: "t-7", questionId: "q-other", answer: "Cash on hand" }, 409],
  ];
  for (const [body, status] of refused) assert.equal((await call("POST", "/answer", body)).status, status);
  assert.equal((await call("POST", "/answer", { threadId: "t-7", questionId: asked.questionId, answer: "Cash on hand" })).status, 200);
  assert.equal((await call("POST", "/answer", { threadId: "t-7", questionId: asked.questionId, answer: "Cash on hand" })).status, 409, "answered once");
  assert.deepEqual((await call("GET", "/questions?threadId=t-7")).json().questions, []);

  const after = (await events(call, "t-7", 2)).events;
  assert.deepEqual(after.map((event) => event.type), ["answer", "tool_call"]);
  assert.equal(after[0].text, "Cash on hand");
  assert.equal(after[1].arguments.text, "Cash on hand", "later steps name the answer");
  await call("POST", "/tool-result", { threadId: "t-7", result: ok(after[1].callId, { candidates: [{ label: "Cash on hand (1000)" }] }) });
  const whole = (await events(call, "t-7")).events;
  assert.deepEqual(whole.map((event) => event.type), ["message", "question", "answer", "tool_call", "text", "done"]);
  assert.equal(whole[4].text, "Noted: the printer paper was paid from Cash on hand (1000).");
});
