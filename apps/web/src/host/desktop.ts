// stand-in until its owner's module lands
export type DeviceIdentity = string;

declare global {
  interface Window {
    tavoroHost?: { invoke?: (command: string, args?: unknown, headers?: Record<string, string>) => Promise<unknown> };
  }
}

export function isDesktopHost(): boolean {
  return typeof window !== "undefined" && typeof window.tavoroHost === "object";
}

export function isMobileHost(): boolean {
  return false;
}

export function invoke<T = unknown>(_command: string, _args?: unknown, _headers?: Record<string, string>): Promise<T> {
  return Promise.reject(new Error("Open the Tavoro desktop app to use this action."));
}

export function openLink(_url: string): Promise<void> {
  return Promise.resolve();
}

export function loadDeviceIdentity(): Promise<DeviceIdentity> {
  return Promise.reject(new Error("Unlock your system keychain and restart Tavoro."));
}

export function deviceIdentity(): DeviceIdentity {
  throw new Error("Unlock your system keychain and restart Tavoro.");
}
