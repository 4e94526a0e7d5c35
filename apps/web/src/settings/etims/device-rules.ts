// The rules of the fiscal device's cards: what the set-up forms accept and send,
// how long ago something happened in words, the offline gauge, the pairing code's
// groups and countdown. Every figure comes from the agent; these only word it.
import { normalizePin, KRA_PIN } from "@/packs/kra-pin";
import { normalisePhone } from "@/packs/phone";
import type { EtimsDeviceStatus, ImportPaypoint, Join, Setup } from "@/etims/agent-records";

export const PIN_MESSAGE = "A KRA PIN is a letter, 9 digits and a letter, like P051234567X";
export const BRANCH_MESSAGE = "Two digits: 00 for the head office";
export const SERIAL_MESSAGE = "Type the serial number KRA gave you";
export const NAME_MESSAGE = "Give this computer a name";
export const PHONE_MESSAGE = "Type a Kenyan mobile number, like 0712 345 678";
export const CODE_MESSAGE = "The code has 40 letters and digits";
export const CONSENT_MESSAGE = "Tick this to import";

export type Checked<T> = { ok: true; record: T } | { ok: false; errors: Record<string, string> };

export interface SetupValues {
  pin: string;
  branch: string;
  serial: string;
  name: string;
  phone: string;
}

export interface Where {
  apiBase: string;
  environment: string;
}

function finish<T>(errors: Record<string, string>, record: () => T): Checked<T> {
  return Object.keys(errors).length > 0 ? { ok: false, errors } : { ok: true, record: record() };
}

const nameProblem = (name: string) => (name.trim().length >= 2 ? null : NAME_MESSAGE);

export function checkSetup(values: SetupValues, where: Where): Checked<Setup> {
  const errors: Record<string, string> = {};
  const tin = normalizePin(values.pin);
  if (!KRA_PIN.test(tin)) errors.pin = PIN_MESSAGE;
  if (!/^\d{2}$/.test(values.branch.trim())) errors.branch = BRANCH_MESSAGE;
  if (!/^[A-Za-z0-9-]{3,100}$/.test(values.serial.trim())) errors.serial = SERIAL_MESSAGE;
  const name = nameProblem(values.name);
  if (name) errors.name = name;
  const phone = normalisePhone(values.phone);
  if (!phone) errors.phone = PHONE_MESSAGE;
  return finish(errors, () => ({ ...where, tin, bhfId: values.branch.trim(), serial: values.serial.trim(), deviceName: values.name.trim(), phone: phone! }));
}

export function checkJoin(values: { code: string; name: string }, apiBase: string): Checked<Join> {
  const errors: Record<string, string> = {};
  const code = values.code.replace(/[\s-]/g, "");
  if (!/^[A-Za-z0-9]{40}$/.test(code)) errors.code = CODE_MESSAGE;
  const name = nameProblem(values.name);
  if (name) errors.name = name;
  return finish(errors, () => ({ apiBase, code, deviceName: values.name.trim() }));
}

export function checkImport(values: { name: string; phone: string; consent: boolean }, apiBase: string): Checked<ImportPaypoint> {
  const errors: Record<string, string> = {};
  const name = nameProblem(values.name);
  if (name) errors.name = name;
  const phone = normalisePhone(values.phone);
  if (!phone) errors.phone = PHONE_MESSAGE;
  if (!values.consent) errors.consent = CONSENT_MESSAGE;
  return finish(errors, () => ({ consent: true, apiBase, deviceName: values.name.trim(), phone: phone! }));
}

const MINUTE = 60_000;
const HOUR = 60 * MINUTE;
const DAY = 24 * HOUR;

/** "updated just now" … "updated 3 days ago" for an instant `at` (ms) seen from `now`. */
export function updatedAgo(at: number, now: number): string {
  const minutes = Math.round(Math.max(0, now - at) / MINUTE);
  if (minutes < 2) return "updated just now";
  if (minutes < 60) return `updated ${minutes} minutes ago`;
  if (minutes < 24 * 60) {
    const hours = Math.round((now - at) / HOUR);
    return hours <= 1 ? "updated an hour ago" : `updated ${hours} hours ago`;
  }
  const days = Math.round((now - at) / DAY);
  return days <= 1 ? "updated yesterday" : `updated ${days} days ago`;
}

const capital = (text: string) => text.charAt(0).toUpperCase() + text.slice(1);

/** The device card's "Last sent" fact. */
export function lastSent(lastSyncAt: string | null, now: number): string {
  const at = lastSyncAt ? Date.parse(lastSyncAt) : Number.NaN;
  return Number.isFinite(at) ? capital(updatedAgo(at, now)) : "Never";
}

/** A till's "Seen …" line: the same words without their first. */
export function seenAgo(seenAt: number, now: number): string {
  return `Seen ${updatedAgo(seenAt, now).replace(/^updated /, "")}`;
}

export const receiptsWaiting = (n: number) => (n === 1 ? "1 receipt waiting for KRA" : `${n} receipts waiting for KRA`);
export const refusedByKra = (n: number) => `${n} refused by KRA`;
export const keysWaiting = (n: number) => (n === 1 ? "1 receipt is still waiting for KRA. Send it from the old device first." : `${n} receipts are still waiting for KRA. Send them from the old device first.`);

export interface Gauge {
  percent: number;
  level: "ok" | "warn" | "blocked";
  text: string;
  note: string | null;
}

const shillings = (amount: number) => Math.round(amount).toLocaleString("en-KE");
const days = (n: number) => (Number.isInteger(n) ? String(n) : n.toFixed(1));

export function offlineGauge(offline: EtimsDeviceStatus["offline"]): Gauge {
  const part = (used: number, limit: number) => (limit > 0 ? used / limit : 0);
  const percent = Math.min(100, Math.round(Math.max(part(offline.days, offline.daysLimit), part(offline.amountKes, offline.amountLimitKes)) * 100));
  const level = offline.blocked || percent >= 100 ? "blocked" : offline.warning || percent >= 80 ? "warn" : "ok";
  const note = level === "blocked" ? "Offline limit reached. Connect to the internet to keep issuing." : level === "warn" ? "Close to the offline limit. Connect to the internet soon." : null;
  return { percent, level, text: `${days(offline.days)} of ${days(offline.daysLimit)} days · ${shillings(offline.amountKes)} of ${shillings(offline.amountLimitKes)}`, note };
}

/** Who may issue offline, as the device card says it. */
export function issuesOffline(lease: EtimsDeviceStatus["lease"]): string {
  if (lease.mine) return `This computer · ${lease.blockLeft} numbers ready`;
  return lease.holderName ?? "Nobody";
}

/** The pairing code as shown: groups of four. */
// The agent gives the code already grouped with hyphens; the groups are made afresh.
export const groupCode = (code: string) => (code.replace(/[\s-]+/g, "").match(/.{1,4}/g) ?? []).join(" ");

/** What is left until `expiresAt` (ms), as m:ss; null once lapsed. */
export function countdown(expiresAt: number, now: number): string | null {
  const left = Math.ceil((expiresAt - now) / 1000);
  if (left <= 0) return null;
  return `${Math.floor(left / 60)}:${String(left % 60).padStart(2, "0")}`;
}
