// The conversations of this page: what the person asked, what the assistant
// answered, and the change sets it proposed, kept while the page lives. A turn
// sends the question with the book's context, then follows the turn's events:
// each tool call runs through the engine and its result goes back, until the
// service says the turn is done.
import { useSyncExternalStore } from "react";
import type { AssistantEvent } from "@/online/assistant-transport";
import { isChangeRecord, type ChangeRecord } from "./change-record";
import { runToolCall, type AssistantCall } from "./tool-loop";

export type ThreadItem =
  | { kind: "question"; key: string; text: string }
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
  call: AssistantCall;
}

const THREAD_ID = /^[\w-]{1,64}$/;
// As many recent messages as the engine reads for a proposal's evidence.
const TYPED_MESSAGES = 32;
const TYPED_MESSAGE_CHARS = 8_000;

const threads = new Map<string, Thread>();
const running = new Map<string, { controller: AbortController; turnId: string | null }>();
const listeners = new Set<() => void>();
let keys = 0;

export function isThreadId(value: unknown): value is string {
  return typeof value === "string" && THREAD_ID.test(value);
}

export function newThreadId(): string {
  return crypto.randomUUID();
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

const key = () => `item-${(keys += 1)}`;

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

function typedMessages(thread: Thread): string[] {
  return thread.items
    .filter((item): item is Extract<ThreadItem, { kind: "question" }> => item.kind === "question")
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
        { callId: String(event.callId), turnId, name: event.name, arguments: event.arguments },
        { threadId: id, typedMessages: typedMessages(threadOf(id)) },
      );
      if (outcome.change) putChange(id, outcome.change);
      await service.toolResult(id, outcome.result);
    } else if (event.type === "text" && typeof event.text === "string") {
      addAnswerText(id, turnId, event.text);
    } else if (event.type === "error") {
      addItem(id, { kind: "error", key: key(), text: typeof event.message === "string" ? event.message : messageOf(null) });
    }
  }
}

const restored = new Set<string>();

/**
 * A conversation this page has not seen (after a reload, or a link) shows the
 * change sets the person has in it, oldest first, so they can still be decided
 * or undone; the words of the conversation stay with the service.
 */
export async function restoreChanges(id: string, read: (method: string, args: unknown[]) => Promise<unknown>): Promise<void> {
  if (restored.has(id) || threadOf(id).items.length > 0) return;
  restored.add(id);
  const context = (await read("aiBookContext", [id])) as { facts?: { changes?: { id: string }[] } } | null;
  const newestFirst = context?.facts?.changes ?? [];
  for (const { id: changeId } of [...newestFirst].reverse()) {
    const record = await read("aiChangeGet", [changeId]);
    if (isChangeRecord(record)) putChange(id, record);
  }
}

/** Asks `text` in the thread and follows the turn to its end; one turn at a time. */
export async function ask(service: TurnService, id: string, text: string, context: () => Promise<unknown>): Promise<void> {
  const question = text.trim();
  if (question === "" || threadOf(id).busy) return;
  const controller = new AbortController();
  const turn = { controller, turnId: null as string | null };
  running.set(id, turn);
  addItem(id, { kind: "question", key: key(), text: question });
  update(id, () => ({ busy: true }));
  try {
    const input = { threadId: id, text: question, requestId: crypto.randomUUID(), context: await context() };
    const { turnId } = await service.startTurn(input, controller.signal);
    turn.turnId = turnId;
    await follow(service, id, turnId, controller.signal);
  } catch (error) {
    if (!controller.signal.aborted) addItem(id, { kind: "error", key: key(), text: messageOf(error) });
  } finally {
    running.delete(id);
    update(id, () => ({ busy: false }));
  }
}

/** Stops the thread's turn: the service is told, and whatever it sends later is not read. */
export function stop(service: TurnService, id: string) {
  const turn = running.get(id);
  if (!turn) return;
  turn.controller.abort();
  if (turn.turnId !== null) void service.cancel(id, turn.turnId).catch(() => {});
}
