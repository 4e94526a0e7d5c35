// The engine client: every screen's way to the open business's books. Calls of
// one window keep their order (reads between two writes may be out together),
// are refused while the books close, and every failure leaves as a DbError.
import { DbError, toDbError } from "@/base/db-error";
import { writtenArgsOf } from "@/base/value-encoding";
import { activeBusiness } from "@/device/businesses";
import type { MethodName } from "./catalogue";
import type { WorkerTarget } from "./hosts/browser/browser-host";
import { chooseHost, type EngineHost, type Transport } from "./hosts/choice";
import type { RemoteTransport } from "./hosts/remote-transport";
import { isReadMethod, isUnservedError, methodAvailable, methodServed } from "./method-policy";
import { markStatusStale } from "./query-client";
import { reportEngineSuccess } from "./telemetry-events";
import { throughTillHold } from "./till-hold";

export { isReadMethod, isUnservedError, methodAvailable, methodServed };
export { batchResult, type BatchResultRef, type BatchStep } from "./batch";
export type { MethodContext } from "./method-policy";
export type { EngineHost, Transport } from "./hosts/choice";
export type { WorkerTarget } from "./hosts/browser/browser-host";

// `any`: engine results are JSON whose shape each screen knows; this is the boundary.
// eslint-disable-next-line @typescript-eslint/no-explicit-any -- the one untyped boundary, named above
export type DbMethod = (...args: unknown[]) => Promise<any>;

/** Every engine method by name; the registry's names are known to the compiler. */
export type DbClient = Record<string, DbMethod> & { readonly [M in MethodName]: DbMethod };

export type DbTarget = Transport | WorkerTarget;

type Caller = (method: string, args: unknown[]) => Promise<unknown>;

const PRODUCT_NAME = "Tavoro";
const CLOSING = `${PRODUCT_NAME} is closing your books. Reload the page to open them again.`;
const OFFLINE = "You're offline. Changes to cloud books wait until you're back online.";
const WORKER_GONE = "Your books stopped responding. Reload the page to open them again.";
const ASSISTANT_CLOSED = "Reload the page to open your books again.";
const REQUEST_FAILED = { message: "Your books could not be opened. Try again.", code: "UNKNOWN" };
const DEFAULT_CLOSE_TIMEOUT_MS = 5_000;

/** A client object: every property but "then" is the engine method of that name. */
function clientOf(call: Caller): DbClient {
  const methods = new Map<string, (...args: unknown[]) => Promise<unknown>>();
  return new Proxy({} as DbClient, {
    get(_target, property) {
      // Without "then" the client is never taken for a promise.
      if (typeof property !== "string" || property === "then") return undefined;
      let method = methods.get(property);
      if (!method) {
        method = (...args: unknown[]) => call(property, args);
        methods.set(property, method);
      }
      return method;
    },
  });
}

function asFailure(error: unknown): DbError {
  return toDbError(error, REQUEST_FAILED);
}

// Reads may overlap: between two writes every read sees the same books, whichever
// is answered first, and a window's first screen sends a few dozen of them, each
// of which would otherwise wait for the page to take the answer before it. The
// status read waits as a write does: closing the books sends it to learn that
// every call before it has been answered.
function overlaps(method: string, args: unknown[]): boolean {
  return method !== "status" && isReadMethod(method, args);
}

const settledOf = (request: Promise<unknown>): Promise<void> =>
  request.then(
    () => undefined,
    () => undefined,
  );

// Calls reach the host in call order, each exactly once. A read starts once the
// last write before it has settled; a write once every call before it has.
function queuedCaller(transport: Transport): Caller {
  let lastWrite: Promise<unknown> = Promise.resolve();
  const readsOut = new Set<Promise<void>>();
  return (method, args) => {
    let request: Promise<unknown>;
    if (overlaps(method, args)) {
      request = lastWrite.then(() => transport(method, args));
      const settled = settledOf(request);
      readsOut.add(settled);
      void settled.then(() => readsOut.delete(settled));
    } else {
      request = Promise.all([lastWrite, ...readsOut]).then(() => transport(method, args));
      lastWrite = settledOf(request);
      readsOut.clear();
    }
    return request.catch((error: unknown) => Promise.reject(asFailure(error)));
  };
}

function workerCaller(worker: WorkerTarget): Caller {
  let nextId = 1;
  const waiting = new Map<number, { resolve: (value: unknown) => void; reject: (error: DbError) => void }>();

  const failAll = () => {
    const calls = [...waiting.values()];
    waiting.clear();
    for (const call of calls) call.reject(new DbError(WORKER_GONE, "CLOSED"));
  };

  worker.addEventListener("message", (event) => {
    const reply: unknown = (event as MessageEvent).data;
    const id = typeof reply === "object" && reply !== null ? (reply as { id?: unknown }).id : undefined;
    const ok = typeof reply === "object" && reply !== null ? (reply as { ok?: unknown }).ok : undefined;
    if (typeof id !== "number" || typeof ok !== "boolean") {
      failAll();
      return;
    }
    const call = waiting.get(id);
    if (!call) return;
    waiting.delete(id);
    if (ok) {
      call.resolve((reply as { result?: unknown }).result);
      return;
    }
    const error = (reply as { error?: unknown }).error;
    call.reject(toDbError(error, REQUEST_FAILED));
  });
  worker.addEventListener("error", failAll);
  worker.addEventListener("messageerror", failAll);

  return (method, args) =>
    new Promise((resolve, reject) => {
      const id = nextId++;
      waiting.set(id, { resolve, reject });
      try {
        // Arguments written already go as their bytes, which the worker reads as the text it sends on.
        const written = writtenArgsOf(args);
        worker.postMessage(written ? { id, method, argsText: written.bytes } : { id, method, args });
      } catch (error) {
        waiting.delete(id);
        reject(asFailure(error));
      }
    });
}

function callerOf(target: DbTarget): Caller {
  if (typeof target !== "function") return workerCaller(target);
  if (target.managesOrdering) {
    return (method, args) => {
      try {
        return target(method, args).catch((error: unknown) => Promise.reject(asFailure(error)));
      } catch (error) {
        return Promise.reject(asFailure(error));
      }
    };
  }
  return queuedCaller(target);
}

/**
 * A client over a transport function (queued, unless it orders its own calls)
 * or over the browser engine worker (messages with ids).
 */
export function createDbClient(target: DbTarget): DbClient {
  return clientOf(callerOf(target));
}

function browserOffline(): boolean {
  return typeof navigator !== "undefined" && navigator.onLine === false;
}

function cloudStatusFallback(businessId: string, failure: DbError) {
  return {
    businessId,
    ready: false,
    lockedByOtherTab: false,
    storage: "cloud",
    sqliteVersion: "",
    company: null,
    error: failure.message,
    code: failure.code ?? "UNAVAILABLE",
  };
}

type AfterCallHook = (method: string) => void;
let afterCallHook: AfterCallHook | null = null;

/**
 * What runs after each successful call of the open books, by method name only
 * (the rewards activity reports, plugged in at boot). It must return at once;
 * its failures never reach the call.
 */
export function setAfterCallHook(hook: AfterCallHook | null): void {
  afterCallHook = hook;
}

function afterCall(method: string): void {
  try {
    afterCallHook?.(method);
  } catch {
    // The hook's trouble is its own.
  }
}

function settleWithin(work: Promise<unknown>, timeoutMs: number): Promise<boolean> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const late = new Promise<boolean>((resolve) => {
    timer = setTimeout(() => resolve(false), timeoutMs);
  });
  const settled = work.then(
    () => true,
    () => true,
  );
  return Promise.race([settled, late]).finally(() => clearTimeout(timer));
}

export type BooksState = "open" | "closing" | "closed";

/** The open business's client, its background and assistant clients, and closing the books. */
export interface BooksSession {
  readonly client: DbClient;
  /**
   * The same books for the page's own background work (the runners): a till's
   * hold is its answer, never a prompt, whoever pressed something just before.
   */
  readonly background: DbClient;
  readonly assistant: DbClient;
  state(): BooksState;
  close(timeoutMs?: number): Promise<boolean>;
}

export function createBooksSession(host: EngineHost): BooksSession {
  const inner = callerOf(host.transport);
  // A worker answers the ids of its one caller, so every call to it goes through that caller.
  const hostCall: Caller = typeof host.transport === "function" ? host.transport : inner;
  let state: BooksState = "open";
  let closing: Promise<boolean> | null = null;

  const booksCall = (personal: boolean): Caller => async (method, args) => {
    if (state !== "open") throw new DbError(CLOSING, "CLOSED");
    if (host.kind === "cloud" && browserOffline() && !isReadMethod(method, args)) {
      throw new DbError(OFFLINE, "OFFLINE");
    }
    let result: unknown;
    try {
      result = await inner(method, args);
    } catch (error) {
      const failure = asFailure(error);
      if (failure.code === "BOOKS_DAMAGED" && method !== "status") void markStatusStale();
      if (host.kind === "cloud" && method === "status") return cloudStatusFallback(host.businessId, failure);
      // Only this device's own hand is held by its till; a member signed in to cloud books never is.
      if (host.kind === "cloud" || !personal) throw failure;
      result = await throughTillHold(method, () => inner(method, args), failure);
    }
    reportEngineSuccess(method, args, result);
    afterCall(method);
    return result;
  };
  const client = clientOf(booksCall(true));
  const background = clientOf(booksCall(false));

  // The assistant's tool loop has a client of its own: on cloud books a second
  // cloud transport, whose tickets make each request the assistant's. Either
  // way every method runs through aiExecute, which answers a long list a page
  // at a time; a call already in its form (a later page) goes as it is.
  let assistantRemote: RemoteTransport | null = null;
  let assistantRemoteCall: Caller | null = null;
  const assistantPending = new Set<Promise<unknown>>();
  const executeArgs = (method: string, args: unknown[]) => (method === "aiExecute" ? args : [method, args]);
  const deviceAssistant = queuedCaller((method, args) =>
    method === "status" ? client.status() : hostCall("aiExecute", executeArgs(method, args)),
  );
  const assistantCall: Caller = (method, args) => {
    if (host.openAssistant) {
      if (assistantRemoteCall === null) {
        assistantRemote = host.openAssistant();
        assistantRemoteCall = callerOf(assistantRemote);
      }
      return method === "status" ? assistantRemoteCall(method, args) : assistantRemoteCall("aiExecute", executeArgs(method, args));
    }
    return deviceAssistant(method, args);
  };
  const assistant = clientOf((method, args) => {
    if (state === "closed") return Promise.reject(new DbError(ASSISTANT_CLOSED, "CLOSED"));
    const request = assistantCall(method, args);
    assistantPending.add(request);
    const forget = () => assistantPending.delete(request);
    request.then(forget, forget);
    return request;
  });

  // Settled, not succeeded: a failing drain must not leave the books half closed.
  const drained = async () => {
    const books = host.drain ? host.drain() : inner("status", []);
    const assistantDone = assistantRemote
      ? assistantRemote.drain()
      : Promise.allSettled([...assistantPending]);
    await Promise.allSettled([books, assistantDone]);
  };

  const close = async (timeoutMs: number): Promise<boolean> => {
    state = "closing";
    if (await settleWithin(drained(), timeoutMs)) {
      host.stop?.();
      state = "closed";
      return true;
    }
    state = "open";
    return false;
  };

  return {
    client,
    background,
    assistant,
    state: () => state,
    close(timeoutMs = DEFAULT_CLOSE_TIMEOUT_MS) {
      if (state === "closed") return Promise.resolve(true);
      closing ??= close(timeoutMs).finally(() => {
        closing = null;
      });
      return closing;
    },
  };
}

let session: BooksSession | null = null;
let closedBeforeOpen = false;

function openSession(): BooksSession {
  if (closedBeforeOpen) throw new DbError(CLOSING, "CLOSED");
  session ??= createBooksSession(chooseHost(activeBusiness()));
  return session;
}

function sessionCall(pick: (books: BooksSession) => DbClient): Caller {
  return async (method, args) => {
    let books: BooksSession;
    try {
      books = openSession();
    } catch (error) {
      throw asFailure(error);
    }
    return pick(books)[method]!(...args);
  };
}

/** The open business's books, reached through the host chosen on first use. */
export const db: DbClient = clientOf(sessionCall((books) => books.client));

/**
 * The same books for work the page starts by itself (a runner's pass): a write
 * the till holds back is refused to it as the engine said, and no PIN is asked
 * for on its behalf, since the person at the page did not ask for it.
 */
export const backgroundDb: DbClient = clientOf(sessionCall((books) => books.background));

/** The assistant's client of the same books. */
export const assistantDb: DbClient = clientOf(sessionCall((books) => books.assistant));

/**
 * Closes the books: refuses new calls, then waits for what was already sent, at
 * most `timeoutMs`. False when that took too long; the books then stay open.
 */
export function closeBooks(timeoutMs = DEFAULT_CLOSE_TIMEOUT_MS): Promise<boolean> {
  if (session === null) {
    closedBeforeOpen = true;
    return Promise.resolve(true);
  }
  return session.close(timeoutMs);
}
