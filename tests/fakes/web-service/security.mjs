// The account's own security: the sessions signed in to it and signing them
// out, deleting the account, and single sign-on for an organisation under
// /api/sso/orgs/<org id>/… (domains proved by a TXT record whose check a test
// switches through `ssoOf(state).dns`, the identity provider, and who must
// use it). An organisation is the orgId of its cloud books; its Owner manages it.
import { randomBytes } from "node:crypto";
import { HttpError } from "./http.mjs";
import { requireFresh, requireSession } from "./auth.mjs";
import { now } from "./state.mjs";

const fail = (status, code, message) => {
  throw new HttpError(status, code, message);
};

const iso = (ms) => (ms === null || ms === undefined ? null : new Date(ms).toISOString());

function sessionView(ctx, session) {
  return {
    id: session.id,
    userAgent: session.userAgent ?? null,
    ipAddress: session.ipAddress ?? null,
    createdAt: session.createdAt,
    updatedAt: session.updatedAt ?? session.createdAt,
    lastActiveAt: session.lastActiveAt === null || typeof session.lastActiveAt === "string" ? session.lastActiveAt : iso(session.lastActiveAt),
  };
}

function listSessions(ctx) {
  const { session: current, user } = requireSession(ctx);
  current.userAgent ??= ctx.headers["user-agent"] ?? null;
  current.ipAddress ??= ctx.request.socket.remoteAddress ?? null;
  const mine = [...ctx.state.sessions.values()].filter((session) => session.userId === user.id);
  return { json: mine.map((session) => sessionView(ctx, session)) };
}

function revokeOthers(ctx) {
  const { session: current, user } = requireSession(ctx);
  for (const [token, session] of ctx.state.sessions) {
    if (session.userId === user.id && session.id !== current.id) ctx.state.sessions.delete(token);
  }
  return { json: { status: true } };
}

function revokeOne(ctx) {
  const { user } = requireSession(ctx);
  const id = ctx.body?.id;
  const found = [...ctx.state.sessions].find(([, session]) => session.id === id && session.userId === user.id);
  if (!found) fail(404, "NOT_FOUND", "That device isn't signed in.");
  ctx.state.sessions.delete(found[0]);
  return { json: { ok: true } };
}

function deleteUser(ctx) {
  const signedIn = requireSession(ctx);
  requireFresh(ctx, signedIn);
  const { user } = signedIn;
  const owned = [...ctx.state.books.values()].find((book) => {
    const active = book.members.filter((member) => member.status !== "removed");
    const owners = active.filter((member) => member.role === "owner");
    return active.length > 1 && owners.length === 1 && owners[0].userId === user.id;
  });
  if (owned) fail(409, "OWNER_ACCOUNT", `You own ${owned.name}. Hand it over to someone else first.`);
  for (const book of ctx.state.books.values()) {
    book.members = book.members.filter((member) => member.userId !== user.id);
  }
  for (const [token, session] of ctx.state.sessions) if (session.userId === user.id) ctx.state.sessions.delete(token);
  ctx.state.users.delete(user.id);
  return { json: { success: true } };
}

export const securityRoutes = {
  "GET /api/auth/list-sessions": listSessions,
  "POST /api/auth/revoke-other-sessions": revokeOthers,
  "POST /api/account/sessions/revoke": revokeOne,
  "POST /api/auth/delete-user": deleteUser,
};

/** The single sign-on state: organisations by id, and the DNS answers a test switches. */
export function ssoOf(state) {
  state.sso ??= { orgs: new Map(), dns: { published: new Set(), down: false } };
  return state.sso;
}

const SHARED = new Set(["gmail.com", "yahoo.com", "outlook.com", "hotmail.com", "icloud.com"]);
const DOMAIN = /^(?=.{1,253}$)([a-z0-9]([a-z0-9-]{0,61}[a-z0-9])?\.)+[a-z]{2,63}$/;
const SSO_KINDS = { entra: ["oidc", "saml"], google: ["saml"], okta: ["oidc", "saml"], other: ["oidc", "saml"] };
const SSO_DEFAULT_ROLES = ["Accountant", "Approver", "HR and payroll", "Sales", "Purchasing", "Store", "HR", "Employee", "Viewer"];

const booksOf = (state, orgId) => [...state.books.values()].filter((book) => book.orgId === orgId);

/** Whether the user is an Owner of any of the organisation's books (an organisation's Owners manage its sign-in). */
export function ownsOrg(state, orgId, userId) {
  return booksOf(state, orgId).some((book) =>
    book.members.some((member) => member.userId === userId && member.role === "owner" && member.status !== "removed"));
}

function orgFor(ctx, orgId) {
  const signedIn = requireSession(ctx);
  const books = booksOf(ctx.state, orgId);
  if (books.length === 0) fail(404, "NOT_FOUND", "No such organisation.");
  if (!ownsOrg(ctx.state, orgId, signedIn.user.id)) fail(403, "FORBIDDEN", "Only an Owner can change how people sign in.");
  const orgs = ssoOf(ctx.state).orgs;
  if (!orgs.has(orgId)) {
    orgs.set(orgId, {
      domains: [],
      provider: null,
      settings: { kind: null, protocol: null, enforce: false, defaultRole: "Employee", configuredAt: null, testedAt: null, testedBy: null },
    });
  }
  return { org: orgs.get(orgId), signedIn, books };
}

function overview(ctx, orgId, org, signedIn) {
  const values = `${ctx.origin}/api/auth/sso`;
  return {
    available: true,
    domains: org.domains.map(({ domain, status, record }) => ({ domain, status, record })),
    provider: org.provider && {
      issuer: org.provider.oidc?.issuer ?? null,
      clientId: org.provider.oidc?.clientId ?? null,
      hasClientSecret: Boolean(org.provider.oidc?.clientSecret),
      entryPoint: org.provider.saml?.entryPoint ?? null,
      idpEntityId: org.provider.saml?.idpEntityId ?? null,
      usesMetadata: Boolean(org.provider.saml?.metadataUrl || org.provider.saml?.metadataXml),
    },
    settings: { ...org.settings, configuredAt: iso(org.settings.configuredAt), testedAt: iso(org.settings.testedAt) },
    values: {
      redirectUrl: `${values}/callback/${orgId}`,
      entityId: `${values}/saml/${orgId}`,
      acsUrl: `${values}/saml/${orgId}/acs`,
      signInUrl: `${ctx.origin}/signin`,
      metadataUrl: `${values}/saml/${orgId}/metadata`,
    },
    roles: SSO_DEFAULT_ROLES,
    ownerTwoStep: signedIn.user.twoFactorEnabled,
  };
}

function cleanDomain(value) {
  const domain = typeof value === "string" ? value.trim().toLowerCase() : "";
  if (!DOMAIN.test(domain)) fail(400, "INVALID_DOMAIN", "Enter a domain.");
  return domain;
}

function addDomain(ctx, org) {
  const domain = cleanDomain(ctx.body?.domain);
  if (SHARED.has(domain)) fail(400, "SHARED_DOMAIN", "That is a public email service.");
  for (const other of ssoOf(ctx.state).orgs.values()) {
    if (other !== org && other.domains.some((each) => each.domain === domain && each.status === "verified")) {
      fail(409, "DOMAIN_TAKEN", "Another organisation has verified this domain.");
    }
  }
  if (org.domains.some((each) => each.domain === domain)) return;
  if (org.domains.length >= 10) fail(400, "TOO_MANY_DOMAINS", "Up to 10 domains.");
  org.domains.push({ domain, status: "pending", record: `tavoro-verify=${randomBytes(12).toString("hex")}` });
}

function verifyDomain(ctx, org) {
  const domain = cleanDomain(ctx.body?.domain);
  const entry = org.domains.find((each) => each.domain === domain);
  if (!entry) fail(404, "NOT_FOUND", "Add the domain first.");
  const dns = ssoOf(ctx.state).dns;
  if (dns.down) fail(503, "DNS_UNAVAILABLE", "DNS couldn't be checked.");
  if (!dns.published.has(domain)) fail(400, "RECORD_NOT_FOUND", "The TXT record wasn't found.");
  entry.status = "verified";
}

const https = (text) => {
  try {
    const url = new URL(text);
    return url.protocol === "https:" && url.hostname !== "";
  } catch {
    return false;
  }
};

function saveProvider(ctx, org) {
  const { protocol, kind, oidc, saml } = ctx.body ?? {};
  if (!SSO_KINDS[kind]?.includes(protocol)) fail(400, "FAILED", "Choose a provider and how it connects.");
  if (protocol === "oidc") {
    if (!https(oidc?.issuer) || !oidc?.clientId) fail(400, "FAILED", "Check the provider's details.");
    const secret = oidc.clientSecret ?? org.provider?.oidc?.clientSecret;
    if (!secret) fail(400, "SECRET_REQUIRED", "Enter the client secret.");
    org.provider = { oidc: { issuer: oidc.issuer, clientId: oidc.clientId, clientSecret: secret } };
  } else {
    const source = saml?.source;
    const ok =
      (source === "metadata-url" && https(saml.metadataUrl)) ||
      (source === "metadata-xml" && String(saml.metadataXml ?? "").includes("EntityDescriptor")) ||
      (source === "manual" && https(saml.entryPoint) && saml.idpEntityId && String(saml.certificate ?? "").includes("BEGIN CERTIFICATE"));
    if (!ok) fail(400, "FAILED", "Check the provider's details.");
    org.provider = { saml: { ...saml } };
  }
  Object.assign(org.settings, { kind, protocol, configuredAt: now(ctx.state) });
}

function saveSettings(ctx, org, signedIn, books) {
  const { enforce, defaultRole } = ctx.body ?? {};
  if (typeof defaultRole === "string" && !SSO_DEFAULT_ROLES.includes(defaultRole)) {
    fail(400, "ROLE_NOT_ALLOWED", "Choose another role.");
  }
  let signedOut = 0;
  if (enforce === true && !org.settings.enforce) {
    if (!org.domains.some((each) => each.status === "verified")) fail(400, "DOMAIN_REQUIRED", "Verify a domain first.");
    if (!org.provider) fail(400, "PROVIDER_REQUIRED", "Connect a provider first.");
    if (!org.settings.testedAt || org.settings.testedAt < org.settings.configuredAt) fail(400, "TEST_REQUIRED", "Test first.");
    if (!signedIn.user.twoFactorEnabled) fail(400, "OWNER_TWO_STEP", "Switch on two-step sign-in first.");
    const verified = new Set(org.domains.filter((each) => each.status === "verified").map((each) => each.domain));
    const memberIds = new Set(books.flatMap((book) => book.members.filter((member) => member.role !== "owner").map((member) => member.userId)));
    for (const [token, session] of ctx.state.sessions) {
      const user = ctx.state.users.get(session.userId);
      if (memberIds.has(session.userId) && user && verified.has(user.email.split("@")[1])) {
        ctx.state.sessions.delete(token);
        signedOut += 1;
      }
    }
  }
  if (typeof enforce === "boolean") org.settings.enforce = enforce;
  if (typeof defaultRole === "string") org.settings.defaultRole = defaultRole;
  return signedOut;
}

const SSO_PATH = /^\/api\/sso\/orgs\/([^/]+)(\/[a-z/]*)?$/;

/** The single sign-on routes, or null for another path. */
export function ssoRoute(ctx) {
  const match = SSO_PATH.exec(ctx.path);
  if (!match) return null;
  const orgId = decodeURIComponent(match[1]);
  const rest = match[2] ?? "";
  const { org, signedIn, books } = orgFor(ctx, orgId);
  if (ctx.method === "GET" && rest === "") return { json: overview(ctx, orgId, org, signedIn) };
  if (ctx.method !== "POST") return null;
  const change = {
    "/domains": () => addDomain(ctx, org),
    "/domains/verify": () => verifyDomain(ctx, org),
    "/domains/remove": () => {
      org.domains = org.domains.filter((each) => each.domain !== String(ctx.body?.domain ?? "").toLowerCase());
    },
    "/provider": () => saveProvider(ctx, org),
    "/provider/remove": () => {
      org.provider = null;
      Object.assign(org.settings, { kind: null, protocol: null, enforce: false, configuredAt: null });
    },
    "/settings": () => ({ signedOut: saveSettings(ctx, org, signedIn, books) }),
  }[rest];
  if (!change) return null;
  requireFresh(ctx, signedIn);
  return { json: { ok: true, ...(change() ?? {}) } };
}

/** The organisation that signs `email` in: one with an identity provider and the e-mail's domain verified; else null. */
export function ssoOrgFor(state, email) {
  const domain = String(email).split("@")[1];
  for (const [orgId, org] of ssoOf(state).orgs) {
    if (org.provider && org.domains.some((each) => each.domain === domain && each.status === "verified")) return orgId;
  }
  return null;
}

/** A test sign-in that came back from the organisation's identity provider. */
export function markSsoTested(state, orgId, email) {
  const org = ssoOf(state).orgs.get(orgId);
  Object.assign(org.settings, { testedAt: now(state), testedBy: email });
}
