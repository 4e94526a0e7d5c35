// The conversations of this page: what the person asked, what the assistant
// answered or asked back, and the change sets it proposed, kept while the page
// lives. A turn sends the question with the book's context, then follows the
// turn's events: each tool call runs through the engine and its result goes
// back, a question waits for the person's answer, until the service says the
// turn is done. A conversation this page did not start is told again from the
// events the service keeps.
import { useSyncExternalStore } from "react";
import type { AssistantEvent } from "@/online/assistant-transport";
import { isChangeRecord, type ChangeRecord } from "./change-record";
import { toldThread } from "./told-thread";
import { runToolCall, type AssistantCall } from "./tool-loop";

/** Where the assistant's question stands: waiting, its answer on the way, answered, or no longer asked. */
export type AskedState = "open" | "sending" | "answered" | "closed";

export type ThreadItem =
  /**
   * What the person said: a message, or the answer to the assistant's
   * question. `typed` marks what the person typed on this page; words the
   * service tells (a conversation read back, an answer the page did not send)
   * are shown but never count as the person's own.
   */
  | { kind: "question"; key: string; text: string; typed?: true }
  /** `sent` is the answer this page is sending, while it is on its way. */
  | { kind: "asked"; key: string; turnId: string; questionId: string; text: string; choices: string[]; state: AskedState; sent?: string }
  | { kind: "answer"; key: string; turnId: string; text: string }
  | { kind: "change"; key: string; changeId: string }
  | { kind: "error"; key: string; text: string };

export interface Thread {
  id: string;
  items: ThreadItem[];
  changes: Readonly<Record<string, ChangeRecord>>;
  busy: boolean;
  /** The position after the last event read, for the next turn's reading. */
  position: number;
}

/** What a turn talks to: the service's turns and events, and the engine as the assistant. */
export interface TurnService {
  startTurn(input: unknown, signal?: AbortSignal): Promise<{ turnId: string }>;
  events(threadId: string, turnId: string, after: number, signal: AbortSignal): AsyncIterable<AssistantEvent>;
  toolResult(threadId: string, result: unknown): Promise<unknown>;
  cancel(threadId: string, turnId: string): Promise<unknown>;
  answer(threadId: string, questionId: string, answer: string): Promise<unknown>;
  call: AssistantCall;
}

/** Where a conversation opened afresh is read back from: the service's events and open questions, and the person's engine. */
export interface ThreadSource {
  history(threadId: string): Promise<{ events: AssistantEvent[]; next: number }>;
  questions(threadId: string): Promise<unknown[]>;
  read(method: string, args: unknown[]): Promise<unknown>;
}

const THREAD_ID = /^[\w-]{1,64}$/;
// As many recent messages as the engine reads for a proposal's evidence.
const TYPED_MESSAGES = 32;
const TYPED_MESSAGE_CHARS = 8_000;

const threads = new Map<string, Thread>();
const running = new Map<string, { controller: AbortController; turnId: string | null }>();
const listeners = new Set<() => void>();
let keys = 0;
// Conversations begun on this page: the service has nothing of them to tell again.
const madeHere = new Set<string>();

export function isThreadId(value: unknown): value is string {
  return typeof value === "string" && THREAD_ID.test(value);
}

export function newThreadId(): string {
  const id = crypto.randomUUID();
  madeHere.add(id);
  return id;
}

let current: string | null = null;

/** The conversation the bar and the assistant screen carry on, until another is chosen. */
export function currentThreadId(): string {
  current ??= newThreadId();
  return current;
}

export function setCurrentThread(id: string) {
  current = id;
}

function emptyThread(id: string): Thread {
  return { id, items: [], changes: {}, busy: false, position: 0 };
}

export function threadOf(id: string): Thread {
  let thread = threads.get(id);
  // One record per thread, so a screen that reads it twice sees the same one.
  if (!thread) {
    thread = emptyThread(id);
    threads.set(id, thread);
  }
  return thread;
}

function update(id: string, change: (thread: Thread) => Partial<Thread>) {
  const thread = threadOf(id);
  threads.set(id, { ...thread, ...change(thread) });
  for (const listener of listeners) listener();
}

export const key = () => `item-${(keys += 1)}`;

function addItem(id: string, item: ThreadItem) {
  update(id, (thread) => ({ items: [...thread.items, item] }));
}

/** The change's latest record in its thread; a new one gets its card. */
export function putChange(id: string, change: ChangeRecord) {
  update(id, (thread) => ({
    changes: { ...thread.changes, [change.id]: change },
    items: thread.changes[change.id] ? thread.items : [...thread.items, { kind: "change", key: key(), changeId: change.id }],
  }));
}

function addAnswerText(id: string, turnId: string, text: string) {
  update(id, (thread) => {
    const last = thread.items.at(-1);
    if (last?.kind === "answer" && last.turnId === turnId) {
      return { items: [...thread.items.slice(0, -1), { ...last, text: last.text + text }] };
    }
    return { items: [...thread.items, { kind: "answer", key: key(), turnId, text }] };
  });
}

export function useThread(id: string): Thread {
  return useSyncExternalStore(
    (listener) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    () => threadOf(id),
  );
}

function askedOf(thread: Thread, questionId: string) {
  return thread.items.find((item): item is Extract<ThreadItem, { kind: "asked" }> => item.kind === "asked" && item.questionId === questionId);
}

/** The assistant's question the person can answer now, if any. */
export function openQuestion(thread: Thread) {
  return thread.items.findLast((item): item is Extract<ThreadItem, { kind: "asked" }> => item.kind === "asked" && (item.state === "open" || item.state === "sending"));
}

function setAsked(id: string, questionId: string, state: AskedState, answer?: { text: string; sentHere: boolean }) {
  update(id, (thread) => {
    const asked = askedOf(thread, questionId);
    // An answer is shown once, whether the page sent it or the events tell it.
    if (!asked || asked.state === "answered") return {};
    const sent = state === "sending" ? answer?.text : undefined;
    const items = thread.items.map((item) => (item === asked ? { ...asked, state, sent } : item));
    if (state === "sending" || answer === undefined) return { items };
    // The events may tell the page's own answer before its sending returns:
    // it is the person's only if it is what this page is sending.
    // A choice the service offered is its own words, tapped or typed alike.
    const offered = asked.choices.includes(answer.text);
    const typed = !offered && (answer.sentHere || (asked.state === "sending" && asked.sent === answer.text));
    return { items: [...items, typed ? { kind: "question", key: key(), text: answer.text, typed } : { kind: "question", key: key(), text: answer.text }] };
  });
}

function addAsked(id: string, turnId: string, event: AssistantEvent) {
  const { questionId, text, choices } = event;
  if (typeof questionId !== "string" || typeof text !== "string" || askedOf(threadOf(id), questionId)) return;
  const offered = Array.isArray(choices) ? choices.filter((choice): choice is string => typeof choice === "string") : [];
  addItem(id, { kind: "asked", key: key(), turnId, questionId, text, choices: offered, state: "open" });
}

// The person's own words, which alone may unlock a hidden name for the
// assistant's searches and stand as a proposal's evidence: the service can
// tell any words, so only what was typed on this page counts.
function typedMessages(thread: Thread): string[] {
  return thread.items
    .filter((item): item is Extract<ThreadItem, { kind: "question" }> => item.kind === "question" && item.typed === true)
    .slice(-TYPED_MESSAGES)
    .map((item) => item.text.slice(0, TYPED_MESSAGE_CHARS));
}

function messageOf(error: unknown): string {
  return error instanceof Error && error.message !== "" ? error.message : "Tavoro's assistant had a problem. Try again in a moment.";
}

async function follow(service: TurnService, id: string, turnId: string, signal: AbortSignal) {
  for await (const event of service.events(id, turnId, threadOf(id).position, signal)) {
    if (typeof event.seq === "number" && event.seq > threadOf(id).position) update(id, () => ({ position: event.seq as number }));
    if (event.turnId !== undefined && event.turnId !== turnId) continue;
    if (event.type === "tool_call") {
      const outcome = await runToolCall(
        service.call,
        { callId: String(event.callId), turnId, name: event.name, arguments: event.arguments, cursor: event.cursor },
        { threadId: id, typedMessages: typedMessages(threadOf(id)) },
      );
      if (outcome.change) putChange(id, outcome.change);
      await service.toolResult(id, outcome.result);
    } else if (event.type === "text" && typeof event.text === "string") {
      addAnswerText(id, turnId, event.text);
    } else if (event.type === "question") {
      addAsked(id, turnId, event);
    } else if (event.type === "answer" && typeof event.questionId === "string" && typeof event.text === "string") {
      setAsked(id, event.questionId, "answered", { text: event.text, sentHere: false });
    } else if (event.type === "error") {
      addItem(id, { kind: "error", key: key(), text: typeof event.message === "string" ? event.message : messageOf(null) });
    }
  }
}

const restored = new Set<string>();

/**
 * A conversation this page has not seen (after a reload, or a link) is told
 * again from the service's events: the person's messages and answers, the
 * assistant's words and questions (still answerable while the service waits on
 * them), and the change sets the person has in it as they stand now, each
 * where its proposal was made.
 */
export async function restoreThread(source: ThreadSource, id: string): Promise<void> {
  if (restored.has(id) || madeHere.has(id) || threadOf(id).items.length > 0) return;
  restored.add(id);
  // Words that cannot be read back leave the change sets, which the book keeps.
  const [told, open] = await Promise.all([
    source.history(id).catch(() => ({ events: [], next: 0 })),
    source.questions(id).catch(() => []),
  ]);
  const openIds = new Set(open.map((question) => (question as { questionId?: unknown } | null)?.questionId).filter((value) => typeof value === "string"));
  const context = (await source.read("aiBookContext", [id]).catch(() => null)) as { facts?: { changes?: { id: string }[] } } | null;
  const changes: ChangeRecord[] = [];
  for (const { id: changeId } of [...(context?.facts?.changes ?? [])].reverse()) {
    const record = await source.read("aiChangeGet", [changeId]);
    if (isChangeRecord(record)) changes.push(record);
  }
  const rebuilt = toldThread(told.events, openIds, changes, key);
  // Whatever the person began while this was read comes after it.
  update(id, (thread) => ({
    items: [...rebuilt, ...thread.items],
    changes: { ...Object.fromEntries(changes.map((change) => [change.id, change])), ...thread.changes },
    position: Math.max(thread.position, told.next),
  }));
}

/** Follows the turn `start` names to its end, with the thread busy meanwhile. */
async function runTurn(service: TurnService, id: string, start: (signal: AbortSignal) => Promise<string>): Promise<void> {
  const controller = new AbortController();
  const turn = { controller, turnId: null as string | null };
  running.set(id, turn);
  update(id, () => ({ busy: true }));
  try {
    turn.turnId = await start(controller.signal);
    await follow(service, id, turn.turnId, controller.signal);
  } catch (error) {
    if (!controller.signal.aborted) addItem(id, { kind: "error", key: key(), text: messageOf(error) });
  } finally {
    running.delete(id);
    // A turn stopped or broken off asks nothing any more.
    update(id, (thread) => ({
      busy: false,
      items: thread.items.map((item) => (item.kind === "asked" && item.turnId === turn.turnId && item.state !== "answered" ? { ...item, state: "closed" } : item)),
    }));
  }
}

/** Asks `text` in the thread and follows the turn to its end; one turn at a time. */
export async function ask(service: TurnService, id: string, text: string, context: () => Promise<unknown>): Promise<void> {
  const question = text.trim();
  if (question === "" || threadOf(id).busy) return;
  addItem(id, { kind: "question", key: key(), text: question, typed: true });
  await runTurn(service, id, async (signal) => {
    const input = { threadId: id, text: question, requestId: crypto.randomUUID(), context: await context() };
    return (await service.startTurn(input, signal)).turnId;
  });
}

/**
 * Sends the person's answer to the assistant's question; the turn goes on
 * from it. A turn asked before this page opened is followed from here on.
 */
export async function answerQuestion(service: TurnService, id: string, questionId: string, text: string): Promise<void> {
  const answer = text.trim();
  const asked = askedOf(threadOf(id), questionId);
  if (answer === "" || asked?.state !== "open") return;
  setAsked(id, questionId, "sending", { text: answer, sentHere: true });
  try {
    await service.answer(id, questionId, answer);
  } catch (error) {
    setAsked(id, questionId, "open");
    addItem(id, { kind: "error", key: key(), text: messageOf(error) });
    return;
  }
  setAsked(id, questionId, "answered", { text: answer, sentHere: true });
  if (!running.has(id)) await runTurn(service, id, async () => asked.turnId);
}

/** Stops the thread's turn: the service is told, and whatever it sends later is not read. */
export function stop(service: TurnService, id: string) {
  const turn = running.get(id);
  if (!turn) return;
  turn.controller.abort();
  if (turn.turnId !== null) void service.cancel(id, turn.turnId).catch(() => {});
}
