// One tool call of the remote assistant, run through the engine as the
// assistant: reads go to the assistant's read methods, proposals become change
// sets (applied at once only where the owner's policy allows it), and anything
// else is handed to the engine unchanged, whose gate refuses what the assistant
// may not run. Whatever happens, the service gets one result to read: the
// engine's reply or its refusal with code and message.
import { AI_ENTITIES } from "@/engine/catalogue";
import { isChangeRecord, type ChangeRecord } from "./change-record";

export interface ToolCall {
  callId: string;
  turnId: string;
  name: unknown;
  arguments: unknown;
  /** For a method called by name: the `next_cursor` of the page before, for the page after it. */
  cursor?: unknown;
}

export type ToolResult =
  | { callId: string; ok: true; value: unknown }
  | { callId: string; ok: false; error: { code: string; message: string } };

/** Calls one engine method as the assistant (through `aiExecute`, which pages a long list). */
export type AssistantCall = (method: string, args: unknown[]) => Promise<unknown>;

export interface ToolContext {
  threadId: string;
  /** The person's recent messages, which the engine checks the proposal's values against. */
  typedMessages: string[];
}

export interface ToolOutcome {
  result: ToolResult;
  /** The change set the call proposed, applied or undid, for its card. */
  change?: ChangeRecord;
}

/** The read tools and the engine method behind each. */
export const READ_TOOLS: Readonly<Record<string, string>> = {
  "books.find": "aiFind",
  "books.get": "aiGet",
  "books.metric": "aiMetric",
  "books.report": "aiReport",
  "books.check": "aiCheck",
  "books.explain": "aiExplain",
  "books.resolve": "aiResolve",
};

export type TaintSource = "statement" | "attachment" | "import" | "foreign_author";
const TAINT_ORDER: readonly TaintSource[] = ["statement", "attachment", "import", "foreign_author"];
// A reply this large is not walked to the end for marks of outside content.
const MAX_SCANNED_VALUES = 200_000;

function objectOf(value: unknown): Record<string, unknown> {
  return value !== null && typeof value === "object" && !Array.isArray(value) ? (value as Record<string, unknown>) : {};
}

function failureOf(error: unknown): { code: string; message: string } {
  const { code, message } = objectOf(error) as { code?: unknown; message?: unknown };
  return {
    code: typeof code === "string" && code !== "" ? code : "FAILED",
    message: typeof message === "string" && message !== "" ? message : "The request failed.",
  };
}

function entityTaint(entity: unknown): TaintSource | null {
  const row = AI_ENTITIES.find((candidate) => candidate.id === entity || candidate.kind === entity);
  if (row?.taints !== "always") return null;
  return row.id === "attachments" ? "attachment" : "statement";
}

/**
 * The outside content a read exposed the conversation to: collections that
 * always hold it, records written by someone else or imported, and statement
 * sources, suggestions and purchases that came from outside the books.
 */
export function taintSources(tool: string, args: unknown, value: unknown): TaintSource[] {
  const found = new Set<TaintSource>();
  const query = objectOf(args);
  if (tool === "books.find") {
    const source = entityTaint(query.entity);
    if (source) found.add(source);
  }
  if (tool === "books.get") {
    const source = entityTaint(query.kind);
    if (source) found.add(source);
    if (query.kind === "purchase") found.add("statement");
  }
  const stack: unknown[] = [value];
  for (let seen = 0; stack.length > 0 && seen < MAX_SCANNED_VALUES; seen += 1) {
    const item = stack.pop();
    if (Array.isArray(item)) {
      stack.push(...item);
      continue;
    }
    if (item === null || typeof item !== "object") continue;
    const record = item as Record<string, unknown>;
    if (record.foreign === true) found.add("foreign_author");
    if (record.origin === "import") found.add("import");
    if (record.suggested === true || record.source === "import" || record.source === "statement") found.add("statement");
    stack.push(...Object.values(record));
  }
  return TAINT_ORDER.filter((source) => found.has(source));
}

/** The change as an apply answered it: the record itself, or the outcome that carries it. */
export function changeOf(reply: unknown): ChangeRecord | null {
  if (isChangeRecord(reply)) return reply;
  const change = objectOf(reply).change;
  return isChangeRecord(change) ? change : null;
}

/**
 * A call the assistant asked for, as the engine takes it from this page: one
 * method nested in aiExecute, with what the person typed in the thread (a name
 * they wrote is one the engine may search by) and the cursor of a later page.
 * Even a call the assistant names aiExecute is nested, so the page's members
 * are never the assistant's to write.
 */
function asAssistant(call: AssistantCall, method: string, args: unknown[], context: ToolContext, cursor?: unknown): Promise<unknown> {
  const page = cursor === undefined || cursor === null ? { typed: context.typedMessages } : { cursor, typed: context.typedMessages };
  return call("aiExecute", [method, args, page]);
}

async function propose(call: AssistantCall, toolCall: ToolCall, context: ToolContext): Promise<ChangeRecord> {
  const args = objectOf(toolCall.arguments);
  const saved = await call("aiChangeSave", [
    {
      callId: toolCall.callId,
      threadId: context.threadId,
      turnId: toolCall.turnId,
      title: args.title,
      operations: args.operations,
      typedMessages: context.typedMessages,
    },
  ]);
  const record = changeOf(saved);
  if (record === null) throw new Error("The proposal could not be read.");
  if (record.autoAllowed !== true || record.status !== "proposed") return record;
  try {
    return changeOf(await call("aiChangeApply", [record.id, record.previewHash, "auto"])) ?? record;
  } catch {
    // Not applied after all: it waits for the person's tap like any other.
    return record;
  }
}

async function undo(call: AssistantCall, args: Record<string, unknown>): Promise<ChangeRecord> {
  const reply = typeof args.turnId === "string" ? await call("aiTurnUndo", [args.turnId]) : await call("aiChangeUndo", [args.changeId]);
  const record = changeOf(reply);
  if (record === null) throw new Error("The undo could not be read.");
  return record;
}

/**
 * The change as the assistant may read it: the card shows the person the
 * record whole, while the service is handed the engine's assistant view, whose
 * values before and after, labels and warnings have their names and
 * identifiers hidden as every read's are.
 */
async function shownChange(call: AssistantCall, change: ChangeRecord, context: ToolContext): Promise<unknown> {
  return asAssistant(call, "aiChangeGet", [change.id], context);
}

export async function runToolCall(call: AssistantCall, toolCall: ToolCall, context: ToolContext): Promise<ToolOutcome> {
  const { callId, name } = toolCall;
  try {
    if (name === "change.propose") {
      const change = await propose(call, toolCall, context);
      return { result: { callId, ok: true, value: await shownChange(call, change, context) }, change };
    }
    if (name === "change.undo") {
      const change = await undo(call, objectOf(toolCall.arguments));
      return { result: { callId, ok: true, value: await shownChange(call, change, context) }, change };
    }
    const readMethod = typeof name === "string" ? READ_TOOLS[name] : undefined;
    if (readMethod !== undefined) {
      const value = await asAssistant(call, readMethod, [toolCall.arguments], context);
      const sources = taintSources(name as string, toolCall.arguments, value);
      // Outside content reaches the conversation only once the thread is marked.
      if (sources.length > 0) await call("aiThreadTaint", [context.threadId, sources]);
      return { result: { callId, ok: true, value } };
    }
    // Any other name goes to the engine as it came: its gate answers what is
    // outside the assistant's reach, so nothing here decides what may run. The
    // engine answers a long list a page at a time; a later page names its cursor.
    const args = Array.isArray(toolCall.arguments) ? toolCall.arguments : [toolCall.arguments];
    const value = await asAssistant(call, String(name), args, context, toolCall.cursor);
    return { result: { callId, ok: true, value } };
  } catch (error) {
    return { result: { callId, ok: false, error: failureOf(error) } };
  }
}
