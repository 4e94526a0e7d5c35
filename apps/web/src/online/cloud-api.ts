// The cloud-books management calls (members, roles, invitations, support
// access, activity, security) under /api/cloud, with their failures shaped as
// CloudApiError: a code, the service's text, the status and retry-after.
import { CloudApiError, browserOffline, isUnreachable } from "./errors";
import { retryAfterOf } from "./retry-after";
import { webService, type WebService } from "./web-service";
import { type Json, record } from "@/base/json-answer";

export const CANNOT_REACH_CLOUD = "Cannot reach Tavoro Cloud.";

const BASE = "/api/cloud";
const CALL_TIMEOUT_MS = 30_000;
/** The page size of cloud lists other than members, invitations and activity. */
export const DEFAULT_PAGE_LIMIT = 50;
const MOVE_TIMEOUT_MS = 600_000;

/** One page of a cloud list: the service answers `items` and, when more follow, `nextCursor`. */
export interface Page<T = unknown> {
  items: T[];
  nextCursor?: string;
}

/** Every item of a paged list, each read by `read`. */
export async function allPages<T>(load: (cursor?: string) => Promise<Page>, read: (raw: unknown) => T): Promise<T[]> {
  const items: T[] = [];
  let cursor: string | undefined;
  do {
    const page = await load(cursor);
    items.push(...page.items.map(read));
    cursor = page.nextCursor;
  } while (cursor);
  return items;
}

export interface CloudStatus {
  enabled: boolean;
  branches: boolean;
}

export interface ExportedFile {
  blob: Blob;
  /** The name the service suggested, when it did. */
  name: string | null;
}

function list(value: unknown): unknown[] {
  return Array.isArray(value) ? value : [];
}

const book = (id: string) => `/books/${encodeURIComponent(id)}`;

function suggestedName(response: Response): string | null {
  const disposition = response.headers.get("content-disposition") ?? "";
  const match = /filename\*=UTF-8''([^;]+)|filename="([^"]+)"|filename=([^;]+)/i.exec(disposition);
  const raw = match?.[1] ?? match?.[2] ?? match?.[3];
  if (!raw) return null;
  try {
    return decodeURIComponent(raw.trim());
  } catch {
    return raw.trim();
  }
}

/** A failed answer of the maker's service as CloudApiError: its code (else one the status implies), words and wait. */
export async function serviceFailure(response: Response): Promise<CloudApiError> {
  let body: Json = {};
  try {
    body = record(await response.json());
  } catch {
    // An unreadable failure body leaves the code to the status.
  }
  const fallback = response.status === 401 ? "UNAUTHORIZED" : "UNAVAILABLE";
  const code = typeof body.code === "string" && body.code !== "" ? body.code : fallback;
  const message = typeof body.error === "string" ? body.error : "";
  return new CloudApiError(code, message, response.status, retryAfterOf(response));
}

function unreachable(): CloudApiError {
  return new CloudApiError(browserOffline() ? "OFFLINE" : "UNAVAILABLE", CANNOT_REACH_CLOUD, 0);
}

interface CallOptions {
  json?: unknown;
  bytes?: Uint8Array;
  query?: Record<string, string | undefined>;
  headers?: Record<string, string>;
  timeoutMs?: number;
  signal?: AbortSignal;
}

export function createCloudApi(service: WebService = webService) {
  async function send(method: "GET" | "POST", path: string, options: CallOptions): Promise<Response> {
    const query = new URLSearchParams();
    for (const [key, value] of Object.entries(options.query ?? {})) if (value !== undefined) query.set(key, value);
    const search = query.size > 0 ? `?${query.toString()}` : "";
    const headers = new Headers(options.headers);
    let body: BodyInit | undefined;
    if (options.bytes) {
      headers.set("content-type", "application/octet-stream");
      body = options.bytes as BodyInit;
    } else if (options.json !== undefined) {
      headers.set("content-type", "application/json");
      body = JSON.stringify(options.json);
    }
    let response: Response;
    try {
      // In a browser the service knows the user by cookies; the desktop call
      // replaces them with the session token.
      response = await service.fetch(`${BASE}${path}${search}`, {
        method,
        headers,
        body,
        credentials: "include",
        signal: options.signal,
        timeoutMs: options.timeoutMs ?? CALL_TIMEOUT_MS,
      });
    } catch (error) {
      if (isUnreachable(error)) throw unreachable();
      throw error;
    }
    if (!response.ok) throw await serviceFailure(response);
    return response;
  }

  async function call(method: "GET" | "POST", path: string, options: CallOptions = {}): Promise<Json> {
    const response = await send(method, path, options);
    try {
      return record(await response.json());
    } catch {
      throw new CloudApiError("UNAVAILABLE", CANNOT_REACH_CLOUD, response.status);
    }
  }

  const get = (path: string, query?: CallOptions["query"]) => call("GET", path, { query });
  const post = (path: string, json: unknown = {}, headers?: Record<string, string>) =>
    call("POST", path, { json, headers });

  async function page(path: string, limit: number, cursor?: string): Promise<Page> {
    const body = await get(path, { limit: String(limit), cursor });
    const items = list(body.items);
    const next = body.nextCursor;
    return typeof next === "string" && next !== "" ? { items, nextCursor: next } : { items };
  }

  return {
    async status(): Promise<CloudStatus> {
      const body = await get("/status");
      return { enabled: body.enabled === true, branches: body.branches === true };
    },
    books: async (): Promise<unknown[]> => list((await get("/books")).books),
    createBook: (input: unknown, idempotencyKey: string) =>
      post("/books", input, { "idempotency-key": idempotencyKey }),
    move: (bookId: string, bytes: Uint8Array) =>
      call("POST", `${book(bookId)}/move`, { bytes, timeoutMs: MOVE_TIMEOUT_MS }),
    members: (bookId: string, cursor?: string) => page(`${book(bookId)}/members`, 100, cursor),
    setRole: (bookId: string, userId: string, role: string) => post(`${book(bookId)}/members/role`, { userId, role }),
    removeMember: (bookId: string, userId: string) => post(`${book(bookId)}/members/remove`, { userId }),
    transferOwner: (bookId: string, userId: string) => post(`${book(bookId)}/members/owner`, { userId }),
    /** `branchIds` null: every branch. */
    setBranches: (bookId: string, userId: string, branchIds: string[] | null) =>
      post(`${book(bookId)}/members/branches`, { userId, branchIds }),
    roles: async (bookId: string): Promise<unknown[]> => list((await get(`${book(bookId)}/roles`)).roles),
    saveRole: (bookId: string, name: string, permissions: string[]) =>
      post(`${book(bookId)}/roles/save`, { name, permissions }),
    deleteRole: (bookId: string, name: string) => post(`${book(bookId)}/roles/delete`, { name }),
    invites: (bookId: string, cursor?: string) => page(`${book(bookId)}/invites`, 100, cursor),
    invite: (bookId: string, input: { email: string; role: string; branchIds?: string[] }) =>
      post(`${book(bookId)}/invites`, input),
    revokeInvite: (bookId: string, inviteId: string) => post(`${book(bookId)}/invites/revoke`, { inviteId }),
    acceptInvite: (token: string) => post("/invites/accept", { token }),
    support: (bookId: string) => get(`${book(bookId)}/support`),
    grantSupport: (bookId: string, terms: unknown) => post(`${book(bookId)}/support/grant`, terms),
    revokeSupport: (bookId: string) => post(`${book(bookId)}/support/revoke`, {}),
    activity: (bookId: string, cursor?: string) => page(`${book(bookId)}/activity`, 30, cursor),
    async exportActivity(bookId: string, options: { format: string } & Json): Promise<ExportedFile> {
      const response = await send("POST", `${book(bookId)}/activity/export`, { json: options });
      return { blob: await response.blob(), name: suggestedName(response) };
    },
    settings: (bookId: string) => get(`${book(bookId)}/security`),
    setSecurity: (bookId: string, settings: unknown) => post(`${book(bookId)}/security`, settings),
    skipSecondOwner: (bookId: string) => post(`${book(bookId)}/security/skip-owner`, {}),
    /** Any other paged cloud list. */
    page: (path: string, cursor?: string, limit = DEFAULT_PAGE_LIMIT) => page(path, limit, cursor),
  };
}

export type CloudApi = ReturnType<typeof createCloudApi>;

export const cloudApi: CloudApi = createCloudApi();
