// What the key dialogs check and send: the name, the allowed addresses, the
// scopes and operations, the expiry, and the words of their rows and toasts.
import { counted } from "@/kit/counted";
import type { KeyStatus } from "@/developers/developer-api";
import { opById } from "./public-ops";

export const MAX_KEYS = 25;
export const MAX_ADDRESSES = 20;
export const NAME_RULE = "Up to 40 letters, digits and spaces";
export const TOO_MANY_ADDRESSES = "List at most 20 addresses.";
export const EXTRA_SCOPES = { events: "events.read", webhooks: "webhooks.manage" } as const;

const KEY_NAME = /^[\p{L}\p{N} ]{1,40}$/u;

export function validKeyName(name: string): boolean {
  return KEY_NAME.test(name.trim());
}

const IPV4 = /^(25[0-5]|2[0-4]\d|1\d\d|[1-9]?\d)(\.(25[0-5]|2[0-4]\d|1\d\d|[1-9]?\d)){3}$/;
const IPV6_CHARS = /^[0-9A-Fa-f:.]+$/;

function isIpv6(text: string): boolean {
  if (!text.includes(":") || !IPV6_CHARS.test(text)) return false;
  try {
    return new URL(`http://[${text}]/`).hostname.length > 2;
  } catch {
    return false;
  }
}

export function isExactIp(text: string): boolean {
  return IPV4.test(text) || isIpv6(text);
}

export type AddressList = { ok: true; addresses: string[] } | { ok: false; error: string };

/** Split at spaces, line breaks and commas; duplicates dropped; each an exact address. */
export function parseAddresses(text: string): AddressList {
  const addresses = [...new Set(text.split(/[\s,]+/).filter((part) => part !== ""))];
  const wrong = addresses.find((address) => !isExactIp(address));
  if (wrong !== undefined) return { ok: false, error: `${wrong} is not an exact IP address.` };
  if (addresses.length > MAX_ADDRESSES) return { ok: false, error: TOO_MANY_ADDRESSES };
  return { ok: true, addresses };
}

const sortedUnique = (values: Iterable<string>) => [...new Set(values)].sort();

/** The extra scopes plus the grants of the chosen operations, and the operations themselves. */
export function keyGrant(opIds: Iterable<string>, extras: Iterable<string>): { ops: string[]; scopes: string[] } {
  const ops = sortedUnique(opIds);
  const scopes = new Set(extras);
  for (const id of ops) {
    const permission = opById(id)?.permission;
    if (permission) scopes.add(permission);
  }
  return { ops, scopes: sortedUnique(scopes) };
}

export type ExpiryChoice = "30" | "90" | "365" | "never";
export const EXPIRY_CHOICES: { value: ExpiryChoice; label: string }[] = [
  { value: "30", label: "In 30 days" },
  { value: "90", label: "In 90 days" },
  { value: "365", label: "In 1 year" },
  { value: "never", label: "Never" },
];

export function expiresAtFor(choice: ExpiryChoice, nowMs: number): string | null {
  return choice === "never" ? null : new Date(nowMs + Number(choice) * 86_400_000).toISOString();
}

export const OVERLAP_CHOICES = [
  { value: "0", label: "Stop it now" },
  { value: "1", label: "1 more day" },
  { value: "7", label: "7 more days" },
];

export function rotatedToast(overlapDays: number): string {
  if (overlapDays === 0) return "New secret made. The old one has stopped.";
  return `New secret made. The old one works for ${overlapDays === 1 ? "1 more day" : `${overlapDays} more days`}.`;
}

/** Whether the book holds its 25 keys: a revoked key stays listed but no longer counts, so a book can always make new ones after revoking. */
export function atKeyLimit(keys: readonly { status: KeyStatus }[]): boolean {
  return keys.filter((key) => key.status !== "revoked").length >= MAX_KEYS;
}

export const STATUS_BADGE: Partial<Record<KeyStatus, string>> = {
  pending: "Waiting for a second person's OK",
  suspended: "Suspended",
  revoked: "Revoked",
};

const shortDay = (iso: string) => new Date(iso).toLocaleDateString("en-KE", { dateStyle: "medium" });

export interface KeyRowFacts {
  badge: string | undefined;
  oldSecretValid: boolean;
  expired: boolean;
  used: string;
  operations: string;
  expiry: string;
  addresses: string | null;
}

/** The words of a key's row, as of `nowMs`; `moment` writes an instant on the book's clock. */
export function keyRowFacts(
  key: { status: KeyStatus; previousExpiresAt: string | null; expiresAt: string | null; lastUsedAt: string | null; ops: readonly string[]; ipAllow: readonly string[] },
  nowMs: number,
  moment: (at: string) => string,
): KeyRowFacts {
  const expired = key.expiresAt !== null && Date.parse(key.expiresAt) <= nowMs;
  return {
    badge: STATUS_BADGE[key.status],
    oldSecretValid: key.previousExpiresAt !== null && Date.parse(key.previousExpiresAt) > nowMs,
    expired,
    used: key.lastUsedAt ? `Last used ${moment(key.lastUsedAt)}` : "Never used",
    operations: counted(key.ops.length, "operation", "operations"),
    expiry: key.expiresAt === null ? "Never expires" : expired ? "Expired" : `Expires ${shortDay(key.expiresAt)}`,
    addresses: key.ipAllow.length > 0 ? counted(key.ipAllow.length, "address", "addresses") : null,
  };
}
