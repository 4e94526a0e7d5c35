// Which addresses the interface talks to or sends the user to: the web
// service's origin (a build setting), API paths on it, and addresses that come
// from servers, which are followed only in the exact forms we expect of them.

export const INVALID_API_PATH = "Invalid API path.";
export const ORIGIN_SETTING_REFUSED =
  "Set VITE_TAVORO_WEB_SERVICE to the HTTPS address of the Tavoro web service (https://host, nothing after it).";

const MAX_API_PATH_CHARS = 4_096;
const API_PREFIX = "/api/";
// C0 and C1 controls, and DEL.
// eslint-disable-next-line no-control-regex -- matching control characters is the point
const CONTROL = /[\u0000-\u001f\u007f-\u009f]/;

function parse(text: string): URL | null {
  try {
    return new URL(text);
  } catch {
    return null;
  }
}

/** The origin when the setting is an `https:` origin and nothing more; else null. */
export function readServiceOrigin(setting: string): string | null {
  const url = parse(setting);
  if (url === null || url.protocol !== "https:" || url.username !== "" || url.password !== "") return null;
  // "?" and "#" are refused even when empty, as is any path beyond "/".
  if (url.pathname !== "/" || /[?#]/.test(setting)) return null;
  return url.origin;
}

/**
 * The full address of an API path on the origin, or an "Invalid API path." error.
 * The path is also checked after the URL parser has resolved dot segments, so
 * "/api/../admin" or its percent-encoded form cannot leave the API.
 */
export function apiUrl(origin: string, path: string): string {
  const plain =
    typeof path === "string" &&
    path.length <= MAX_API_PATH_CHARS &&
    path.startsWith(API_PREFIX) &&
    !path.includes("\\") &&
    !CONTROL.test(path);
  if (!plain) throw new Error(INVALID_API_PATH);
  const url = parse(origin + path);
  if (url === null || url.origin !== origin || !url.pathname.startsWith(API_PREFIX)) throw new Error(INVALID_API_PATH);
  return url.href;
}

/** What a server-given address is expected to be. */
export type ExpectedAddress =
  /** A page on the web (a sign-in provider, a company sign-in start): any `https:` address. */
  | { kind: "web" }
  /** The desktop program's sign-in callback on this computer. */
  | { kind: "loopback"; port: number }
  /** The phone app's link on the web service. */
  | { kind: "applink"; origin: string };

const LOOPBACK_HOST = "127.0.0.1";
const LOOPBACK_PATH = "/cb";
const APP_LINK_PATH = "/native/cb";

/**
 * The address to follow, or null when a server handed us anything but the
 * expected form: no scripts, data or file addresses, no user names in
 * addresses, no other host or port for the loopback callback.
 */
export function followableAddress(address: unknown, expected: ExpectedAddress): URL | null {
  if (typeof address !== "string" || CONTROL.test(address)) return null;
  const url = parse(address);
  if (url === null || url.username !== "" || url.password !== "") return null;
  switch (expected.kind) {
    case "web":
      return url.protocol === "https:" ? url : null;
    case "loopback":
      return url.protocol === "http:" &&
        url.hostname === LOOPBACK_HOST &&
        url.port === String(expected.port) &&
        url.pathname === LOOPBACK_PATH &&
        url.hash === ""
        ? url
        : null;
    case "applink":
      return url.protocol === "https:" && url.origin === expected.origin && url.pathname === APP_LINK_PATH
        ? url
        : null;
  }
}

/** A realtime address handed out with a ticket: `https:` only, no user names. */
export function isSecureStreamAddress(address: unknown): address is string {
  return followableAddress(address, { kind: "web" }) !== null;
}
