// What the fake service knows: users, sessions, codes waiting to be used, the
// mail it would have sent, cloud books with their members and invitations,
// account-recovery requests. Tests read and change it directly; `reset()`
// starts it afresh. Its clock can be moved on, so code and ticket expiry are
// tested without waiting.
import { createHash, randomBytes, randomUUID } from "node:crypto";
import { ENGINE_CATALOGUE } from "./catalogue.mjs";
import { newSecret, totpFor } from "./totp.mjs";

export const SESSION_COOKIE = "tavoro.session";
export const TWO_FACTOR_COOKIE = "tavoro.two_factor";

/** The 33 grants of the permission model. */
export const ALL_GRANTS = [
  "hr.view", "hr.edit", "hr.sensitive", "attendance.record", "sales.view", "sales.edit",
  "purchases.view", "purchases.edit", "money.view", "money.edit", "stock.view", "stock.edit",
  "people.view", "people.edit", "payroll.view", "payroll.edit", "assets.view", "assets.edit",
  "budgets.view", "budgets.edit", "reports.view", "tax.view", "tax.edit", "approvals.approve",
  "approvals.manage", "requests.create", "books.close", "settings.edit", "team.manage", "ext.use",
  "ext.manage", "api.manage", "etims.sign",
];

/**
 * The grants a ticket carries for a member's role (a member's own `perms` win):
 * the engine's built-in roles under the lower-case names the service stores
 * them by, and `staff`, the fixtures' own member role, which the service
 * offers nobody.
 */
export const ROLE_GRANTS = {
  ...Object.fromEntries(ENGINE_CATALOGUE.builtInRoles.map((role) => [role.name.toLowerCase(), role.permissions])),
  staff: ["sales.view", "sales.edit", "requests.create", "attendance.record", "stock.view"],
};

/** A member's grants: their own `perms` (set for custom roles), else their built-in role's. */
export const memberGrants = (member) => member.perms ?? ROLE_GRANTS[member.role] ?? [];

/** Roles that must have two-step sign-in on to open cloud books. */
export const SECOND_FACTOR_ROLES = new Set(["owner", "admin"]);

export const newToken = (bytes = 32) => randomBytes(bytes).toString("base64url");
export const s256 = (text) => createHash("sha256").update(text).digest("base64url");
// Cloud book ids double as the engine's business ids (8 to 32 of a-z and 0-9).
export const newBookId = () => randomBytes(10).toString("hex");

export function defaultSettings() {
  return {
    providers: ["google", "microsoft", "facebook"],
    /** Who each provider signs in; a `error` instead sends the browser back with that failure. */
    providerIdentity: {
      google: { email: "wanjiru@example.com", name: "Wanjiru Kamau" },
      microsoft: { email: "otieno@example.com", name: "Otieno Ouma" },
      facebook: { email: "akinyi@example.com", name: "Akinyi Odhiambo" },
    },
    /** Domains that sign in with single sign-on: domain → identity provider's answer ({name} or {error}). */
    ssoDomains: {},
    cloudEnabled: true,
    /** Every book event skips one sequence number (the interface must refresh everything). */
    eventGaps: false,
    /** The books server refuses a method whose grant (in the catalogue) the ticket lacks. */
    checkGrants: true,
    cloudBranches: true,
    ticketSeconds: 900,
    /** How long after a sign-in or a two-step proof a session may make sensitive changes. */
    freshSeconds: 600,
    emailCodeSeconds: 600,
    /** A recovery request waits for a second staff member before it starts. */
    recoveryNeedsSecondStaff: false,
    recoveryWaitSeconds: 24 * 3600,
  };
}

export function createState() {
  return {
    settings: defaultSettings(),
    clockOffsetMs: 0,
    users: new Map(),
    sessions: new Map(),
    twoFactorSignIns: new Map(),
    emailCodes: new Map(),
    nativeCodes: new Map(),
    mail: [],
    books: new Map(),
    createKeys: new Map(),
    invites: new Map(),
    recovery: [],
    idempotency: new Map(),
  };
}

export function now(state) {
  return Date.now() + state.clockOffsetMs;
}

export function findUserByEmail(state, email) {
  const wanted = String(email ?? "").trim().toLowerCase();
  for (const user of state.users.values()) if (user.email === wanted) return user;
  return null;
}

export function newBackupCodes() {
  return Array.from({ length: 10 }, () => {
    const text = randomBytes(8).toString("hex").slice(0, 10);
    return `${text.slice(0, 5)}-${text.slice(5)}`;
  });
}

export function addUser(state, { email, name, twoFactor = false, staff = false, termsAccepted = true }) {
  const address = String(email).trim().toLowerCase();
  if (findUserByEmail(state, address)) throw new Error(`A user with ${address} exists already.`);
  const user = {
    id: randomUUID(),
    email: address,
    name: name ?? address.split("@")[0],
    twoFactorEnabled: Boolean(twoFactor),
    totpSecret: twoFactor ? newSecret() : null,
    pendingTotpSecret: null,
    backupCodes: twoFactor ? newBackupCodes() : [],
    staff: Boolean(staff),
    termsAccepted: termsAccepted ? "2026-11-17" : null,
    wrongCodes: 0,
    lockedUntil: 0,
    createdAt: new Date(now(state)).toISOString(),
  };
  state.users.set(user.id, user);
  return user;
}

export function startSession(state, user) {
  const at = now(state);
  const session = {
    id: randomUUID(),
    token: `session.${newToken(24)}`,
    userId: user.id,
    createdAt: new Date(at).toISOString(),
    provedAt: at,
    lastActiveAt: null,
  };
  state.sessions.set(session.token, session);
  return session;
}

export function isFresh(state, session) {
  return now(state) - session.provedAt <= state.settings.freshSeconds * 1000;
}

export function totpCode(state, user) {
  if (!user.totpSecret) throw new Error(`${user.email} has no two-step sign-in.`);
  return totpFor(user.totpSecret, now(state));
}

export function sendMail(state, message) {
  state.mail.push({ ...message, at: new Date(now(state)).toISOString() });
}

export function userView(user) {
  return { id: user.id, email: user.email, name: user.name, twoFactorEnabled: user.twoFactorEnabled };
}
