// The developer calls on the cloud API: the book's API keys, confirming a
// drafted request (confirmation, then a signing voucher) and practice books.
// Failures come back as CloudApiError with the service's words, else ours.
import { CANNOT_REACH_CLOUD } from "@/online/cloud-api";
import { CloudApiError, browserOffline, isUnreachable } from "@/online/errors";
import { retryAfterOf } from "@/online/retry-after";
import { webService, type WebService } from "@/online/web-service";
import { type Json, list, record, texts } from "@/base/json-answer";

export type KeyStatus = "active" | "pending" | "suspended" | "revoked";

export const REQUEST_FAILED = "The request could not be completed.";
const CALL_TIMEOUT_MS = 30_000;

export interface ApiKey {
  keyId: string;
  name: string;
  prefix: string;
  last4: string;
  status: KeyStatus;
  ops: string[];
  scopes: string[];
  expiresAt: string | null;
  previousExpiresAt: string | null;
  ipAllow: string[];
  lastUsedAt: string | null;
  createdBy: string | null;
  awaitingApproval: { requestedBy: string } | null;
  bookId: string;
}

export interface NewKey {
  requestId: string;
  name: string;
  secret: string;
  scopes: string[];
  ops: string[];
  expiresAt: string | null;
  ipAllow: string[];
}

export interface PracticeBook {
  bookId: string;
  name: string;
  serverUrl: string;
}

const textOr = <T>(value: unknown, fallback: T): string | T => (typeof value === "string" ? value : fallback);

const KEY_STATUSES: readonly KeyStatus[] = ["active", "pending", "suspended", "revoked"];

export function readKey(value: unknown): ApiKey {
  const raw = record(value);
  const status = KEY_STATUSES.find((each) => each === raw.status) ?? "active";
  const awaiting = record(raw.awaitingApproval);
  return {
    keyId: textOr(raw.keyId, ""),
    name: textOr(raw.name, ""),
    prefix: textOr(raw.prefix, ""),
    last4: textOr(raw.last4, ""),
    status,
    ops: texts(raw.ops),
    scopes: texts(raw.scopes),
    expiresAt: textOr(raw.expiresAt, null),
    previousExpiresAt: textOr(raw.previousExpiresAt, null),
    ipAllow: texts(raw.ipAllow),
    lastUsedAt: textOr(raw.lastUsedAt, null),
    createdBy: textOr(raw.createdBy, null),
    awaitingApproval: typeof awaiting.requestedBy === "string" ? { requestedBy: awaiting.requestedBy } : null,
    bookId: textOr(raw.bookId, ""),
  };
}

function readPracticeBook(value: unknown): PracticeBook {
  const raw = record(value);
  return { bookId: textOr(raw.bookId, ""), name: textOr(raw.name, ""), serverUrl: textOr(raw.serverUrl, "") };
}

const book = (id: string) => `/api/cloud/books/${encodeURIComponent(id)}`;

export function createDeveloperApi(service: WebService = webService) {
  async function call(method: "GET" | "POST", path: string, json?: unknown, extra?: Record<string, string>): Promise<Json> {
    let response: Response;
    try {
      response = await service.fetch(path, {
        method,
        headers: json === undefined ? extra : { "content-type": "application/json", ...extra },
        body: json === undefined ? undefined : JSON.stringify(json),
        credentials: "include",
        timeoutMs: CALL_TIMEOUT_MS,
      });
    } catch (error) {
      if (!isUnreachable(error)) throw error;
      throw new CloudApiError(browserOffline() ? "OFFLINE" : "UNAVAILABLE", CANNOT_REACH_CLOUD, 0);
    }
    let body: Json = {};
    try {
      body = record(await response.json());
    } catch {
      if (response.ok) throw new CloudApiError("UNAVAILABLE", CANNOT_REACH_CLOUD, response.status);
    }
    if (response.ok) return body;
    const fallback = response.status === 401 ? "UNAUTHORIZED" : "UNAVAILABLE";
    const code = typeof body.code === "string" && body.code !== "" ? body.code : fallback;
    const message = typeof body.error === "string" && body.error !== "" ? body.error : REQUEST_FAILED;
    throw new CloudApiError(code, message, response.status, retryAfterOf(response));
  }

  const keys = (bookId: string, keyId: string, action: string, json: unknown = {}) =>
    call("POST", `${book(bookId)}/keys/${encodeURIComponent(keyId)}/${action}`, json);

  return {
    listKeys: async (bookId: string): Promise<ApiKey[]> => list((await call("GET", `${book(bookId)}/keys`)).keys).map(readKey),
    createKey: async (bookId: string, input: NewKey): Promise<ApiKey> => readKey(await call("POST", `${book(bookId)}/keys`, input)),
    rotateKey: (bookId: string, keyId: string, secret: string, overlapDays: number) =>
      keys(bookId, keyId, "rotate", { secret, overlapDays }),
    revokeKey: (bookId: string, keyId: string) => keys(bookId, keyId, "revoke"),
    adoptKey: (bookId: string, keyId: string) => keys(bookId, keyId, "adopt"),
    approveKey: (bookId: string, keyId: string) => keys(bookId, keyId, "approve"),
    memberKeys: async (bookId: string, userId: string): Promise<ApiKey[]> =>
      list((await call("GET", `${book(bookId)}/members/${encodeURIComponent(userId)}/keys`)).keys).map(readKey),

    confirmRequest: async (bookId: string, spec: unknown): Promise<string> =>
      textOr((await call("POST", `${book(bookId)}/factory/confirm`, { spec })).confirmation, ""),
    voucher: async (bookId: string, confirmation: string): Promise<string> =>
      textOr((await call("POST", `${book(bookId)}/factory/voucher`, { confirmation })).voucher, ""),

    practiceBooks: async (bookId: string): Promise<PracticeBook[]> =>
      list((await call("GET", `${book(bookId)}/practice`)).books).map(readPracticeBook),
    /** A repeat under the same idempotency key answers the book the first one made. */
    makePracticeBook: async (bookId: string, idempotencyKey: string): Promise<PracticeBook> =>
      readPracticeBook(await call("POST", `${book(bookId)}/practice`, { name: "Practice book" }, { "idempotency-key": idempotencyKey })),
    deletePracticeBook: (bookId: string, practiceId: string) =>
      call("POST", `${book(bookId)}/practice/${encodeURIComponent(practiceId)}/delete`, {}),
  };
}

export type DeveloperApi = ReturnType<typeof createDeveloperApi>;

export const developerApi: DeveloperApi = createDeveloperApi();
