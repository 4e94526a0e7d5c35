// A conversation as its events tell it, for a page that did not see it happen:
// the person's words, the assistant's words and questions in the order the
// service kept them, and each change set's card where its tool call asked for
// it. A change set no tool call of these events made (the undo a card
// proposed) follows the words.
import type { AssistantEvent } from "@/online/assistant-transport";
import type { ChangeRecord } from "./change-record";
import type { ThreadItem } from "./threads";

const CHANGE_TOOLS: ReadonlySet<unknown> = new Set(["change.propose", "change.undo"]);

const textOf = (value: unknown): string | null => (typeof value === "string" ? value : null);

export function toldThread(events: readonly AssistantEvent[], openQuestions: ReadonlySet<unknown>, changes: readonly ChangeRecord[], key: () => string): ThreadItem[] {
  const items: ThreadItem[] = [];
  // The tool call each card belongs to, and where its card goes.
  const cardAt = new Map<string, number>();
  for (const event of events) {
    const turnId = textOf(event.turnId) ?? "";
    const text = textOf(event.text);
    if (event.type === "message" && text !== null) {
      items.push({ kind: "question", key: key(), text });
    } else if (event.type === "text" && text !== null) {
      const last = items.at(-1);
      if (last?.kind === "answer" && last.turnId === turnId) items[items.length - 1] = { ...last, text: last.text + text };
      else items.push({ kind: "answer", key: key(), turnId, text });
    } else if (event.type === "question" && text !== null && typeof event.questionId === "string") {
      const choices = Array.isArray(event.choices) ? event.choices.filter((choice): choice is string => typeof choice === "string") : [];
      const state = openQuestions.has(event.questionId) ? "open" : "closed";
      items.push({ kind: "asked", key: key(), turnId, questionId: event.questionId, text, choices, state });
    } else if (event.type === "answer" && text !== null) {
      const at = items.findIndex((item) => item.kind === "asked" && item.questionId === event.questionId);
      const asked = items[at];
      if (asked?.kind === "asked") items[at] = { ...asked, state: "answered" };
      items.push({ kind: "question", key: key(), text });
    } else if (event.type === "error" && typeof event.message === "string") {
      items.push({ kind: "error", key: key(), text: event.message });
    } else if (event.type === "tool_call" && CHANGE_TOOLS.has(event.name) && typeof event.callId === "string") {
      cardAt.set(event.callId, items.length);
      items.push({ kind: "change", key: key(), changeId: "" });
    }
  }
  const later: ThreadItem[] = [];
  for (const change of changes) {
    const at = change.request.callId === undefined ? undefined : cardAt.get(change.request.callId);
    const card = items[at ?? -1];
    if (at !== undefined && card?.kind === "change" && card.changeId === "") items[at] = { ...card, changeId: change.id };
    else later.push({ kind: "change", key: key(), changeId: change.id });
  }
  // A tool call whose change set the book no longer shows the person leaves no card.
  return [...items.filter((item) => item.kind !== "change" || item.changeId !== ""), ...later];
}
