// The attribution claim: inside the app host, once a run of the app needs it,
// with consent and no record yet, the service is asked which campaign or
// referral brought this install; the cleaned answer becomes the record and a
// referral code in it joins the referral store.
import type { WebService } from "@/online/web-service";
import { recordReferral, referralCode } from "./referral-store";
import { rewardsCall } from "@/rewards-common/rewards-api";

export const ATTRIBUTION_KEY = "tavoro.attribution";
export const ATTRIBUTION_SINCE_KEY = "tavoro.attribution.since";
const CLAIM_TIMEOUT_MS = 8_000;
const WAIT_FOR_REFERRER_MS = 3_600_000;
const MAX_VALUE = 500;

const FB = /^fb\.\d\.\d{10,13}\.[\w.-]{1,480}$/;
const PATTERNS: Record<string, RegExp> = {
  fbc: FB,
  fbp: FB,
  externalId: /^[0-9a-f]{64}$/,
  rewardToken: /^[0-9a-f]{48}$/,
};

export interface AttributionRecord {
  fbc?: string;
  fbp?: string;
  externalId?: string;
  rewardToken?: string;
  rewardCode?: string;
  rewardKind?: "link" | "supplier";
}

/** Only the known values of their forms, each at most 500 characters. */
export function cleanAttribution(reply: unknown): AttributionRecord {
  const raw = typeof reply === "object" && reply !== null ? (reply as Record<string, unknown>) : {};
  const record: AttributionRecord = {};
  for (const [key, pattern] of Object.entries(PATTERNS)) {
    const value = raw[key];
    if (typeof value === "string" && value.length <= MAX_VALUE && pattern.test(value)) {
      (record as Record<string, string>)[key] = value;
    }
  }
  const code = referralCode(raw.rewardCode);
  if (code !== null) {
    record.rewardCode = code;
    record.rewardKind = raw.rewardKind === "supplier" ? "supplier" : "link";
  }
  return record;
}

/** A 32-digit lower-case hex code in the install referrer's own parameter. */
export function installReferrerCode(referrer: unknown): string | null {
  if (typeof referrer !== "string") return null;
  const value = new URLSearchParams(referrer).get("tavoro_code") ?? "";
  return /^[0-9a-f]{32}$/.test(value) ? value : null;
}

export interface ClaimDeps {
  inAppHost: () => boolean;
  consented: () => boolean;
  /** The Android host's install referrer; null elsewhere. */
  installReferrer: () => Promise<string | null>;
  store?: Pick<Storage, "getItem" | "setItem" | "removeItem">;
  now?: () => number;
  service?: WebService;
}

let claimedThisRun = false;

export function resetAttributionForTests(): void {
  claimedThisRun = false;
}

/** Claims once per run; a failed claim is tried again the next time. */
export async function claimAttribution(deps: ClaimDeps): Promise<void> {
  const store = deps.store ?? localStorage;
  const now = deps.now ?? Date.now;
  if (claimedThisRun || !deps.inAppHost() || !deps.consented()) return;
  if (store.getItem(ATTRIBUTION_KEY) !== null) return;
  let since = Number(store.getItem(ATTRIBUTION_SINCE_KEY));
  if (!Number.isFinite(since) || since <= 0) {
    since = now();
    store.setItem(ATTRIBUTION_SINCE_KEY, String(since));
  }
  try {
    const code = installReferrerCode(await deps.installReferrer().catch(() => null));
    if (code === null && now() - since > WAIT_FOR_REFERRER_MS) {
      store.setItem(ATTRIBUTION_KEY, "{}");
      claimedThisRun = true;
      return;
    }
    if (!deps.consented()) return;
    const reply = await rewardsCall("/api/attribution/claim", code ? { consent: true, code } : { consent: true }, CLAIM_TIMEOUT_MS, deps.service);
    const record = cleanAttribution(reply);
    store.setItem(ATTRIBUTION_KEY, JSON.stringify(record));
    if (record.rewardCode) recordReferral(record.rewardCode, record.rewardKind ?? "link", now(), store);
    claimedThisRun = true;
  } catch {
    // Silent: the next run asks again.
  }
}
