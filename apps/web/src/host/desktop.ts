// stand-in until its owner's module lands
// The desktop host helpers of the entry module, reduced to the calls the boot makes.
import { DbError } from "@/engine/db-error";

export type DeviceIdentity = string;

let identity: DeviceIdentity | undefined;

export function isDesktopHost(): boolean {
  return typeof location !== "undefined" && location.protocol === "tavoro:";
}

export function isMobileHost(): boolean {
  return isDesktopHost() && /\bAndroid\b/.test(navigator.userAgent);
}

export async function invoke<T = unknown>(
  command: string,
  args?: unknown,
  headers?: Record<string, string>,
): Promise<T> {
  if (!isDesktopHost()) throw new Error("Open the Tavoro desktop app to use this action.");
  const response = await fetch(`/ipc/${encodeURIComponent(command)}`, {
    method: "POST",
    headers: { "content-type": "application/json", ...headers },
    body: JSON.stringify(args ?? {}),
  });
  if (response.ok) return (await response.json()) as T;
  const text = await response.text();
  if (response.status === 400) {
    const payload = JSON.parse(text) as { message: string; code?: string };
    throw new DbError(payload.message, payload.code);
  }
  throw new Error(text);
}

export async function openLink(url: string): Promise<void> {
  if (isDesktopHost()) await invoke("open_external", { url });
  else window.open(url, "_blank", "noopener,noreferrer");
}

export async function loadDeviceIdentity(): Promise<DeviceIdentity> {
  identity ??= await invoke<DeviceIdentity>("device_identity");
  return identity;
}

export function deviceIdentity(): DeviceIdentity {
  if (identity === undefined) throw new Error("Unlock your system keychain and restart Tavoro.");
  return identity;
}
