import { describe, expect, it, vi } from "vitest";
import type { ChangeRecord } from "./change-record";
import { ask, putChange, restoreChanges, stop, threadOf, type TurnService } from "./threads";
import { runToolCall, taintSources, type AssistantCall } from "./tool-loop";

const context = { threadId: "t-1", typedMessages: ["Record 2,500 for fuel"] };
const change = (fields: Record<string, unknown> = {}) => ({ id: "c-1", status: "proposed", previewHash: "h1", autoAllowed: false, ...fields });

function engine(replies: Record<string, unknown>) {
  const calls: [string, unknown[]][] = [];
  const call: AssistantCall = vi.fn(async (method, args) => {
    calls.push([method, args]);
    const reply = replies[method];
    if (reply instanceof Error) throw reply;
    return typeof reply === "function" ? reply(args) : reply;
  });
  return { call, calls };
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
    ]);
    expect(waiting.change?.status).toBe("proposed");

    const auto = engine({ aiChangeSave: change({ autoAllowed: true }), aiChangeApply: { change: change({ status: "applied", auto: true }), code: null } });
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
      ["aiChangeUndo", ["c-1"]],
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

describe("a conversation opened afresh", () => {
  it("shows the person's change sets in it, oldest first, once", async () => {
    const read = vi.fn(async (method: string, args: unknown[]) =>
      method === "aiBookContext" ? { facts: { changes: [{ id: "c-2" }, { id: "c-1" }] } } : change({ id: args[0] }),
    );
    await restoreChanges("t-old", read);
    await restoreChanges("t-old", read);
    expect(read.mock.calls).toEqual([
      ["aiBookContext", ["t-old"]],
      ["aiChangeGet", ["c-1"]],
      ["aiChangeGet", ["c-2"]],
    ]);
    expect(threadOf("t-old").items.map((item) => item.kind === "change" && item.changeId)).toEqual(["c-1", "c-2"]);
    // A conversation this page already shows is left as it is.
    putChange("t-seen", change() as unknown as ChangeRecord);
    await restoreChanges("t-seen", read);
    expect(read).toHaveBeenCalledTimes(3);
  });
});
