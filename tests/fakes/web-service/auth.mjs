// The account side of the service: sessions (a cookie on the service's own
// origin, or a bearer token from the desktop program), e-mail codes, social and
// company sign-in against stand-in identity providers, two-step codes
// (RFC 6238) with recovery codes, the freshness that sensitive calls need
// (step-up), and the desktop hand-off codes (PKCE, S256).
import { HttpError } from "./http.mjs";
import {
  SESSION_COOKIE, TWO_FACTOR_COOKIE, addUser, findUserByEmail, isFresh, newBackupCodes, newToken, now, s256,
  sendMail, startSession, userView,
} from "./state.mjs";
import { newSecret, verifyTotp } from "./totp.mjs";
// The single sign-on organisations live with the account's security; that module uses
// this one's session checks, which is safe because neither calls the other while loading.
import { markSsoTested, ownsOrg, ssoOrgFor } from "./security.mjs";

const EMAIL = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;
const CHALLENGE = /^[A-Za-z0-9_-]{43}$/;
const REDIRECT = /^(applink|loopback:[1-9]\d{3,4})$/;
const PROVIDERS = new Set(["google", "microsoft", "facebook"]);
const MAX_CODE_TRIES = 3;
const MAX_TWO_STEP_TRIES = 5;
const CODES_PER_TEN_MINUTES = 5;
const CODES_PER_DAY = 20;
const LOCK_MS = 15 * 60 * 1000;
const TWO_FACTOR_SIGN_IN_MS = 10 * 60 * 1000;
const NATIVE_CODE_MS = 5 * 60 * 1000;

const fail = (status, code, message) => {
  throw new HttpError(status, code, message);
};

function sessionCookie(token) {
  return `${SESSION_COOKIE}=${token}; Path=/; HttpOnly; Secure; SameSite=Lax`;
}
function expiredCookie(name) {
  return `${name}=; Path=/; HttpOnly; Secure; SameSite=Lax; Max-Age=0`;
}

/** The session of the request: the bearer token, else the session cookie. */
export function sessionOf(ctx) {
  const authorization = ctx.headers.authorization ?? "";
  const token = authorization.startsWith("Bearer ") ? authorization.slice(7) : ctx.cookies[SESSION_COOKIE];
  const session = token ? ctx.state.sessions.get(token) : undefined;
  if (!session) return null;
  const user = ctx.state.users.get(session.userId);
  return user ? { session, user } : null;
}

export function requireSession(ctx) {
  const signedIn = sessionOf(ctx);
  if (!signedIn) fail(401, "UNAUTHORIZED", "Sign in first.");
  return signedIn;
}

/** Sensitive calls need a recent sign-in or two-step proof. */
export function requireFresh(ctx, signedIn) {
  if (!isFresh(ctx.state, signedIn.session)) fail(403, "STEP_UP_REQUIRED", "Confirm it's you first.");
}

function signedInReply(ctx, user, extraCookies = []) {
  const session = startSession(ctx.state, user);
  return {
    json: { token: session.token, user: userView(user) },
    cookies: [sessionCookie(session.token), ...extraCookies],
  };
}

/** Signs the user in, or starts the two-step sign-in when they have it on. */
function completeFirstFactor(ctx, user) {
  if (!user.twoFactorEnabled) return signedInReply(ctx, user);
  const token = newToken();
  ctx.state.twoFactorSignIns.set(token, { userId: user.id, startedAt: now(ctx.state), tries: 0 });
  return {
    json: { twoFactorRedirect: true },
    cookies: [`${TWO_FACTOR_COOKIE}=${token}; Path=/; HttpOnly; Secure; SameSite=Lax`],
  };
}

function cleanEmail(value) {
  const email = typeof value === "string" ? value.trim().toLowerCase() : "";
  if (email.length > 254 || !EMAIL.test(email)) fail(400, "INVALID_EMAIL", "Enter your email address.");
  return email;
}

function ssoDomainOf(ctx, email) {
  const domain = email.split("@")[1];
  return Object.hasOwn(ctx.state.settings.ssoDomains, domain) ? domain : null;
}

function sendEmailCode(ctx) {
  const email = cleanEmail(ctx.body?.email);
  if (ctx.body?.type !== "sign-in") fail(400, "INVALID", "Only sign-in codes are sent.");
  const at = now(ctx.state);
  const entry = ctx.state.emailCodes.get(email) ?? { sentAt: [] };
  const lastTen = entry.sentAt.filter((time) => at - time < 10 * 60 * 1000).length;
  const lastDay = entry.sentAt.filter((time) => at - time < 24 * 3600 * 1000).length;
  if (lastDay >= CODES_PER_DAY) fail(429, "TOO_MANY_CODES_TODAY", "Too many codes today.");
  if (lastTen >= CODES_PER_TEN_MINUTES) fail(429, "TOO_MANY_CODES", "Too many codes.");
  const otp = String(Math.floor(Math.random() * 1_000_000)).padStart(6, "0");
  ctx.state.emailCodes.set(email, { otp, issuedAt: at, tries: 0, sentAt: [...entry.sentAt, at] });
  sendMail(ctx.state, { to: email, kind: "sign-in-code", code: otp });
  return { json: { success: true } };
}

function signInWithEmailCode(ctx) {
  const email = cleanEmail(ctx.body?.email);
  const otp = typeof ctx.body?.otp === "string" ? ctx.body.otp : "";
  if (ssoDomainOf(ctx, email)) fail(403, "sso_required", "Your organisation signs in with single sign-on.");
  const entry = ctx.state.emailCodes.get(email);
  if (!entry?.otp) fail(400, "INVALID_OTP", "That code didn't work.");
  if (entry.tries >= MAX_CODE_TRIES) fail(403, "TOO_MANY_ATTEMPTS", "Too many tries with this code.");
  if (now(ctx.state) - entry.issuedAt > ctx.state.settings.emailCodeSeconds * 1000) {
    fail(400, "OTP_EXPIRED", "That code has expired.");
  }
  if (otp !== entry.otp) {
    entry.tries += 1;
    fail(400, "INVALID_OTP", "That code didn't work.");
  }
  let user = findUserByEmail(ctx.state, email);
  const terms = ctx.body?.terms;
  if (!user && !terms) fail(400, "terms_required", "Agree to the Terms of Service first.");
  entry.otp = null;
  user ??= addUser(ctx.state, { email, termsAccepted: false });
  if (terms && !user.termsAccepted) user.termsAccepted = typeof terms === "string" ? terms : JSON.stringify(terms);
  return completeFirstFactor(ctx, user);
}

function localPath(ctx, value, fallback) {
  if (typeof value !== "string" || value === "") return fallback;
  try {
    const url = new URL(value, ctx.origin);
    return url.origin === ctx.origin ? url.pathname + url.search + url.hash : fallback;
  } catch {
    return fallback;
  }
}

function startSocialSignIn(ctx) {
  const provider = ctx.body?.provider;
  if (!PROVIDERS.has(provider) || !ctx.state.settings.providers.includes(provider)) {
    fail(400, "PROVIDER_NOT_FOUND", "That sign-in provider isn't available.");
  }
  const state = newToken();
  ctx.state.pendingProviders ??= new Map();
  ctx.state.pendingProviders.set(state, {
    provider,
    callback: localPath(ctx, ctx.body?.callbackURL, "/"),
    errorCallback: localPath(ctx, ctx.body?.errorCallbackURL, "/signin"),
    terms: ctx.body?.terms ?? null,
  });
  return { json: { url: `${ctx.origin}/api/auth/fake-provider?state=${state}`, redirect: true } };
}

function withSearch(target, params) {
  const url = new URL(target, "https://placeholder.invalid");
  for (const [key, value] of Object.entries(params)) url.searchParams.set(key, value);
  return url.pathname + url.search + url.hash;
}

/**
 * The stand-in identity provider: signs in at once as the configured identity and
 * returns. An organisation's own provider signs in whoever was typed, unless a test
 * configured an answer for the domain.
 */
function providerPage(ctx) {
  const pending = ctx.state.pendingProviders?.get(ctx.url.searchParams.get("state") ?? "");
  if (!pending) return { status: 400, text: "This sign-in has expired." };
  ctx.state.pendingProviders.delete(ctx.url.searchParams.get("state"));
  const identity = pending.sso
    ? (ctx.state.settings.ssoDomains[pending.domain] ?? (pending.orgId ? {} : undefined))
    : ctx.state.settings.providerIdentity[pending.provider];
  const failed = (error) => ({
    status: 302,
    headers: {
      location: withSearch(pending.errorCallback, { signin: "failed", provider: pending.provider, error }),
    },
  });
  if (!identity || identity.error) return failed(identity?.error ?? "access_denied");
  const email = (identity.email ?? pending.email).toLowerCase();
  // An Owner's test of the set-up: it is recorded, and the Owner stays signed in as themself.
  if (pending.testOf) {
    markSsoTested(ctx.state, pending.testOf, email);
    return { status: 302, headers: { location: pending.callback } };
  }
  let user = findUserByEmail(ctx.state, email);
  if (!user && !pending.terms && !pending.sso) return failed("terms_required");
  user ??= addUser(ctx.state, { email, name: identity.name });
  const reply = completeFirstFactor(ctx, user);
  const location = reply.json.twoFactorRedirect
    ? `/signin/verify?next=${encodeURIComponent(pending.callback)}`
    : pending.callback;
  return { status: 302, headers: { location }, cookies: reply.cookies };
}

/** Company sign-in: a domain a test configured, or a verified domain of an organisation with an identity provider. */
function startCompanySignIn(ctx) {
  const email = cleanEmail(ctx.body?.email);
  const domain = email.split("@")[1];
  const configured = ssoDomainOf(ctx, email) !== null;
  const orgId = configured ? null : ssoOrgFor(ctx.state, email);
  if (!configured && !orgId) fail(404, "SSO_NOT_FOUND", "Your organisation doesn't use single sign-on.");
  // Started by one of the organisation's Owners, it is a test of the set-up rather than a sign-in.
  const signedIn = sessionOf(ctx);
  const testOf = orgId && signedIn && ownsOrg(ctx.state, orgId, signedIn.user.id) ? orgId : null;
  const callback = localPath(ctx, ctx.body?.callbackURL, "/");
  const state = newToken();
  ctx.state.pendingProviders ??= new Map();
  ctx.state.pendingProviders.set(state, {
    provider: "sso",
    sso: true,
    domain,
    email,
    orgId,
    testOf,
    callback,
    errorCallback: testOf ? callback : "/signin",
  });
  return { json: { url: `${ctx.origin}/api/auth/fake-provider?state=${state}` } };
}

function signOut(ctx) {
  const signedIn = sessionOf(ctx);
  if (signedIn) ctx.state.sessions.delete(signedIn.session.token);
  return { json: { success: true }, cookies: [expiredCookie(SESSION_COOKIE)] };
}

function lockedCheck(ctx, user) {
  if (user.lockedUntil > now(ctx.state)) fail(429, "TWO_STEP_LOCKED", "Too many wrong codes.");
}

function wrongCode(ctx, user, code, message) {
  user.wrongCodes += 1;
  if (user.wrongCodes >= MAX_TWO_STEP_TRIES) {
    user.wrongCodes = 0;
    user.lockedUntil = now(ctx.state) + LOCK_MS;
    fail(429, "ACCOUNT_TEMPORARILY_LOCKED", "Too many wrong codes.");
  }
  fail(401, code, message);
}

/** Checks a code from the app (`totp`) or a recovery code (`backup`, used up when right). */
function proveSecondFactor(ctx, user, kind, raw, secret = user.totpSecret) {
  lockedCheck(ctx, user);
  if (kind === "totp") {
    const code = String(raw ?? "").replace(/[\s-]/g, "");
    if (!secret || !verifyTotp(secret, code, now(ctx.state))) wrongCode(ctx, user, "INVALID_CODE", "Invalid code.");
  } else {
    const code = String(raw ?? "").trim().toLowerCase();
    const index = user.backupCodes.indexOf(code);
    if (index < 0) wrongCode(ctx, user, "INVALID_BACKUP_CODE", "Invalid recovery code.");
    user.backupCodes.splice(index, 1);
  }
  user.wrongCodes = 0;
}

/** A code (six digits after cleaning) or else a recovery code, as the management dialogs send. */
function proveEither(ctx, user, raw) {
  const digits = String(raw ?? "").replace(/[\s-]/g, "");
  proveSecondFactor(ctx, user, /^\d{6}$/.test(digits) ? "totp" : "backup", raw);
}

/** verify-totp and verify-backup-code: finishing a sign-in, switching on, or a step-up. */
function verifySecondFactor(ctx, kind) {
  const pendingToken = ctx.cookies[TWO_FACTOR_COOKIE];
  const signedIn = sessionOf(ctx);
  if (pendingToken !== undefined && !signedIn) {
    const pending = ctx.state.twoFactorSignIns.get(pendingToken);
    if (!pending || now(ctx.state) - pending.startedAt > TWO_FACTOR_SIGN_IN_MS) {
      fail(401, "INVALID_TWO_FACTOR_COOKIE", "This sign-in timed out.");
    }
    if (pending.tries >= MAX_TWO_STEP_TRIES) {
      ctx.state.twoFactorSignIns.delete(pendingToken);
      fail(401, "TOO_MANY_ATTEMPTS_REQUEST_NEW_CODE", "Too many tries.");
    }
    const user = ctx.state.users.get(pending.userId);
    pending.tries += 1;
    proveSecondFactor(ctx, user, kind, ctx.body?.code);
    ctx.state.twoFactorSignIns.delete(pendingToken);
    return signedInReply(ctx, user, [expiredCookie(TWO_FACTOR_COOKIE)]);
  }
  if (!signedIn) fail(401, "INVALID_TWO_FACTOR_COOKIE", "This sign-in timed out.");
  const { user, session } = signedIn;
  if (kind === "totp" && user.pendingTotpSecret) {
    proveSecondFactor(ctx, user, "totp", ctx.body?.code, user.pendingTotpSecret);
    user.totpSecret = user.pendingTotpSecret;
    user.pendingTotpSecret = null;
    user.twoFactorEnabled = true;
  } else {
    if (!user.twoFactorEnabled) fail(400, "TWO_FACTOR_NOT_ENABLED", "Two-step sign-in is off.");
    proveSecondFactor(ctx, user, kind, ctx.body?.code);
  }
  session.provedAt = now(ctx.state);
  return { json: { token: session.token, user: userView(user) } };
}

function enableTwoFactor(ctx) {
  const signedIn = requireSession(ctx);
  requireFresh(ctx, signedIn);
  const { user } = signedIn;
  if (user.twoFactorEnabled) fail(400, "TWO_FACTOR_ALREADY_ENABLED", "Two-step sign-in is on already.");
  user.pendingTotpSecret = newSecret();
  user.backupCodes = newBackupCodes();
  const label = encodeURIComponent(`Tavoro:${user.email}`);
  const totpURI = `otpauth://totp/${label}?secret=${user.pendingTotpSecret}&issuer=Tavoro&digits=6&period=30`;
  return { json: { totpURI, backupCodes: [...user.backupCodes] } };
}

function newRecoveryCodes(ctx) {
  const { user } = requireSession(ctx);
  if (!user.twoFactorEnabled) fail(400, "TWO_FACTOR_NOT_ENABLED", "Two-step sign-in is off.");
  proveEither(ctx, user, ctx.body?.code);
  user.backupCodes = newBackupCodes();
  return { json: { status: true, backupCodes: [...user.backupCodes] } };
}

function disableTwoFactor(ctx) {
  const { user } = requireSession(ctx);
  if (!user.twoFactorEnabled) fail(400, "TWO_FACTOR_NOT_ENABLED", "Two-step sign-in is off.");
  proveEither(ctx, user, ctx.body?.code);
  Object.assign(user, { twoFactorEnabled: false, totpSecret: null, backupCodes: [] });
  return { json: { status: true } };
}

function getSession(ctx) {
  const signedIn = sessionOf(ctx);
  if (!signedIn) return { json: null };
  const { session, user } = signedIn;
  return { json: { user: userView(user), session: { id: session.id, createdAt: session.createdAt } } };
}

function nativeCode(ctx) {
  const signedIn = requireSession(ctx);
  requireFresh(ctx, signedIn);
  const { challenge, redirect } = ctx.body ?? {};
  if (typeof challenge !== "string" || !CHALLENGE.test(challenge) || typeof redirect !== "string" ||
      !REDIRECT.test(redirect)) {
    fail(400, "INVALID", "This sign-in link has expired.");
  }
  const code = newToken();
  ctx.state.nativeCodes.set(code, { challenge, redirect, userId: signedIn.user.id, issuedAt: now(ctx.state) });
  const url = redirect === "applink"
    ? `${ctx.origin}/native/cb?code=${code}`
    : `http://127.0.0.1:${redirect.slice("loopback:".length)}/cb?code=${code}`;
  return { json: { url } };
}

/** The desktop program's exchange of the hand-off code and its verifier for a session token. */
function nativeToken(ctx) {
  const { code, verifier } = ctx.body ?? {};
  const issued = typeof code === "string" ? ctx.state.nativeCodes.get(code) : undefined;
  if (issued) ctx.state.nativeCodes.delete(code);
  const good = issued && typeof verifier === "string" && s256(verifier) === issued.challenge &&
    now(ctx.state) - issued.issuedAt <= NATIVE_CODE_MS;
  if (!good) return { status: 400, json: { error: "invalid_grant" } };
  const session = startSession(ctx.state, ctx.state.users.get(issued.userId));
  return { json: { token: session.token, expiresIn: 3600 } };
}

function accountActive(ctx) {
  const { session } = requireSession(ctx);
  session.lastActiveAt = new Date(now(ctx.state)).toISOString();
  return { json: { ok: true } };
}

/** "METHOD path" → handler. */
export const authRoutes = {
  "GET /api/auth/get-session": getSession,
  "GET /api/auth/providers": (ctx) => ({ json: [...ctx.state.settings.providers] }),
  "POST /api/auth/email-otp/send-verification-otp": sendEmailCode,
  "POST /api/auth/sign-in/email-otp": signInWithEmailCode,
  "POST /api/auth/sign-in/social": startSocialSignIn,
  "GET /api/auth/fake-provider": providerPage,
  "POST /api/auth/sso/start": startCompanySignIn,
  "POST /api/auth/sign-out": signOut,
  "POST /api/auth/two-factor/enable": enableTwoFactor,
  "POST /api/auth/two-factor/verify-totp": (ctx) => verifySecondFactor(ctx, "totp"),
  "POST /api/auth/two-factor/verify-backup-code": (ctx) => verifySecondFactor(ctx, "backup"),
  "POST /api/auth/two-factor/generate-backup-codes": newRecoveryCodes,
  "POST /api/auth/two-factor/disable": disableTwoFactor,
  "POST /api/native-auth/code": nativeCode,
  "POST /api/native-auth/token": nativeToken,
  "POST /api/account/active": accountActive,
};
