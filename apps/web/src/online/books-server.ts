// Addresses of cloud books: only a secure books server (or a loopback one while
// developing) may receive a book's requests and its ticket.
import { DbError } from "@/base/db-error";

const INSECURE_SERVER = "Choose a secure books server.";
const LOOPBACK_HOSTS = new Set(["localhost", "127.0.0.1"]);

/** The parsed address when it may serve books, else null. */
function secureServer(serverUrl: string): URL | null {
  let url: URL;
  try {
    url = new URL(serverUrl);
  } catch {
    return null;
  }
  const secure = url.protocol === "https:" || (url.protocol === "http:" && LOOPBACK_HOSTS.has(url.hostname));
  // "?" and "#" are refused even when empty: the base address is built by appending.
  if (!secure || url.username !== "" || url.password !== "") return null;
  if (serverUrl.includes("?") || serverUrl.includes("#")) return null;
  return url;
}

export function isSecureBooksServer(serverUrl: string): boolean {
  return secureServer(serverUrl) !== null;
}

/** The book's base address: the server without its trailing slash, "/v1/books/", the book id. */
export function booksBaseUrl(serverUrl: string, bookId: string): string {
  const url = secureServer(serverUrl);
  if (url === null) throw new DbError(INSECURE_SERVER, "INVALID_INPUT");
  return `${url.href.replace(/\/+$/, "")}/v1/books/${encodeURIComponent(bookId)}`;
}
