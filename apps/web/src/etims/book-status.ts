// The open book's eTIMS standing, worked out from this computer's device status:
// off, waiting for KRA, active or paused, and whether the device is this book's at
// all (a computer can hold books of several businesses, and the device belongs to
// one PIN). The last answer is kept in the book so a failed read does not blank it.
import { normalizePin } from "@/packs/kra-pin";
import type { EtimsDeviceStatus } from "./agent-records";
import { LocalEtimsError } from "./errors";

export type EtimsState = "off" | "waiting_kra" | "active" | "paused";

export interface BookEtimsStatus {
  enabled: boolean;
  state: EtimsState;
  business?: { pin: string; name: string; vatRegistered: boolean; branch: string };
  note?: string;
}

export const STATUS_META = "etims.status";
export const PIN_META = "etims.pin";

export const KEYS_MISSING_NOTE = "The eTIMS keys aren't on this device. Set eTIMS up again in Settings, eTIMS invoices.";
export const OFFLINE_LIMIT_NOTE = "Offline limit reached. Connect to the internet to keep issuing.";

const OFF: BookEtimsStatus = { enabled: true, state: "off" };
const NOT_OURS: BookEtimsStatus = { enabled: false, state: "off" };

export interface BookFactsForEtims {
  /** The book's claimed PIN (`etims.pin`), if any. */
  claimedPin: string | null;
  /** The book's own tax id from its business profile. */
  taxId: string | null;
  vatRegistered: boolean;
  /** Books of businesses on this computer. */
  businessCount: number;
}

/** Whether the device of `pin` is this book's. */
export function deviceBelongs(pin: string, facts: BookFactsForEtims): boolean {
  const device = normalizePin(pin);
  if (facts.claimedPin) return normalizePin(facts.claimedPin) === device;
  if (facts.taxId) return normalizePin(facts.taxId) === device;
  return facts.businessCount === 1;
}

export function workOutStatus(device: EtimsDeviceStatus, facts: BookFactsForEtims): BookEtimsStatus {
  if (!device.configured) return OFF;
  const pin = device.tin ?? "";
  if (!deviceBelongs(pin, facts)) return NOT_OURS;
  const business = { pin, name: device.taxpayerName ?? "", vatRegistered: facts.vatRegistered, branch: device.bhfId ?? "00" };
  let state: EtimsState = "active";
  if (!device.sdcId) state = "waiting_kra";
  else if (device.keysMissing || device.offline.blocked) state = "paused";
  let note: string | undefined;
  if (device.keysMissing) note = KEYS_MISSING_NOTE;
  else if (state === "paused" && device.offline.blocked) note = OFFLINE_LIMIT_NOTE;
  else if (device.lastError) note = device.lastError;
  return { enabled: true, state, business, ...(note ? { note } : {}) };
}

function readKept(text: string | null): BookEtimsStatus {
  if (!text) return OFF;
  try {
    const value = JSON.parse(text) as Partial<BookEtimsStatus>;
    if (typeof value.enabled === "boolean" && ["off", "waiting_kra", "active", "paused"].includes(value.state ?? "")) return value as BookEtimsStatus;
  } catch {
    // a kept copy that does not read counts as none
  }
  return OFF;
}

export interface BookStatusDeps {
  deviceStatus(): Promise<EtimsDeviceStatus>;
  getMeta(key: string): Promise<string | null>;
  setMeta(key: string, value: string): Promise<void>;
  taxId(): Promise<{ taxId: string | null; vatRegistered: boolean }>;
  businessCount(): number;
}

/** Reads the device, works out the book's status and keeps it; a failed read falls back to the kept one. */
export async function readBookEtimsStatus(deps: BookStatusDeps): Promise<BookEtimsStatus> {
  let status: BookEtimsStatus;
  try {
    const [device, claimedPin, profile] = await Promise.all([deps.deviceStatus(), deps.getMeta(PIN_META), deps.taxId()]);
    status = workOutStatus(device, { claimedPin, taxId: profile.taxId, vatRegistered: profile.vatRegistered, businessCount: deps.businessCount() });
    if (status.enabled && status.business && !claimedPin) await deps.setMeta(PIN_META, normalizePin(status.business.pin)).catch(() => {});
  } catch (failure) {
    // Switched off (or a host without the agent): nothing on this computer can set it up.
    if (failure instanceof LocalEtimsError && failure.code === "DISABLED") return NOT_OURS;
    return readKept(await deps.getMeta(STATUS_META).catch(() => null));
  }
  // Written only when it changed: the status is read every few minutes.
  const text = JSON.stringify(status);
  const kept = await deps.getMeta(STATUS_META).catch(() => null);
  if (kept !== text) await deps.setMeta(STATUS_META, text).catch(() => {});
  return status;
}

export const isVisible = (status: BookEtimsStatus | undefined) => status?.enabled === true;
export const isActive = (status: BookEtimsStatus | undefined) => status?.enabled === true && status.state === "active";
