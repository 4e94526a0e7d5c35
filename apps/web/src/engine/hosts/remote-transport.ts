// The cloud books transport: each engine request as an HTTPS call to the book's
// base address, writes kept in call order with idempotency keys, one network
// retry per write and one ticket refresh per call.
import { DbError } from "@/base/db-error";
import { asBytes, decodeDbResult, isBytes, requestBody } from "@/base/value-encoding";
import { booksBaseUrl } from "@/online/books-server";
import { isReadMethod } from "../method-policy";
import { bytesFromBase64, MAX_RAW_BODY_BYTES } from "./bytes";

const READ_TIMEOUT_MS = 20_000;
const WRITE_TIMEOUT_MS = 60_000;
const UPLOAD_TIMEOUT_MS = 120_000;
const IMPORT_TIMEOUT_MS = 600_000;
const OWN_REQUEST_RING = 200;

const UNREACHABLE = "Cannot reach your books. Check your connection and try again.";
const SERVER_FAILED = "The books server could not complete this request.";
const INCOMPLETE = "The books server returned an incomplete response.";
const ATTACHMENT_INCOMPLETE = "The attachment response is incomplete.";
const NO_EXPORT = "Contact support to request a book export.";
const NO_RECEIPT = "Choose a receipt file";
const BACKUP_TOO_LARGE = "Choose a SQLite backup of at most 50 MB";
const ATTACHMENT_METHODS = new Set(["addAttachment", "addHrAttachment", "addMyAttachment"]);

export type GetTicket = (force: boolean) => Promise<string>;
export type FetchFunction = (input: string, init: RequestInit) => Promise<Response>;

export interface RemoteTransport {
  (method: string, args: unknown[]): Promise<unknown>;
  readonly managesOrdering: true;
  /** Settles once every request sent so far has settled. */
  drain(): Promise<void>;
  /** True for the idempotency keys of this transport's last 200 writes. */
  isOwnRequest(key: string): boolean;
}

interface Route {
  path: string;
  method: "GET" | "POST";
  body?: BodyInit;
  contentType?: string;
  headers?: Record<string, string>;
  timeoutMs: number;
  bytesReply: boolean;
  idempotent: boolean;
}

export function newIdempotencyKey(): string {
  if (typeof crypto !== "undefined" && typeof crypto.randomUUID === "function") return crypto.randomUUID();
  let random = "";
  while (random.length < 16) random += Math.random().toString(36).slice(2);
  return `${Date.now().toString(36)}-${random.slice(0, 16)}`;
}

function browserOffline(): boolean {
  return typeof navigator !== "undefined" && navigator.onLine === false;
}

function firstObject(args: unknown[]): Record<string, unknown> {
  const first = args[0];
  return typeof first === "object" && first !== null ? (first as Record<string, unknown>) : {};
}

function attachmentRoute(method: string, args: unknown[]): Route {
  const { bytes, mime, entryId } = firstObject(args);
  if (!isBytes(bytes) || typeof mime !== "string" || mime === "") {
    throw new DbError(NO_RECEIPT, "INVALID_INPUT");
  }
  const headers: Record<string, string> = {};
  if (method !== "addAttachment") headers["tavoro-method"] = method;
  else if (typeof entryId === "string" && entryId !== "") {
    headers["tavoro-entry"] = encodeURIComponent(entryId);
  }
  return {
    path: "/attachments",
    method: "POST",
    body: asBytes(bytes) as BodyInit,
    contentType: mime,
    headers,
    timeoutMs: UPLOAD_TIMEOUT_MS,
    bytesReply: false,
    idempotent: true,
  };
}

function routeOf(method: string, args: unknown[], write: boolean): Route {
  if (ATTACHMENT_METHODS.has(method)) return attachmentRoute(method, args);
  if (method === "getAttachment") {
    return {
      path: `/attachments/${encodeURIComponent(String(args[0] ?? ""))}`,
      method: "GET",
      timeoutMs: READ_TIMEOUT_MS,
      bytesReply: true,
      idempotent: false,
    };
  }
  if (method === "exportDatabase") throw new DbError(NO_EXPORT, "NO_PERMISSION");
  if (method === "importDatabase") {
    const file = args[0];
    if (!isBytes(file) || file.byteLength > MAX_RAW_BODY_BYTES) {
      throw new DbError(BACKUP_TOO_LARGE, "INVALID_INPUT");
    }
    return {
      path: "/import",
      method: "POST",
      body: asBytes(file) as BodyInit,
      contentType: "application/octet-stream",
      timeoutMs: IMPORT_TIMEOUT_MS,
      bytesReply: false,
      idempotent: false,
    };
  }
  return {
    path: "/rpc",
    method: "POST",
    body: requestBody({ method }, args),
    contentType: "application/json",
    timeoutMs: write ? WRITE_TIMEOUT_MS : READ_TIMEOUT_MS,
    bytesReply: false,
    idempotent: write,
  };
}

function failureCode(status: number): string {
  if (status === 401) return "UNAUTHORIZED";
  if (status === 413) return "INVALID_INPUT";
  if (status === 429) return "RATE_LIMITED";
  return "UNAVAILABLE";
}

function bodyError(body: unknown): { message?: string; code?: string } | null {
  if (typeof body !== "object" || body === null || (body as { ok?: unknown }).ok !== false) return null;
  const error = (body as { error?: unknown }).error;
  if (typeof error !== "object" || error === null) return {};
  const { message, code } = error as { message?: unknown; code?: unknown };
  return {
    ...(typeof message === "string" ? { message } : {}),
    ...(typeof code === "string" ? { code } : {}),
  };
}

function isCompleteReply(body: unknown): body is { ok: true; result: unknown } {
  return typeof body === "object" && body !== null && (body as { ok?: unknown }).ok === true && "result" in body;
}

async function readJson(response: Response): Promise<{ readable: boolean; body: unknown }> {
  try {
    return { readable: true, body: JSON.parse(await response.text()) as unknown };
  } catch {
    return { readable: false, body: undefined };
  }
}

async function readBytesReply(response: Response): Promise<unknown> {
  const bytes = new Uint8Array(await response.arrayBuffer());
  const header = response.headers.get("tavoro-attachment");
  if (header === null) return bytes;
  const raw = bytesFromBase64(header);
  try {
    if (raw === null) throw new Error("not base64");
    const meta: unknown = JSON.parse(new TextDecoder("utf-8", { fatal: true }).decode(raw));
    if (typeof meta !== "object" || meta === null || Array.isArray(meta)) throw new Error("not an object");
    return { ...(meta as Record<string, unknown>), bytes };
  } catch {
    throw new DbError(ATTACHMENT_INCOMPLETE, "UNAVAILABLE");
  }
}

/**
 * A transport for one cloud book. Calls wait for the writes before them, so
 * writes run one at a time in call order while reads overlap.
 */
export function createRemoteTransport(
  serverUrl: string,
  bookId: string,
  getTicket: GetTicket,
  fetchFunction?: FetchFunction,
): RemoteTransport {
  const base = booksBaseUrl(serverUrl, bookId);
  const doFetch: FetchFunction = fetchFunction ?? ((input, init) => fetch(input, init));
  const ownKeys: string[] = [];
  const pending = new Set<Promise<unknown>>();
  let writeChain: Promise<void> = Promise.resolve();
  let refreshing: Promise<string> | null = null;

  // Each call takes the ticket the book's ticket cache holds now, so one renewed
  // elsewhere (this computer linked as the book's station, its signing right
  // with it) serves from the next call on rather than once the old one fails.
  const currentTicket = (): Promise<string> => refreshing ?? getTicket(false);

  // Concurrent refreshes share one; a ticket another call already replaced is not refreshed again.
  async function refreshTicket(failed: string): Promise<string> {
    if (refreshing) return refreshing;
    const now = await getTicket(false).catch(() => null);
    if (now !== null && now !== failed) return now;
    refreshing = getTicket(true).finally(() => {
      refreshing = null;
    });
    return refreshing;
  }

  async function attempt(route: Route, bearer: string, key: string | null): Promise<Response> {
    const controller = new AbortController();
    const timer = setTimeout(() => controller.abort(), route.timeoutMs);
    const headers: Record<string, string> = { authorization: `Bearer ${bearer}`, ...route.headers };
    if (route.contentType) headers["content-type"] = route.contentType;
    if (key !== null) headers["idempotency-key"] = key;
    try {
      return await doFetch(base + route.path, {
        method: route.method,
        headers,
        ...(route.body === undefined ? {} : { body: route.body }),
        cache: "no-store",
        signal: controller.signal,
      });
    } finally {
      clearTimeout(timer);
    }
  }

  async function run(method: string, args: unknown[], write: boolean, key: string | null): Promise<unknown> {
    const route = routeOf(method, args, write);
    let bearer = await currentTicket();
    let networkRetried = false;
    let ticketRefreshed = false;
    for (;;) {
      let response: Response;
      try {
        response = await attempt(route, bearer, key);
      } catch (error) {
        if (write && !networkRetried) {
          networkRetried = true;
          continue;
        }
        throw new DbError(UNREACHABLE, browserOffline() ? "OFFLINE" : "UNAVAILABLE", {
          unknownOutcome: write,
          cause: error,
        });
      }
      if (route.bytesReply && response.ok) return readBytesReply(response);
      const { readable, body } = await readJson(response);
      if (!readable && response.status !== 401) {
        throw new DbError(SERVER_FAILED, failureCode(response.status));
      }
      const refused = bodyError(body);
      if (route.bytesReply && (response.status === 404 || refused?.code === "NOT_FOUND")) return null;
      if ((response.status === 401 || refused?.code === "UNAUTHORIZED") && !ticketRefreshed) {
        ticketRefreshed = true;
        bearer = await refreshTicket(bearer);
        continue;
      }
      if (refused?.message !== undefined) throw new DbError(refused.message, refused.code);
      if (!response.ok) throw new DbError(SERVER_FAILED, failureCode(response.status));
      if (!isCompleteReply(body)) throw new DbError(INCOMPLETE, "UNAVAILABLE");
      return decodeDbResult(body.result);
    }
  }

  function remember(key: string): void {
    ownKeys.push(key);
    if (ownKeys.length > OWN_REQUEST_RING) ownKeys.shift();
  }


  const transport = (method: string, args: unknown[]): Promise<unknown> => {
    const write = !isReadMethod(method, args);
    const key = write && method !== "importDatabase" ? newIdempotencyKey() : null;
    if (key !== null) remember(key);
    const after = writeChain;
    const request = after.then(() => run(method, args, write, key));
    if (write) writeChain = request.then(() => undefined, () => undefined);
    pending.add(request);
    const forget = () => pending.delete(request);
    request.then(forget, forget);
    return request;
  };

  return Object.assign(transport, {
    managesOrdering: true as const,
    drain: async () => {
      await Promise.allSettled([...pending]);
    },
    isOwnRequest: (key: string) => ownKeys.includes(key),
  });
}
