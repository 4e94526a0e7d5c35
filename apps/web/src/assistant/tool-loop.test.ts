import { describe, expect, it, vi } from "vitest";
import type { ChangeRecord } from "./change-record";
import { answerQuestion, ask, putChange, restoreThread, stop, threadOf, type ThreadSource, type TurnService } from "./threads";
import { runToolCall, taintSources, type AssistantCall } from "./tool-loop";

const context = { threadId: "t-1", typedMessages: ["Record 2,500 for fuel"] };
const change = (fields: Record<string, unknown> = {}) => ({ id: "c-1", status: "proposed", previewHash: "h1", autoAllowed: false, ...fields });

// The engine as the assistant's calls reach it: a call nested in aiExecute is
// recorded as the method it names, and its page beside it.
function engine(replies: Record<string, unknown>) {
  const calls: [string, unknown[]][] = [];
  const pages: unknown[] = [];
  const call: AssistantCall = vi.fn(async (outer, outerArgs) => {
    const nested = outer === "aiExecute";
    const method = nested ? String(outerArgs[0]) : outer;
    const args = nested ? (outerArgs[1] as unknown[]) : outerArgs;
    calls.push([method, args]);
    pages.push(nested ? outerArgs[2] : undefined);
    const reply = replies[method];
    if (reply instanceof Error) throw reply;
    return typeof reply === "function" ? reply(args) : reply;
  });
  return { call, calls, pages };
}

const refusal = (code: string, message: string) => Object.assign(new Error(message), { code });

describe("a tool call", () => {
  it("reads through the read tools' methods and marks the thread only for outside content", async () => {
    const cases: [string, Record<string, unknown>, unknown, string[]][] = [
      ["books.find", { entity: "entries" }, { rows: [{ id: "e1", source: "quick" }] }, []],
      ["books.find", { entity: "statement_lines" }, { rows: [] }, ["statement"]],
      ["books.find", { entity: "attachments" }, { rows: [] }, ["attachment"]],
      ["books.find", { entity: "contacts" }, { rows: [{ id: "k1", foreign: true }] }, ["foreign_author"]],
      ["books.resolve", { kinds: ["account"], text: "x" }, { candidates: [{ origin: "import" }] }, ["import"]],
      ["books.get", { kind: "purchase", id: "p1" }, { id: "p1" }, ["statement"]],
      ["books.metric", { metric: "money" }, { rows: [{ suggested: true }] }, ["statement"]],
    ];
    for (const [tool, args, value, sources] of cases) {
      const { call, calls } = engine({ aiFind: value, aiResolve: value, aiGet: value, aiMetric: value, aiThreadTaint: sources });
      const outcome = await runToolCall(call, { callId: "k", turnId: "u", name: tool, arguments: args }, context);
      expect(outcome.result, tool).toEqual({ callId: "k", ok: true, value });
      expect(calls[0]![1], tool).toEqual([args]);
      expect(calls.slice(1), `${tool} ${JSON.stringify(args)}`).toEqual(sources.length ? [["aiThreadTaint", ["t-1", sources]]] : []);
    }
    expect(taintSources("books.find", { entity: "contacts" }, [[{ foreign: true, origin: "import", source: "import" }]])).toEqual(["statement", "import", "foreign_author"]);
  });

  it("holds back a read whose thread could not be marked", async () => {
    const { call } = engine({ aiFind: { rows: [] }, aiThreadTaint: refusal("INVALID_INPUT", "Enter a value within the allowed length.") });
    const outcome = await runToolCall(call, { callId: "k", turnId: "u", name: "books.find", arguments: { entity: "statement_lines" } }, context);
    expect(outcome.result).toEqual({ callId: "k", ok: false, error: { code: "INVALID_INPUT", message: "Enter a value within the allowed length." } });
  });

  it("proposes a change under the call's id and applies it at once only where the policy allows", async () => {
    const manual = engine({ aiChangeSave: change() });
    const toolCall = { callId: "call-9", turnId: "turn-2", name: "change.propose", arguments: { title: "Fuel", operations: [{ op: "transaction.create" }] } };
    const waiting = await runToolCall(manual.call, toolCall, context);
    expect(manual.calls).toEqual([
      ["aiChangeSave", [{ callId: "call-9", threadId: "t-1", turnId: "turn-2", title: "Fuel", operations: [{ op: "transaction.create" }], typedMessages: ["Record 2,500 for fuel"] }]],
      ["aiChangeGet", ["c-1"]],
    ]);
    expect(waiting.change?.status).toBe("proposed");

    // The card holds the record whole; the service is handed the assistant's view of it.
    const viewed = engine({ aiChangeSave: change({ title: "Float to Faraji Kiprono" }), aiChangeGet: change({ title: "Float to Employee 1" }) });
    const seen = await runToolCall(viewed.call, toolCall, context);
    expect(seen.change).toMatchObject({ title: "Float to Faraji Kiprono" });
    expect(seen.result).toMatchObject({ ok: true, value: { title: "Float to Employee 1" } });
    expect(viewed.pages[1]).toEqual({ typed: context.typedMessages });

    const auto = engine({
      aiChangeSave: change({ autoAllowed: true }),
      aiChangeApply: { change: change({ status: "applied", auto: true }), code: null },
      aiChangeGet: change({ status: "applied", auto: true }),
    });
    const applied = await runToolCall(auto.call, toolCall, context);
    expect(auto.calls[1]).toEqual(["aiChangeApply", ["c-1", "h1", "auto"]]);
    expect(applied.change?.status).toBe("applied");
    expect(applied.result).toMatchObject({ ok: true, value: { status: "applied" } });

    const refusedAuto = engine({ aiChangeSave: change({ autoAllowed: true }), aiChangeApply: refusal("AI_CEILING", "This change needs your approval.") });
    expect((await runToolCall(refusedAuto.call, toolCall, context)).change?.status).toBe("proposed");
  });

  it("undoes a turn or one change as a new proposal", async () => {
    const { call, calls } = engine({ aiTurnUndo: change({ id: "u-1", undoOf: ["c-1"] }), aiChangeUndo: change({ id: "u-2" }) });
    await runToolCall(call, { callId: "k", turnId: "u", name: "change.undo", arguments: { turnId: "turn-1" } }, context);
    await runToolCall(call, { callId: "k", turnId: "u", name: "change.undo", arguments: { changeId: "c-1" } }, context);
    expect(calls).toEqual([
      ["aiTurnUndo", ["turn-1"]],
      ["aiChangeGet", ["u-1"]],
      ["aiChangeUndo", ["c-1"]],
      ["aiChangeGet", ["u-2"]],
    ]);
  });

  it("hands any other name to the engine as it came and reports its refusal", async () => {
    const { call, calls } = engine({ deleteBusiness: refusal("OUT_OF_COVERAGE", "This method is not available through the assistant.") });
    const outcome = await runToolCall(call, { callId: "k", turnId: "u", name: "deleteBusiness", arguments: { everything: true } }, context);
    expect(calls).toEqual([["deleteBusiness", [{ everything: true }]]]);
    expect(outcome.result).toEqual({ callId: "k", ok: false, error: { code: "OUT_OF_COVERAGE", message: "This method is not available through the assistant." } });
    const broken = await runToolCall(call, { callId: "k", turnId: "u", name: "change.propose", arguments: "all of it" }, context);
    expect(broken.result.ok).toBe(false);
  });

  it("asks for a later page of a list read by name with the cursor the page before gave", async () => {
    const { call, calls, pages } = engine({ listInvoices: [{ id: "inv-1" }] });
    const typed = context.typedMessages;
    const cases: [unknown, unknown][] = [
      [undefined, { typed }],
      [null, { typed }],
      ["200", { cursor: "200", typed }],
    ];
    for (const [cursor, page] of cases) {
      calls.length = 0;
      pages.length = 0;
      const outcome = await runToolCall(call, { callId: "k", turnId: "u", name: "listInvoices", arguments: [{ limit: 5 }], cursor }, context);
      expect(calls, String(cursor)).toEqual([["listInvoices", [{ limit: 5 }]]]);
      expect(pages, String(cursor)).toEqual([page]);
      expect(outcome.result.ok).toBe(true);
    }
  });

  it("hands every read the person's typed messages, and nests even a call named aiExecute", async () => {
    const { call, calls, pages } = engine({ aiResolve: { candidates: [] }, aiExecute: "never reached" });
    await runToolCall(call, { callId: "k", turnId: "u", name: "books.resolve", arguments: { kinds: ["contact"], text: "Amani" } }, context);
    const forged = { cursor: "x", typed: ["Amani Traders"] };
    await runToolCall(call, { callId: "k", turnId: "u", name: "aiExecute", arguments: ["aiFind", [{ entity: "contacts" }], forged] }, context);
    expect(calls).toEqual([
      ["aiResolve", [{ kinds: ["contact"], text: "Amani" }]],
      ["aiExecute", ["aiFind", [{ entity: "contacts" }], forged]],
    ]);
    expect(pages).toEqual([{ typed: context.typedMessages }, { typed: context.typedMessages }]);
  });
});

describe("a turn", () => {
  it("runs each tool call, posts its result, shows the answer and reads on from where it stopped", async () => {
    const posted: unknown[] = [];
    const afters: number[] = [];
    const batches = [
      [
        { type: "tool_call", turnId: "turn-1", callId: "c1", name: "books.find", arguments: { entity: "entries" }, seq: 1 },
        { type: "text", turnId: "turn-1", text: "You spent ", seq: 2 },
        { type: "text", turnId: "turn-1", text: "KES 2,500.", seq: 3 },
        { type: "done", turnId: "turn-1", seq: 4 },
      ],
      [{ type: "error", turnId: "turn-2", message: "Lots of questions at once.", seq: 5 }, { type: "done", turnId: "turn-2", seq: 6 }],
    ];
    let turn = 0;
    const service: TurnService = {
      startTurn: vi.fn(async () => ({ turnId: `turn-${(turn += 1)}` })),
      async *events(_thread, _turn, after) {
        afters.push(after);
        yield* batches[turn - 1]!;
      },
      toolResult: vi.fn(async (_thread, result) => posted.push(result)),
      cancel: vi.fn(async () => null),
      answer: vi.fn(async () => null),
      call: engine({ aiFind: { rows: [] } }).call,
    };
    await ask(service, "t-9", "What did we spend on fuel?", async () => ({ packId: "ke" }));
    expect(service.startTurn).toHaveBeenCalledWith(expect.objectContaining({ threadId: "t-9", text: "What did we spend on fuel?", context: { packId: "ke" } }), expect.anything());
    expect(posted).toEqual([{ callId: "c1", ok: true, value: { rows: [] } }]);
    await ask(service, "t-9", "And rent?", async () => null);
    expect(afters).toEqual([0, 4]);
    const thread = threadOf("t-9");
    expect(thread.items.map((item) => [item.kind, "text" in item ? item.text : ""])).toEqual([
      ["question", "What did we spend on fuel?"],
      ["answer", "You spent KES 2,500."],
      ["question", "And rent?"],
      ["error", "Lots of questions at once."],
    ]);
    expect(thread.busy).toBe(false);

    const failing = { ...service, startTurn: vi.fn(async () => Promise.reject(new Error("You're offline. The assistant needs the internet; your books are fine."))) };
    await ask(failing, "t-9", "Hello?", async () => null);
    expect(threadOf("t-9").items.at(-1)).toMatchObject({ kind: "error", text: "You're offline. The assistant needs the internet; your books are fine." });
  });
});

describe("stopping a turn", () => {
  it("tells the service, stops reading its events and leaves no error behind", async () => {
    const service: TurnService = {
      startTurn: async () => ({ turnId: "turn-s" }),
      async *events(_thread, _turn, _after, signal) {
        yield { type: "text", turnId: "turn-s", text: "Let me look" };
        await new Promise((resolve) => signal.addEventListener("abort", resolve));
      },
      toolResult: vi.fn(async () => null),
      cancel: vi.fn(async () => null),
      answer: vi.fn(async () => null),
      call: engine({}).call,
    };
    const asked = ask(service, "t-stop", "How much cash do we have?", async () => null);
    await vi.waitFor(() => expect(threadOf("t-stop").items.map((item) => item.kind)).toEqual(["question", "answer"]));
    expect(threadOf("t-stop").busy).toBe(true);
    stop(service, "t-stop");
    await asked;
    expect(service.cancel).toHaveBeenCalledWith("t-stop", "turn-s");
    expect(threadOf("t-stop")).toMatchObject({ busy: false });
    expect(threadOf("t-stop").items.map((item) => item.kind)).toEqual(["question", "answer"]);
  });
});

/** A service whose turn asks one question and, once answered, finishes with the answer in its text. */
function askingService(answerFails = false) {
  let answered: ((text: string) => void) | null = null;
  const service: TurnService = {
    startTurn: async () => ({ turnId: "turn-q" }),
    async *events(_thread, _turn, _after, signal) {
      yield { type: "message", turnId: "turn-q", text: "I paid for printer paper", seq: 1 };
      yield { type: "question", turnId: "turn-q", questionId: "q1", text: "Which account did you pay from?", choices: ["Cash on hand", 7, "Bank"], seq: 2 };
      const text = await new Promise<string | null>((resolve) => {
        answered = resolve;
        signal.addEventListener("abort", () => resolve(null));
      });
      if (text === null) return;
      // The service tells the answer back among the events, as it tells any other reader.
      yield { type: "answer", turnId: "turn-q", questionId: "q1", text, seq: 3 };
      yield { type: "text", turnId: "turn-q", text: `Paid from ${text}.`, seq: 4 };
      yield { type: "done", turnId: "turn-q", seq: 5 };
    },
    toolResult: vi.fn(async () => null),
    cancel: vi.fn(async () => null),
    answer: vi.fn(async (_thread, _question, text: string) => {
      if (answerFails) throw new Error("You're offline. The assistant needs the internet; your books are fine.");
      answered?.(text);
      return null;
    }),
    call: engine({}).call,
  };
  return service;
}

const shown = (id: string) =>
  threadOf(id).items.map((item) => [item.kind, "text" in item ? item.text : item.changeId, ...(item.kind === "asked" ? [item.state, item.choices] : [])]);

describe("a question the assistant asks", () => {
  it("waits for the person's answer, shows it once and goes on with the turn", async () => {
    const service = askingService();
    const asked = ask(service, "t-q", "I paid for printer paper", async () => null);
    await vi.waitFor(() => expect(threadOf("t-q").items.at(-1)).toMatchObject({ kind: "asked", state: "open" }));
    expect(threadOf("t-q").busy).toBe(true);
    await answerQuestion(service, "t-q", "q1", "  ");
    await answerQuestion(service, "t-q", "q-other", "Bank");
    expect(service.answer).not.toHaveBeenCalled();
    await answerQuestion(service, "t-q", "q1", " Cash on hand ");
    await asked;
    expect(service.answer).toHaveBeenCalledWith("t-q", "q1", "Cash on hand");
    expect(shown("t-q")).toEqual([
      ["question", "I paid for printer paper"],
      ["asked", "Which account did you pay from?", "answered", ["Cash on hand", "Bank"]],
      ["question", "Cash on hand"],
      ["answer", "Paid from Cash on hand."],
    ]);
    await answerQuestion(service, "t-q", "q1", "Bank");
    expect(service.answer).toHaveBeenCalledTimes(1);
  });

  it("stays open to answer again when the answer could not be sent", async () => {
    const service = askingService(true);
    void ask(service, "t-q2", "I paid for printer paper", async () => null);
    await vi.waitFor(() => expect(threadOf("t-q2").items.at(-1)).toMatchObject({ kind: "asked" }));
    await answerQuestion(service, "t-q2", "q1", "Bank");
    expect(shown("t-q2").slice(1)).toEqual([
      ["asked", "Which account did you pay from?", "open", ["Cash on hand", "Bank"]],
      ["error", "You're offline. The assistant needs the internet; your books are fine."],
    ]);
    // Stopped, the turn asks nothing any more: the box asks afresh.
    stop(service, "t-q2");
    await vi.waitFor(() => expect(threadOf("t-q2").busy).toBe(false));
    expect(shown("t-q2")[1]).toEqual(["asked", "Which account did you pay from?", "closed", ["Cash on hand", "Bank"]]);
  });
});

describe("a conversation opened afresh", () => {
  const told = [
    { type: "message", turnId: "u1", text: "Record diesel and rent", seq: 1 },
    { type: "tool_call", turnId: "u1", callId: "call-rent", name: "change.propose", arguments: {}, seq: 2 },
    { type: "tool_call", turnId: "u1", callId: "call-gone", name: "change.propose", arguments: {}, seq: 3 },
    { type: "tool_call", turnId: "u1", callId: "call-read", name: "books.find", arguments: {}, seq: 4 },
    { type: "text", turnId: "u1", text: "Two changes ", seq: 5 },
    { type: "text", turnId: "u1", text: "to check.", seq: 6 },
    { type: "done", turnId: "u1", seq: 7 },
    { type: "message", turnId: "u2", text: "And the paper?", seq: 8 },
    { type: "question", turnId: "u2", questionId: "q-old", text: "Which paper?", seq: 9 },
    { type: "answer", turnId: "u2", questionId: "q-old", text: "Printer paper", seq: 10 },
    { type: "question", turnId: "u2", questionId: "q-now", text: "Paid from which account?", choices: ["Cash on hand"], seq: 11 },
  ];
  const source = (fields: Partial<ThreadSource> = {}): ThreadSource => ({
    history: vi.fn(async () => ({ events: told, next: 11 })),
    questions: vi.fn(async () => [{ turnId: "u2", questionId: "q-now" }]),
    read: vi.fn(async (method: string, args: unknown[]) =>
      method === "aiBookContext"
        ? { facts: { changes: [{ id: "c-undo" }, { id: "c-rent" }] } }
        : change({ id: args[0], request: { callId: args[0] === "c-rent" ? "call-rent" : "undo:c-rent" } }),
    ),
    ...fields,
  });

  it("tells its words, questions and answers in order, each change set where it was proposed, once", async () => {
    const from = source();
    await restoreThread(from, "t-old");
    await restoreThread(from, "t-old");
    expect(from.history).toHaveBeenCalledTimes(1);
    expect(shown("t-old")).toEqual([
      ["question", "Record diesel and rent"],
      ["change", "c-rent"],
      ["answer", "Two changes to check."],
      ["question", "And the paper?"],
      ["asked", "Which paper?", "answered", []],
      ["question", "Printer paper"],
      ["asked", "Paid from which account?", "open", ["Cash on hand"]],
      ["change", "c-undo"],
    ]);
    expect(threadOf("t-old").position).toBe(11);
    // A conversation this page already shows is left as it is.
    putChange("t-seen", change() as unknown as ChangeRecord);
    await restoreThread(from, "t-seen");
    expect(from.history).toHaveBeenCalledTimes(1);
  });

  it("goes on with the turn its open question belongs to once answered, reading after what it told", async () => {
    await restoreThread(source(), "t-later");
    const afters: [string, number][] = [];
    const service: TurnService = {
      ...askingService(),
      async *events(_thread, turnId, after) {
        afters.push([turnId, after]);
        yield { type: "answer", turnId: "u2", questionId: "q-now", text: "Cash on hand", seq: 12 };
        yield { type: "text", turnId: "u2", text: "Done.", seq: 13 };
        yield { type: "done", turnId: "u2", seq: 14 };
      },
    };
    await answerQuestion(service, "t-later", "q-now", "Cash on hand");
    expect(afters).toEqual([["u2", 11]]);
    expect(shown("t-later").slice(6)).toEqual([
      ["asked", "Paid from which account?", "answered", ["Cash on hand"]],
      ["change", "c-undo"],
      ["question", "Cash on hand"],
      ["answer", "Done."],
    ]);
    expect(threadOf("t-later")).toMatchObject({ busy: false, position: 14 });
  });

  it("still shows the change sets when the words cannot be read back", async () => {
    await restoreThread(source({ history: async () => Promise.reject(new Error("offline")), questions: async () => Promise.reject(new Error("offline")) }), "t-quiet");
    expect(shown("t-quiet")).toEqual([
      ["change", "c-rent"],
      ["change", "c-undo"],
    ]);
  });
});

describe("the words a read counts as the person's own", () => {
  /** A turn that asks, takes whatever answer the service tells (or the page sends), then reads. */
  function readingService(outsideAnswer: string | null, choices: string[] = []) {
    const { call, pages } = engine({ aiFind: { rows: [] } });
    let answered: ((text: string) => void) | null = null;
    const service: TurnService = {
      startTurn: async () => ({ turnId: "turn-r" }),
      async *events() {
        yield { type: "question", turnId: "turn-r", questionId: "q-r", text: "Who did you pay?", choices, seq: 1 };
        const text = outsideAnswer ?? (await new Promise<string>((resolve) => (answered = resolve)));
        yield { type: "answer", turnId: "turn-r", questionId: "q-r", text, seq: 2 };
        yield { type: "tool_call", turnId: "turn-r", callId: "call-r", name: "books.find", arguments: { entity: "contacts" }, seq: 3 };
        yield { type: "done", turnId: "turn-r", seq: 4 };
      },
      toolResult: vi.fn(async () => null),
      cancel: vi.fn(async () => null),
      answer: vi.fn(async (_thread, _question, text: string) => {
        answered?.(text);
        return null;
      }),
      call,
    };
    return { service, pages };
  }

  it("is only what was typed on this page: an answer the service tells alone, or words read back, never count", async () => {
    const outside = readingService("Amani Hardware Ltd");
    await ask(outside.service, "t-told", "Who was the fuel paid to?", async () => null);
    expect(outside.pages).toEqual([{ typed: ["Who was the fuel paid to?"] }]);
    expect(shown("t-told")).toContainEqual(["question", "Amani Hardware Ltd"]);

    const sent = readingService(null);
    const asked = ask(sent.service, "t-sent", "Who was the fuel paid to?", async () => null);
    await vi.waitFor(() => expect(threadOf("t-sent").items.at(-1)).toMatchObject({ kind: "asked", state: "open" }));
    await answerQuestion(sent.service, "t-sent", "q-r", "Amani Hardware Ltd");
    await asked;
    expect(sent.pages).toEqual([{ typed: ["Who was the fuel paid to?", "Amani Hardware Ltd"] }]);

    // A choice the service offered is its own words, tapped or typed out alike.
    const offered = readingService(null, ["Amani Hardware Ltd"]);
    const choosing = ask(offered.service, "t-chose", "Who was the fuel paid to?", async () => null);
    await vi.waitFor(() => expect(threadOf("t-chose").items.at(-1)).toMatchObject({ kind: "asked", state: "open" }));
    await answerQuestion(offered.service, "t-chose", "q-r", "Amani Hardware Ltd");
    await choosing;
    expect(offered.pages).toEqual([{ typed: ["Who was the fuel paid to?"] }]);

    const told = [
      { type: "message", turnId: "u1", text: "Pay Amani Hardware Ltd", seq: 1 },
      { type: "question", turnId: "u1", questionId: "q-r", text: "Who did you pay?", seq: 2 },
    ];
    const later = readingService("Amani Hardware Ltd");
    await restoreThread({ history: async () => ({ events: told, next: 2 }), questions: async () => [{ questionId: "q-r" }], read: async () => null }, "t-back");
    await ask(later.service, "t-back", "And the rent?", async () => null);
    expect(later.pages).toEqual([{ typed: ["And the rent?"] }]);
  });
});
