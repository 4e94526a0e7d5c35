// Calls to the maker's web service: the path is checked and put on the origin
// setting; inside the desktop program the call carries the session token the
// shell keeps (never the web view's cookies); every call may have a time-out.
import { WEB_SERVICE_ORIGIN } from "@/base/constants";
import { invoke, isDesktopHost } from "@/host/desktop";
import { WorkerApiError, isUnreachable } from "./errors";
import { retryAfterOf } from "./retry-after";
import { ORIGIN_SETTING_REFUSED, apiUrl, readServiceOrigin } from "./urls";

export type FetchLike = (input: string, init?: RequestInit) => Promise<Response>;

export interface ServiceRequest extends RequestInit {
  /** Aborts the call when no full answer came within this time. */
  timeoutMs?: number;
}

export const TIMEOUT_ERROR = "TimeoutError";

function timeoutError(): DOMException {
  return new DOMException("The request timed out.", TIMEOUT_ERROR);
}

export function isTimeoutError(error: unknown): boolean {
  return typeof error === "object" && error !== null && (error as { name?: unknown }).name === TIMEOUT_ERROR;
}

/**
 * Sends one request and reads its answer with `read`, all within `timeoutMs`
 * (none when absent). A time-out rejects with a TimeoutError; the caller's own
 * abort passes through as the AbortError it is.
 */
export async function timedRequest<T>(
  fetchImpl: FetchLike,
  url: string,
  init: ServiceRequest,
  read: (response: Response) => Promise<T>,
): Promise<T> {
  const { timeoutMs, signal: callerSignal, ...rest } = init;
  const controller = new AbortController();
  let timedOut = false;
  const onCallerAbort = () => controller.abort(callerSignal?.reason);
  if (callerSignal?.aborted) controller.abort(callerSignal.reason);
  else callerSignal?.addEventListener("abort", onCallerAbort, { once: true });
  const timer =
    timeoutMs === undefined
      ? undefined
      : setTimeout(() => {
          timedOut = true;
          controller.abort(timeoutError());
        }, timeoutMs);
  try {
    const response = await fetchImpl(url, { ...rest, signal: controller.signal });
    return await read(response);
  } catch (error) {
    if (timedOut) throw timeoutError();
    throw error;
  } finally {
    clearTimeout(timer);
    callerSignal?.removeEventListener("abort", onCallerAbort);
  }
}

export interface WebServiceDeps {
  originSetting: string;
  fetch: FetchLike;
  isDesktop: () => boolean;
  invoke: (command: string) => Promise<unknown>;
}

export interface WebService {
  /** The full address of an API path, or the setting / path error. */
  url(path: string): string;
  /** Sends the request; answers the response as it came (statuses are the caller's). */
  fetch(path: string, init?: ServiceRequest): Promise<Response>;
  /** The JSON answer of a successful call, else a WorkerApiError. */
  requestJson<T = unknown>(path: string, init?: ServiceRequest): Promise<T>;
  signIn(): Promise<void>;
  signOut(): Promise<void>;
  forgetToken(): void;
}

export function createWebService(deps: WebServiceDeps): WebService {
  // undefined: not asked yet this page; null: signed out.
  let token: string | null | undefined;
  let asking: Promise<string | null> | null = null;

  function sessionToken(): Promise<string | null> {
    if (token !== undefined) return Promise.resolve(token);
    asking ??= deps
      .invoke("native_auth_token")
      .then((value) => {
        token = typeof value === "string" && value !== "" ? value : null;
        return token;
      })
      // A keychain that could not be read is asked again by the next call.
      .catch(() => null)
      .finally(() => {
        asking = null;
      });
    return asking;
  }

  function url(path: string): string {
    const origin = readServiceOrigin(deps.originSetting);
    if (origin === null) throw new Error(ORIGIN_SETTING_REFUSED);
    return apiUrl(origin, path);
  }

  async function prepare(path: string, init: ServiceRequest): Promise<[string, ServiceRequest]> {
    const address = url(path);
    if (!deps.isDesktop()) return [address, init];
    const headers = new Headers(init.headers);
    if (!headers.has("authorization") && init.credentials !== "omit") {
      const session = await sessionToken();
      if (session !== null) headers.set("authorization", `Bearer ${session}`);
    }
    // The web view's own cookies belong to no one the service knows.
    return [address, { ...init, headers, credentials: "omit" }];
  }

  const service: WebService = {
    url,

    async fetch(path, init = {}) {
      const [address, request] = await prepare(path, init);
      return timedRequest(deps.fetch, address, request, async (response) => response);
    },

    async requestJson<T>(path: string, init: ServiceRequest = {}): Promise<T> {
      const [address, request] = await prepare(path, init);
      try {
        return await timedRequest(deps.fetch, address, request, async (response) => {
          if (!response.ok) throw new WorkerApiError(response.status, retryAfterOf(response));
          return (await response.json()) as T;
        });
      } catch (error) {
        if (isUnreachable(error)) throw new WorkerApiError(0, undefined, { cause: error });
        throw error;
      }
    },

    async signIn() {
      await deps.invoke("native_sign_in");
      token = undefined;
    },

    async signOut() {
      token = undefined;
      try {
        await deps.invoke("native_sign_out");
      } finally {
        token = undefined;
      }
    },

    forgetToken() {
      token = undefined;
    },
  };
  return service;
}

export const webService: WebService = createWebService({
  originSetting: WEB_SERVICE_ORIGIN,
  fetch: (input, init) => globalThis.fetch(input, init),
  isDesktop: isDesktopHost,
  invoke: (command) => invoke(command),
});

/** The page's call on the web service (the engine's cloud hosts take this one too). */
export const webServiceFetch = (path: string, init?: ServiceRequest): Promise<Response> => webService.fetch(path, init);
export const nativeSignIn = (): Promise<void> => webService.signIn();
export const nativeSignOut = (): Promise<void> => webService.signOut();
