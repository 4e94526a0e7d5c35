// The open book's way to the assistant: the web service's turns and events for
// this book, and the engine's assistant client for the tool calls.
import { activeBusiness } from "@/device/businesses";
import { assistantDb, type DbMethod } from "@/engine/client";
import { HttpTransport } from "@/online/assistant-transport";
import type { ThreadSource, TurnService } from "./threads";

let transport: HttpTransport | null = null;
let service: TurnService | null = null;

function transportOf(): HttpTransport {
  if (transport === null) {
    const business = activeBusiness();
    const cloud = business.mode === "cloud";
    transport = new HttpTransport({
      bookId: cloud && business.bookId ? business.bookId : business.id,
      bookKind: cloud ? "cloud" : "device",
    });
  }
  return transport;
}

// The client answers any name with a call, except the one that would make it
// look like a promise; a tool of that name is refused as the engine refuses the
// names it does not serve the assistant.
const callAssistant = (method: string, args: unknown[]): Promise<unknown> => {
  const run = (assistantDb as Record<string, DbMethod | undefined>)[method];
  return run ? run(...args) : Promise.reject({ code: "OUT_OF_COVERAGE", message: "This method is not available through the assistant." });
};

/** The page's one service of the open book, made on first use. */
export function assistantService(): TurnService {
  if (service === null) {
    const http = transportOf();
    service = {
      startTurn: (input, signal) => http.startTurn(input, signal),
      events: (threadId, turnId, after, signal) => http.events(threadId, turnId, after, signal),
      toolResult: (threadId, result) => http.toolResult(threadId, result),
      cancel: (threadId, turnId) => http.cancel(threadId, turnId),
      answer: (threadId, questionId, answer) => http.answer({ threadId, questionId, answer }),
      call: callAssistant,
    };
  }
  return service;
}

/** A conversation told again: the service's events and open questions, and the person's own reads. */
export function threadSource(read: (method: string, args: unknown[]) => Promise<unknown>): ThreadSource {
  const http = transportOf();
  return { history: (threadId) => http.history(threadId), questions: (threadId) => http.questions(threadId), read };
}

/** Tells the service what became of a change; the decision stands whatever it answers. */
export function reportDecision(threadId: string, changeId: string, status: string): void {
  void transportOf()
    .reportChange({ threadId, changeId, status })
    .catch(() => {});
}

/** The book's context the assistant starts each turn from, with the thread's facts. */
export function bookContextFor(threadId: string): Promise<unknown> {
  return callAssistant("aiBookContext", [threadId]);
}
