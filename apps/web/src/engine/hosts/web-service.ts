// How the hosts reach the maker's web service (tickets, moving a book to the
// cloud). The online-services module registers its fetch, which checks the path,
// adds the origin and the desktop session token.
import { DbError } from "@/base/db-error";

export type WebServiceFetch = (path: string, init: RequestInit) => Promise<Response>;

let webServiceFetch: WebServiceFetch | null = null;

export function setWebServiceFetch(fetcher: WebServiceFetch | null): void {
  webServiceFetch = fetcher;
}

/** Calls the web service with a time-out; the time-out aborts the request. */
export async function callWebService(path: string, init: RequestInit, timeoutMs: number): Promise<Response> {
  if (webServiceFetch === null) {
    throw new DbError("Cannot reach Tavoro Cloud.", "UNAVAILABLE");
  }
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), timeoutMs);
  try {
    return await webServiceFetch(path, { ...init, signal: controller.signal });
  } finally {
    clearTimeout(timer);
  }
}

/** The status codes of the web service as failure codes, shared by tickets and cloud books. */
export function webServiceCode(status: number): string {
  if (status === 401) return "UNAUTHORIZED";
  if (status === 403) return "FORBIDDEN";
  if (status === 404) return "NOT_FOUND";
  if (status === 429) return "RATE_LIMITED";
  return "UNAVAILABLE";
}

export async function readJsonBody(response: Response): Promise<Record<string, unknown> | null> {
  try {
    const body: unknown = await response.json();
    return typeof body === "object" && body !== null && !Array.isArray(body)
      ? (body as Record<string, unknown>)
      : null;
  } catch {
    return null;
  }
}
