// The assistant's turn and event service under /api/assistant, with a model
// that replays scripted turns instead of thinking. A script (assistant-scripts.json
// beside this file, or one a test adds) is a list of steps; each step asks for
// some tool calls, and once the interface has posted a result for every one of
// them the next step follows, then the answer text and the turn's `done`. The
// script is chosen by a test (`assistantOf(state).next`) or by the first script
// whose `match` pattern finds the message text.
//
// Arguments and answers may name earlier values as {{name}}: a variable the test
// gave with the script, or `<call id>.<path>` into a posted result's value. A
// string that is only one such name takes the value itself; elsewhere it is
// written into the text. {"$repeat": [text, count]} stands for a long text.
//
// A step may instead ask the person a question (`ask`: id, text, choices): the
// turn waits until POST /answer brings the answer, which later steps and the
// answer name as {{<ask id>}}.
//
// The thread's events keep the whole conversation: the person's `message` that
// starts a turn, the model's `question` and the person's `answer`, the tool
// calls, the text and `done`.
//
// A call to a method by name may carry `cursor`, the `next_cursor` of the page
// before, for the page after it.
//
// Each call may say what its result must look like (`expect`: ok, code); a
// result that does not is kept in `mismatches`, so a test can see that the
// interface reported what the engine answered.
//
// Events are read by polling (GET /events) or through the realtime address a
// ticket names (POST /rt/assistant/subscribe, server-sent updates of
// {events, next}).
import { randomUUID } from "node:crypto";
import { readFileSync } from "node:fs";
import { HttpError, corsHeaders } from "./http.mjs";
import { requireSession } from "./auth.mjs";
import { newToken, now } from "./state.mjs";

export const ASSISTANT_SCRIPTS = JSON.parse(readFileSync(new URL("./assistant-scripts.json", import.meta.url), "utf8"));
export const EVENTS_QUERY = "assistant/stream:events";
export const REALTIME_PATH = "/rt/assistant";
const TICKET_MS = 10 * 60_000;
const THREAD_ID = /^[\w-]{1,64}$/;
const MAX_MESSAGE = 8_000;
const FALLBACK_ANSWER = "I can only answer the questions this test service knows.";

const fail = (status, code, message) => {
  throw new HttpError(status, code, message);
};

/** The service's threads, scripts and switches; made on first use. */
export function assistantOf(state) {
  state.assistant ??= {
    threads: new Map(),
    tickets: new Map(),
    scripts: [...ASSISTANT_SCRIPTS.scripts],
    /** {name, vars} of the script the next turn plays, whatever its text. */
    next: null,
    mismatches: [],
    changes: [],
  };
  return state.assistant;
}

/** The next turn plays `name` with `vars` for its {{names}}. */
export function useScript(state, name, vars = {}) {
  const store = assistantOf(state);
  if (!store.scripts.some((script) => script.name === name)) throw new Error(`No assistant script ${name}.`);
  store.next = { name, vars };
}

function threadIdOf(value) {
  if (typeof value !== "string" || !THREAD_ID.test(value)) fail(400, "invalid_thread", "Choose a conversation.");
  return value;
}

function threadOf(ctx, userId, threadId, create = false) {
  const threads = assistantOf(ctx.state).threads;
  let thread = threads.get(threadId);
  if (thread && thread.userId !== userId) fail(404, "not_found", "This conversation is gone.");
  if (!thread) {
    if (!create) fail(404, "not_found", "This conversation is gone.");
    thread = { id: threadId, userId, events: [], turns: [], watchers: new Set() };
    threads.set(threadId, thread);
  }
  return thread;
}

function knownThread(ctx, userId) {
  const threadId = threadIdOf(ctx.url.searchParams.get("threadId"));
  return assistantOf(ctx.state).threads.has(threadId) ? threadOf(ctx, userId, threadId) : null;
}

// Each event carries its position, which a reader gives back as `after`.
function emit(thread, event) {
  thread.events.push({ ...event, seq: thread.events.length + 1 });
  for (const watcher of thread.watchers) watcher();
}

function pathValue(root, path) {
  let value = root;
  for (const part of path) {
    if (value === null || value === undefined) return undefined;
    value = value[part];
  }
  return value;
}

function lookup(turn, name) {
  if (Object.hasOwn(turn.vars, name)) return turn.vars[name];
  const [callId, ...path] = name.split(".");
  const result = turn.results.get(callId);
  return result === undefined ? undefined : pathValue(result, path);
}

const NAME = /\{\{([^{}]+)\}\}/g;

function fill(turn, value) {
  if (typeof value === "string") {
    const whole = /^\{\{([^{}]+)\}\}$/.exec(value);
    if (whole) return lookup(turn, whole[1]) ?? null;
    return value.replace(NAME, (_, name) => {
      const found = lookup(turn, name);
      return found === undefined || found === null ? "" : typeof found === "string" ? found : JSON.stringify(found);
    });
  }
  if (Array.isArray(value)) return value.map((item) => fill(turn, item));
  if (value !== null && typeof value === "object") {
    if (Array.isArray(value.$repeat)) return String(value.$repeat[0]).repeat(Number(value.$repeat[1]));
    return Object.fromEntries(Object.entries(value).map(([key, item]) => [key, fill(turn, item)]));
  }
  return value;
}

function chooseScript(store, text) {
  if (store.next) {
    const { name, vars } = store.next;
    store.next = null;
    return { script: store.scripts.find((script) => script.name === name), vars };
  }
  const script = store.scripts.find((candidate) => candidate.match && new RegExp(candidate.match, "i").test(text));
  return { script: script ?? { name: "fallback", steps: [], answer: FALLBACK_ANSWER }, vars: {} };
}

function questionOf(turn) {
  const { questionId, text, choices } = turn.question;
  return { questionId, text, choices };
}

// The turn's next step asks for its calls; after the last, the answer ends it.
function advance(thread, turn) {
  const step = turn.script.steps[turn.step];
  if (step === undefined) {
    emit(thread, { type: "text", turnId: turn.id, text: fill(turn, turn.script.answer ?? "") });
    emit(thread, { type: "done", turnId: turn.id });
    turn.state = "done";
    return;
  }
  turn.step += 1;
  if (step.ask) {
    const { id, text, choices = [] } = step.ask;
    turn.question = { questionId: `${turn.id}-q${turn.step}`, key: id ?? null, text: fill(turn, text), choices: fill(turn, choices) };
    emit(thread, { type: "question", turnId: turn.id, ...questionOf(turn) });
    return;
  }
  turn.pending = step.calls.map((call, index) => ({
    callId: `${turn.id}-${turn.step}-${index + 1}${call.id ? `-${call.id}` : ""}`,
    key: call.id ?? null,
    name: call.name,
    arguments: fill(turn, call.arguments ?? {}),
    ...(call.cursor === undefined ? {} : { cursor: fill(turn, call.cursor) }),
    expect: call.expect ?? null,
  }));
  for (const call of turn.pending) {
    const { callId, name, arguments: args, cursor } = call;
    emit(thread, { type: "tool_call", turnId: turn.id, callId, name, arguments: args, ...(cursor === undefined ? {} : { cursor }) });
  }
}

function startTurn(ctx, userId) {
  const body = ctx.body ?? {};
  const thread = threadOf(ctx, userId, threadIdOf(body.threadId), true);
  const text = typeof body.text === "string" ? body.text.trim() : "";
  if (text === "" || text.length > MAX_MESSAGE) fail(400, "invalid_message", "Type a question of up to 8,000 characters.");
  const requestId = typeof body.requestId === "string" ? body.requestId : null;
  const again = requestId && thread.turns.find((turn) => turn.requestId === requestId);
  if (again) return { json: { turnId: again.id, duplicate: true } };
  if (thread.turns.some((turn) => turn.state === "running")) fail(409, "busy", "Wait for the answer you asked for first.");
  const { script, vars } = chooseScript(assistantOf(ctx.state), text);
  const turn = {
    id: `turn-${randomUUID()}`,
    requestId,
    text,
    context: body.context ?? null,
    script,
    vars,
    step: 0,
    pending: [],
    results: new Map(),
    reported: [],
    question: null,
    state: "running",
  };
  thread.turns.push(turn);
  emit(thread, { type: "message", turnId: turn.id, text });
  advance(thread, turn);
  return { json: { turnId: turn.id, duplicate: false } };
}

function matches(expect, result) {
  if (!expect) return true;
  if (expect.ok !== undefined && expect.ok !== (result.ok === true)) return false;
  return expect.code === undefined || expect.code === result.error?.code;
}

function toolResult(ctx, userId) {
  const body = ctx.body ?? {};
  const thread = threadOf(ctx, userId, threadIdOf(body.threadId));
  const result = body.result;
  if (result === null || typeof result !== "object" || typeof result.callId !== "string") fail(400, "invalid_result", "Send the result of one tool call.");
  const turn = thread.turns.find((candidate) => candidate.pending.some((call) => call.callId === result.callId));
  if (!turn || turn.state !== "running") fail(409, "not_waiting", "No tool call is waiting for that result.");
  const call = turn.pending.find((candidate) => candidate.callId === result.callId);
  turn.pending = turn.pending.filter((candidate) => candidate !== call);
  turn.reported.push({ callId: call.callId, name: call.name, result });
  if (!matches(call.expect, result)) {
    assistantOf(ctx.state).mismatches.push({ turnId: turn.id, callId: call.callId, name: call.name, expect: call.expect, result });
  }
  const value = result.ok === true ? result.value : { error: result.error ?? null };
  turn.results.set(call.callId, value);
  if (call.key) turn.results.set(call.key, value);
  if (turn.pending.length === 0) advance(thread, turn);
  return { json: { accepted: true } };
}

function answer(ctx, userId) {
  const body = ctx.body ?? {};
  const thread = threadOf(ctx, userId, threadIdOf(body.threadId));
  const text = typeof body.answer === "string" ? body.answer.trim() : "";
  if (text === "" || text.length > MAX_MESSAGE) fail(400, "invalid_answer", "Type an answer of up to 8,000 characters.");
  const turn = thread.turns.find((candidate) => candidate.state === "running" && candidate.question?.questionId === body.questionId);
  if (!turn) fail(409, "not_waiting", "That question has already been answered.");
  const { questionId, key } = turn.question;
  turn.question = null;
  if (key) turn.vars = { ...turn.vars, [key]: text };
  emit(thread, { type: "answer", turnId: turn.id, questionId, text });
  advance(thread, turn);
  return { json: { accepted: true } };
}

function cancel(ctx, userId) {
  const thread = threadOf(ctx, userId, threadIdOf(ctx.body?.threadId));
  const turn = thread.turns.find((candidate) => candidate.id === ctx.body?.turnId);
  if (!turn) fail(404, "not_found", "No such question in this conversation.");
  if (turn.state === "running") {
    turn.state = "cancelled";
    turn.pending = [];
    turn.question = null;
    emit(thread, { type: "done", turnId: turn.id, cancelled: true });
  }
  return { json: { cancelled: true } };
}

function batchAfter(thread, after) {
  const from = Number.isSafeInteger(after) && after > 0 ? after : 0;
  return { events: thread.events.slice(from), next: thread.events.length, more: false };
}

function ticket(ctx, userId) {
  const thread = threadOf(ctx, userId, threadIdOf(ctx.body?.threadId), true);
  const value = `assistant.${newToken(24)}`;
  const expiresAt = now(ctx.state) + TICKET_MS;
  assistantOf(ctx.state).tickets.set(value, { threadId: thread.id, userId, expiresAt });
  return { json: { address: `${ctx.origin}${REALTIME_PATH}`, query: EVENTS_QUERY, ticket: value, expiresAt } };
}

// A subscription sends what is already past `after`, then each later event, as
// batches; the subscriber renews from the batch's `next`.
function subscribe(ctx) {
  const { query, args } = ctx.body ?? {};
  if (query !== EVENTS_QUERY) fail(404, "not_found", `No query ${query}.`);
  const held = assistantOf(ctx.state).tickets.get(args?.ticket);
  if (!held || held.expiresAt <= now(ctx.state) || held.threadId !== args?.threadId) fail(401, "UNAUTHORIZED", "The ticket is not valid.");
  const thread = threadOf(ctx, held.userId, held.threadId);
  const { response, request } = ctx;
  response.writeHead(200, { ...corsHeaders(request), "content-type": "text/event-stream", "cache-control": "no-store" });
  let sent = Number.isSafeInteger(args.after) ? args.after : 0;
  const watcher = () => {
    if (thread.events.length <= sent) return;
    const batch = batchAfter(thread, sent);
    sent = batch.next;
    response.write(`data: ${JSON.stringify({ events: batch.events, next: batch.next })}\n\n`);
  };
  thread.watchers.add(watcher);
  request.on("close", () => thread.watchers.delete(watcher));
  watcher();
  return { streamed: true };
}

const ROUTES = {
  "POST /turn": startTurn,
  "POST /ticket": ticket,
  // A conversation nobody has asked anything in yet has no events and no questions.
  "GET /events": (ctx, userId) => {
    const thread = knownThread(ctx, userId);
    return { json: thread ? batchAfter(thread, Number(ctx.url.searchParams.get("after") ?? 0)) : { events: [], next: 0, more: false } };
  },
  "GET /pending": (ctx, userId) => {
    const thread = threadOf(ctx, userId, threadIdOf(ctx.url.searchParams.get("threadId")));
    const calls = thread.turns.flatMap((turn) =>
      turn.state === "running"
        ? turn.pending.map(({ callId, name, arguments: args, cursor }) => ({ turnId: turn.id, callId, name, arguments: args, ...(cursor === undefined ? {} : { cursor }) }))
        : [],
    );
    return { json: { calls } };
  },
  "GET /questions": (ctx, userId) => {
    const turns = knownThread(ctx, userId)?.turns ?? [];
    const questions = turns.filter((turn) => turn.state === "running" && turn.question).map((turn) => ({ turnId: turn.id, ...questionOf(turn) }));
    return { json: { questions } };
  },
  "POST /answer": answer,
  "POST /tool-result": toolResult,
  "POST /cancel": cancel,
  "POST /thread/delete": (ctx, userId) => {
    const threadId = threadIdOf(ctx.body?.threadId);
    const threads = assistantOf(ctx.state).threads;
    if (threads.get(threadId)?.userId === userId) threads.delete(threadId);
    return { json: { deleted: true } };
  },
  "POST /change": (ctx, userId) => {
    assistantOf(ctx.state).changes.push({ userId, ...(ctx.body ?? {}) });
    return { json: { accepted: true } };
  },
};

/** The assistant's routes, or null for a path that is not one of them. */
export function assistantRoute(ctx) {
  if (ctx.method === "POST" && ctx.path === `${REALTIME_PATH}/subscribe`) return subscribe(ctx);
  const handler = ROUTES[`${ctx.method} ${ctx.path.slice("/api/assistant".length)}`];
  if (!handler) return null;
  return handler(ctx, requireSession(ctx).user.id);
}
