// The referral code this device was sent with: kept in local storage for 60
// days, read back only while fresh and well-formed.

export const REFERRAL_KEY = "tavoro.referral";
export const REFERRAL_TTL_MS = 5_184_000_000;
const CODE = /^[A-Z0-9-]{3,32}$/;

export type ReferralKind = "link" | "supplier";

export interface StoredReferral {
  code: string;
  at: number;
  kind: ReferralKind;
}

type KeyValueStore = Pick<Storage, "getItem" | "setItem" | "removeItem">;

/** The code trimmed and upper-cased when it has the code form, else null. */
export function referralCode(text: unknown): string | null {
  if (typeof text !== "string") return null;
  const code = text.trim().toUpperCase();
  return CODE.test(code) ? code : null;
}

/** Keeps the code (a malformed one is never stored); false when nothing was kept. */
export function recordReferral(
  text: unknown,
  kind: ReferralKind,
  now: number = Date.now(),
  store: KeyValueStore = localStorage,
): boolean {
  const code = referralCode(text);
  if (code === null) return false;
  try {
    store.setItem(REFERRAL_KEY, JSON.stringify({ code, at: now, kind }));
    return true;
  } catch {
    return false;
  }
}

/** The stored code; one older than 60 days is removed, a malformed one reads as none. */
export function readReferral(now: number = Date.now(), store: KeyValueStore = localStorage): StoredReferral | null {
  let raw: string | null;
  try {
    raw = store.getItem(REFERRAL_KEY);
  } catch {
    return null;
  }
  if (raw === null) return null;
  let value: unknown;
  try {
    value = JSON.parse(raw);
  } catch {
    return null;
  }
  if (typeof value !== "object" || value === null) return null;
  const { code, at, kind } = value as Record<string, unknown>;
  if (typeof at === "number" && now - at > REFERRAL_TTL_MS) {
    forgetReferral(store);
    return null;
  }
  const valid = referralCode(code);
  if (valid === null || valid !== code || typeof at !== "number" || (kind !== "link" && kind !== "supplier")) return null;
  return { code: valid, at, kind };
}

export function forgetReferral(store: KeyValueStore = localStorage): void {
  try {
    store.removeItem(REFERRAL_KEY);
  } catch {
    // A store that refuses leaves the code to expire.
  }
}
