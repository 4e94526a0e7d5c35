// What the sign-in pages accept from the address and the user, and the texts
// they answer with: plain functions, so the rules are tried without a page.
import { followableAddress } from "@/online/urls";

// ---- The hand-off page's search

export type HandoffRedirect = { kind: "applink" } | { kind: "loopback"; port: number };

export type HandoffSearch =
  | { done: "1" | "0" }
  | { challenge: string; redirect: string }
  | Record<string, never>;

const CHALLENGE = /^[A-Za-z0-9_-]{43}$/;
const LOOPBACK = /^loopback:([1-9]\d{3,4})$/;

export function readRedirect(text: unknown): HandoffRedirect | null {
  if (text === "applink") return { kind: "applink" };
  const match = typeof text === "string" ? LOOPBACK.exec(text) : null;
  if (!match) return null;
  const port = Number(match[1]);
  return port <= 65_535 ? { kind: "loopback", port } : null;
}

export function handoffSearch(raw: Record<string, unknown>): HandoffSearch {
  if (raw.done === "1" || raw.done === "0" || raw.done === 1 || raw.done === 0) {
    return { done: String(raw.done) as "1" | "0" };
  }
  const challenge = typeof raw.challenge === "string" && CHALLENGE.test(raw.challenge) ? raw.challenge : null;
  const redirect = readRedirect(raw.redirect) ? (raw.redirect as string) : null;
  return challenge && redirect ? { challenge, redirect } : {};
}

/**
 * Where "Continue as" may send the browser: the desktop program's loopback
 * callback on the port the link named, or the phone app's link on the web
 * service. Anything else a server answers is refused.
 */
export function continueTarget(url: unknown, redirect: HandoffRedirect, serviceOrigin: string): URL | null {
  return redirect.kind === "loopback"
    ? followableAddress(url, { kind: "loopback", port: redirect.port })
    : followableAddress(url, { kind: "applink", origin: serviceOrigin });
}

export type DeviceNoun = "phone" | "Windows computer" | "Mac" | "computer";

export function deviceNoun(redirect: HandoffRedirect, userAgent: string): DeviceNoun {
  if (redirect.kind === "applink") return "phone";
  if (/Windows/i.test(userAgent)) return "Windows computer";
  if (/Macintosh|Mac OS X/i.test(userAgent) && !/iPhone|iPad/i.test(userAgent)) return "Mac";
  return "computer";
}

export function isPhone(userAgent: string): boolean {
  return /Android|iPhone|iPad|iPod|Mobile/i.test(userAgent);
}

// ---- Paths and codes

/** A `next` followed only as a path on this site: "/" otherwise. */
export function safeNext(next: unknown): string {
  if (typeof next !== "string" || !next.startsWith("/") || next.startsWith("//") || next.includes("\\")) return "/";
  return next;
}

/** A two-step code as sent: spaces and dashes between the digits dropped. */
export function cleanCode(text: string): string {
  return text.replace(/[\s-]/g, "");
}

/** The proof for new codes or switching off: a 6-digit code cleaned, else the recovery code trimmed. */
export function proofCode(text: string): string {
  const cleaned = cleanCode(text);
  return /^\d{6}$/.test(cleaned) ? cleaned : text.trim();
}

export const APP_CODE_MAX = 7;
export const RECOVERY_CODE_MAX = 64;
export const EMAIL_MAX = 254;

/** Whether a field may hold the text (the field itself stops typing beyond it). */
export function fitsField(text: string, max: number): boolean {
  return text.length <= max;
}

const EMAIL = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

/** The address lower-cased when it reads as one, else null. */
export function readEmail(text: string): string | null {
  const value = text.trim();
  return value.length <= EMAIL_MAX && EMAIL.test(value) ? value.toLowerCase() : null;
}

// ---- Texts of the failures

export const TWO_STEP_ERRORS: Record<string, string> = {
  INVALID_CODE: "That code didn't work. Check the time on your phone and try again.",
  INVALID_BACKUP_CODE: "That recovery code didn't work, or it was used before.",
  INVALID_TWO_FACTOR_COOKIE: "This sign-in timed out. Sign in again.",
  TOO_MANY_ATTEMPTS_REQUEST_NEW_CODE: "Too many tries. Sign in again.",
  ACCOUNT_TEMPORARILY_LOCKED: "Too many wrong codes. Try again in 15 minutes.",
  TWO_STEP_LOCKED: "Too many wrong codes. Try again in 15 minutes.",
  SESSION_NOT_FRESH: "For this change, sign out and sign in again first.",
  STEP_UP_REQUIRED: "Sign in again, then switch it on.",
  TOO_MANY: "Too many tries. Wait a minute and try again.",
  OFFLINE: "You're offline. Connect and try again.",
};
const TWO_STEP_FALLBACK = "That didn't work. Try again.";

/** The two-step sign-in has ended: the user has to sign in again. */
export const TWO_STEP_ENDED = new Set(["INVALID_TWO_FACTOR_COOKIE", "TOO_MANY_ATTEMPTS_REQUEST_NEW_CODE"]);

export const EMAIL_ERRORS: Record<string, string> = {
  INVALID_EMAIL: "Enter your email address.",
  INVALID_OTP: "That code didn't work. Check it and try again.",
  OTP_EXPIRED: "That code has expired. Send a new one.",
  TOO_MANY_ATTEMPTS: "Too many tries with this code. Send a new one.",
  TOO_MANY_CODES: "Too many codes. Wait 10 minutes and try again.",
  TOO_MANY_CODES_TODAY: "Too many codes today. Try again tomorrow.",
  TOO_MANY: "Too many tries. Wait a minute and try again.",
  EMAIL_FAILED: "The code couldn't be sent. Try again in a minute.",
  terms_required: "Tick the box to agree to the Terms of Service, then try again.",
  sso_required: "Your organisation signs in with single sign-on. Use Sign in with your company account.",
  OFFLINE: "You're offline. Connect and try again.",
  FAILED: "That didn't work. Try again.",
};

export const COMPANY_ERRORS: Record<string, string> = {
  INVALID_EMAIL: "Enter your work email address.",
  SSO_NOT_SET_UP: "Your organisation doesn't use single sign-on with Tavoro. Sign in another way.",
  SSO_NOT_FOUND: "Your organisation doesn't use single sign-on with Tavoro. Sign in another way.",
  RATE_LIMITED: "Too many attempts. Try again in a minute.",
  OFFLINE: "You're offline. Connect and try again.",
  FAILED: "Sign-in didn't start. Try again.",
};

export function twoStepMessage(code: string): string {
  return TWO_STEP_ERRORS[code] ?? TWO_STEP_FALLBACK;
}

export function emailMessage(code: string): string {
  return EMAIL_ERRORS[code] ?? EMAIL_ERRORS.FAILED!;
}

export function companyMessage(code: string): string {
  return COMPANY_ERRORS[code] ?? COMPANY_ERRORS.FAILED!;
}

// ---- The notice after a provider round trip

export type Provider = "google" | "microsoft" | "facebook";
export const PROVIDERS: readonly Provider[] = ["google", "microsoft", "facebook"];

export interface SigninResult {
  signin?: "failed";
  provider?: Provider;
  sso?: true;
  error?: string;
}

export function signinSearch(raw: Record<string, unknown>): SigninResult {
  const out: SigninResult = {};
  if (raw.signin === "failed") out.signin = "failed";
  if (raw.provider === "sso") out.sso = true;
  else if (PROVIDERS.includes(raw.provider as Provider)) out.provider = raw.provider as Provider;
  if (typeof raw.error === "string" && /^[a-z_]{1,64}$/.test(raw.error)) out.error = raw.error;
  return out;
}

const SSO_DID_NOT_FINISH = "Single sign-on didn't finish. Try again, or ask your IT team to check the setup.";
const SSO_FAILURES = new Set([
  "invalid_state",
  "invalid_nonce",
  "invalid_token",
  "invalid_saml_response",
  "saml_error",
  "sso_failed",
  "replay_detected",
]);

export function signinNotice(result: SigninResult): string | null {
  if (result.signin !== "failed") return null;
  const error = result.error ?? "";
  if (error === "account_not_linked" || error === "use_email_code") {
    return "This email already has a Tavoro account. Sign in with an email code.";
  }
  if (error === "terms_required") return "Tick the box to agree to the Terms of Service, then try again.";
  if (error === "sso_required") {
    return "Your organisation signs in with single sign-on. Use Sign in with your company account.";
  }
  if (error === "sso_wrong_domain") {
    return "This company account can't sign in here. Use the email address your organisation verified.";
  }
  if (error === "sso_unavailable") {
    return "Single sign-on isn't available for your organisation. Sign in another way, or ask your Owner.";
  }
  if (error === "access_denied" && result.sso) {
    return "Your identity provider didn't allow the sign-in. Ask your IT team to give you access to Tavoro.";
  }
  if (error === "missing_email") {
    return "Your identity provider didn't send an email address. Ask your IT team to check the setup.";
  }
  if (SSO_FAILURES.has(error)) return SSO_DID_NOT_FINISH;
  return "Sign-in didn't finish. Try again.";
}

// ---- Cloud books refusals

export interface RefusalScreen {
  code: string;
  title: string;
  body: string;
  action?: { label: string; kind: "setup" | "signin" };
}

const REFUSALS: Record<string, Omit<RefusalScreen, "code">> = {
  UNAUTHORIZED: {
    title: "Sign in again to open these books",
    body: "Your sign-in ended. Sign in with the account that belongs to this team.",
  },
  FORBIDDEN: {
    title: "You don't have access to these books",
    body: "An Owner may have removed you or changed your role. Ask an Owner of these books.",
  },
  OFFLINE: { title: "You're offline", body: "Cloud books need a connection to open. Connect, then try again." },
  SECOND_FACTOR_SETUP: {
    title: "Switch on two-step sign-in to open these books",
    body: "Owners and Admins of cloud books sign in with a code from an authenticator app too.",
    action: { label: "Switch on two-step sign-in", kind: "setup" },
  },
  SECOND_FACTOR_REQUIRED: {
    title: "Sign in again to open these books",
    body: "Your account uses two-step sign-in. Sign in again and enter the code from your authenticator app.",
    action: { label: "Sign in again", kind: "signin" },
  },
  SESSION_TOO_OLD: {
    title: "Sign in again to open these books",
    body: "Your team asks everyone to sign in again after a while.",
    action: { label: "Sign in again", kind: "signin" },
  },
  UNAVAILABLE: { title: "These books aren't answering", body: "The cloud didn't respond. Try again in a moment." },
};

export function refusalScreen(code: string): RefusalScreen {
  const known = REFUSALS[code] ? code : "UNAVAILABLE";
  return { code: known, ...(REFUSALS[known] as Omit<RefusalScreen, "code">) };
}

// ---- Legal documents and in-app browsers

export const TERMS_VERSION = "2026-11-17";

export const LEGAL_DOCUMENTS: readonly { slug: string; title: string }[] = [
  { slug: "terms", title: "Terms of Service" },
  { slug: "privacy", title: "Privacy Policy" },
  { slug: "cookies", title: "Cookie Policy" },
  { slug: "acceptable-use", title: "Acceptable Use Policy" },
  { slug: "ai", title: "AI Terms" },
  { slug: "developers", title: "Developer Terms" },
  { slug: "data-processing", title: "Data Processing Addendum" },
  { slug: "referrals", title: "Referral Terms" },
];

export function isInAppBrowser(userAgent: string): boolean {
  return /FBAN|FBAV|FB_IAB|Instagram|Messenger|FBIOS/i.test(userAgent);
}

/** The Android package of the phone app, which its https app links open. */
export const PHONE_APP_PACKAGE = "app.tavoro";

/** An https address as an Android intent for one package, optionally falling back to the address itself. */
export function androidIntent(url: URL, androidPackage: string, withFallback = true): string {
  const fallback = withFallback ? `S.browser_fallback_url=${encodeURIComponent(url.href)};` : "";
  return `intent://${url.host}${url.pathname}${url.search}#Intent;scheme=https;package=${androidPackage};${fallback}end`;
}

/** This page in Chrome on Android, with `src=iab` added when absent and the page itself as the fallback. */
export function chromeIntent(address: string): string {
  const url = new URL(address);
  if (!url.searchParams.has("src")) url.searchParams.set("src", "iab");
  return androidIntent(url, "com.android.chrome");
}
