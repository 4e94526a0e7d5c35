// The page's side of the desktop shell: whether it runs inside the shell, host
// commands over the shell's /ipc/ transport, the device identity, and links,
// which leave the program for the system browser or mail program.
import { DbError } from "@/base/db-error";
import { reportError } from "@/notify/notify";

/** The device identifier from the system's credential store. */
export type DeviceIdentity = string;

type HostInvoke = (command: string, args?: unknown, headers?: Record<string, string>) => Promise<unknown>;

declare global {
  interface Window {
    /** Set by a host that carries commands itself (a test harness may); the shell serves /ipc/. */
    tavoroHost?: { invoke?: HostInvoke };
  }
}

// The shell serves the interface from its own URI scheme; host commands are
// POSTs to /ipc/<command> on that origin.
const SHELL_PROTOCOL = "tavoro:";
const OUTSIDE_DESKTOP = "Open the Tavoro desktop app to use this action.";
const KEYCHAIN_LOCKED = "Unlock your system keychain and restart Tavoro.";
const HOST_REFUSED = "The Tavoro desktop app could not complete this action.";
// A body of JSON text written already goes as a raw body of JSON's type.
const JSON_TEXT = { "content-type": "application/json" };

export function isDesktopHost(): boolean {
  if (typeof window === "undefined") return false;
  return typeof window.tavoroHost === "object" || window.location.protocol === SHELL_PROTOCOL;
}

export function isMobileHost(): boolean {
  return isDesktopHost() && /\bAndroid\b/.test(navigator.userAgent);
}

function refusalCode(status: number): string {
  if (status === 403) return "FORBIDDEN";
  if (status === 404) return "NOT_FOUND";
  if (status === 413) return "TOO_LARGE";
  if (status === 422) return "INVALID_INPUT";
  return "UNAVAILABLE";
}

function isJson(response: Response): boolean {
  return (response.headers.get("content-type") ?? "").startsWith("application/json");
}

async function failure(response: Response): Promise<DbError> {
  if (response.status === 400 && isJson(response)) {
    const payload: unknown = await response.json().catch(() => null);
    const { message, code } = (payload ?? {}) as { message?: unknown; code?: unknown };
    if (typeof message === "string" && message !== "") {
      return new DbError(message, typeof code === "string" ? code : undefined);
    }
  }
  const text = await response.text().catch(() => "");
  return new DbError(text.trim() || HOST_REFUSED, refusalCode(response.status));
}

async function callShell(command: string, args: unknown, headers?: Record<string, string>): Promise<unknown> {
  const raw = headers !== undefined;
  const response = await fetch(`/ipc/${encodeURIComponent(command)}`, {
    method: "POST",
    headers: raw
      ? { "content-type": "application/octet-stream", ...headers }
      : { "content-type": "application/json" },
    body: raw ? (args as BodyInit) : JSON.stringify(args ?? {}),
    cache: "no-store",
  });
  if (!response.ok) throw await failure(response);
  if (isJson(response)) return response.json();
  return new Uint8Array(await response.arrayBuffer());
}

/**
 * Calls a host command. With `headers` the arguments are a raw body (bytes) sent
 * with those request headers; otherwise they are one JSON object. A command
 * failure (400 with `{message, code}`) becomes a DbError with both.
 */
export async function invoke<T = unknown>(
  command: string,
  args?: unknown,
  headers?: Record<string, string>,
): Promise<T> {
  if (!isDesktopHost()) throw new DbError(OUTSIDE_DESKTOP, "UNAVAILABLE");
  const own = window.tavoroHost?.invoke;
  const result = own ? await own(command, args, headers) : await callShell(command, args, headers);
  return result as T;
}

/**
 * Calls a host command whose one JSON object of arguments is written already, as the
 * bytes of its text: sent as they stand, never parsed or written again on the page
 * (the shell reads them as it reads any JSON body). The shell's own scheme is sent
 * the bytes, as its raw bodies are: its handler cannot read a Blob's body (WebKitGTK
 * 2.50 stops on one). Over HTTP they go as a Blob, which the browser sends without
 * the page, where bytes held it 0.2 s for 20 MB. A host that carries commands itself
 * takes values, so it is given them read back.
 */
export async function invokeWithJsonText<T = unknown>(command: string, text: Uint8Array<ArrayBuffer>): Promise<T> {
  if (!isDesktopHost()) throw new DbError(OUTSIDE_DESKTOP, "UNAVAILABLE");
  const own = window.tavoroHost?.invoke;
  if (own) return (await own(command, JSON.parse(new TextDecoder().decode(text)))) as T;
  const body = window.location.protocol === SHELL_PROTOCOL ? text : new Blob([text], { type: JSON_TEXT["content-type"] });
  return (await callShell(command, body, JSON_TEXT)) as T;
}

export async function openLink(url: string): Promise<void> {
  if (isDesktopHost()) {
    await invoke("open_external", { url });
    return;
  }
  window.open(url, "_blank", "noopener,noreferrer");
}

let identity: DeviceIdentity | null = null;
let identityLoad: Promise<DeviceIdentity> | null = null;
let linksIntercepted = false;

function interceptedAddress(event: MouseEvent): string | null {
  const target = event.target;
  if (!(target instanceof Element)) return null;
  const anchor = target.closest("a[href]");
  if (!(anchor instanceof HTMLAnchorElement)) return null;
  const href = anchor.href;
  return href.startsWith("https://") || href.startsWith("mailto:") ? href : null;
}

// Web and mail links would otherwise navigate the program's only window away
// from the books.
function interceptLinks(): void {
  if (linksIntercepted || !isDesktopHost()) return;
  linksIntercepted = true;
  document.addEventListener(
    "click",
    (event) => {
      const url = interceptedAddress(event);
      if (url === null) return;
      event.preventDefault();
      openLink(url).catch((error: unknown) =>
        reportError(error, { source: "operation", operation: "open_link" }),
      );
    },
    true,
  );
}

async function readDeviceIdentity(): Promise<DeviceIdentity> {
  const value = await invoke<unknown>("device_identity");
  if (typeof value !== "string" || value === "") throw new DbError(KEYCHAIN_LOCKED, "KEYCHAIN_UNAVAILABLE");
  identity = value;
  return value;
}

/** Loads the device identity once (a failed load may be tried again) and starts link handling. */
export function loadDeviceIdentity(): Promise<DeviceIdentity> {
  interceptLinks();
  identityLoad ??= readDeviceIdentity().catch((error: unknown) => {
    identityLoad = null;
    throw error;
  });
  return identityLoad;
}

export function deviceIdentity(): DeviceIdentity {
  if (identity === null) throw new DbError(KEYCHAIN_LOCKED, "KEYCHAIN_UNAVAILABLE");
  return identity;
}
