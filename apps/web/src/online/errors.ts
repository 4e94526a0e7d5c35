// The failures of calls to the maker's web service, shaped so the error
// reporter can read the HTTP status and how long the server asked us to wait.

/** A failed call to the web service outside the cloud and assistant APIs. */
export class WorkerApiError extends Error {
  readonly status: number;
  readonly retryAfterSeconds?: number;
  constructor(status: number, retryAfterSeconds?: number, options?: { cause?: unknown }) {
    super("Online request failed", options);
    this.name = "WorkerApiError";
    this.status = status;
    if (retryAfterSeconds !== undefined) this.retryAfterSeconds = retryAfterSeconds;
  }
}

/** A failed cloud management call; `status` is 0 when the service was not reached. */
export class CloudApiError extends Error {
  readonly code: string;
  readonly status: number;
  readonly retryAfterSeconds?: number;
  constructor(code: string, message: string, status: number, retryAfterSeconds?: number) {
    super(message);
    this.name = "CloudApiError";
    this.code = code;
    this.status = status;
    if (retryAfterSeconds !== undefined) this.retryAfterSeconds = retryAfterSeconds;
  }
}

export type AssistantErrorKind = "offline" | "invalid" | "disabled" | "rate_limited" | "server";

/** A failed assistant call; the kind picks what the assistant panel shows. */
export class AssistantError extends Error {
  readonly kind: AssistantErrorKind;
  readonly status: number;
  readonly retryAfterSeconds?: number;
  constructor(kind: AssistantErrorKind, message: string, status = 0, retryAfterSeconds?: number) {
    super(message);
    this.name = "AssistantError";
    this.kind = kind;
    this.status = status;
    if (retryAfterSeconds !== undefined) this.retryAfterSeconds = retryAfterSeconds;
  }
}

export function isAbortError(error: unknown): boolean {
  return typeof error === "object" && error !== null && (error as { name?: unknown }).name === "AbortError";
}

/**
 * The service was not reached: fetch rejects with a TypeError on a network
 * failure, and our own time-out with a TimeoutError. Anything else (a refused
 * path, a missing setting) is a fault of ours and is not dressed as offline.
 */
export function isUnreachable(error: unknown): boolean {
  return error instanceof TypeError || (error as { name?: unknown } | null)?.name === "TimeoutError";
}

/** The browser says it has no network (it may still be wrong the other way). */
export function browserOffline(): boolean {
  return typeof navigator !== "undefined" && navigator.onLine === false;
}
