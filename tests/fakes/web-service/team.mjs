// The team side of cloud books under /api/cloud/books/<id>/…: role changes,
// removing members and handing over ownership, branches, roles (built-in and
// custom), withdrawing invitations, support access, the activity log with its
// export, and the team's sign-in rules. Built-in roles are stored by their
// lower-case name (as tickets and the books server know them) and answered by
// their display name; custom roles keep the name they were saved with.
import { randomUUID } from "node:crypto";
import { HttpError } from "./http.mjs";
import { requireFresh, requireSession } from "./auth.mjs";
import { ENGINE_CATALOGUE } from "./catalogue.mjs";
import { ALL_GRANTS, ROLE_GRANTS, findUserByEmail, memberGrants, now } from "./state.mjs";

const fail = (status, code, message) => {
  throw new HttpError(status, code, message);
};

// A custom role may hold any grant but the station's, which only a linked station carries.
const ALL = ALL_GRANTS.filter((grant) => grant !== "etims.sign");

/** The built-in roles the service offers: the engine's, in its order, with their grants. */
export const BUILT_IN_ROLES = ENGINE_CATALOGUE.builtInRoles.map(({ name, permissions }) => ({
  name,
  permissions: [...permissions],
  builtin: true,
}));

const builtInNamed = (name) =>
  BUILT_IN_ROLES.find((role) => role.name.toLowerCase() === String(name ?? "").trim().toLowerCase());

/** A stored role as the interface sees it. */
export const roleName = (stored) => builtInNamed(stored)?.name ?? stored;
const storedRole = (name) => (builtInNamed(name) ? name.trim().toLowerCase() : name);
const isOwner = (member) => member.role === "owner" && member.status !== "removed";
/** Team management goes with the grant, whichever role (built-in or custom) carries it. */
export const managesTeam = (member) => member.status !== "removed" && memberGrants(member).includes("team.manage");

function teamOf(book) {
  book.team ??= {
    roles: new Map(),
    support: null,
    activity: [],
    security: { requireTwoStep: false, sessionMaxHours: 720, idleMinutes: 0 },
    secondOwnerSkipped: false,
    exports: [],
  };
  return book.team;
}

function rolesOf(book) {
  return [...BUILT_IN_ROLES, ...[...teamOf(book).roles.values()].sort((a, b) => a.name.localeCompare(b.name))];
}

function findRole(book, name) {
  return builtInNamed(name) ?? teamOf(book).roles.get(String(name ?? "").toLowerCase()) ?? null;
}

/** The book and the caller's membership; `manage` asks for team.manage, `owner` for the Owner. */
function access(ctx, bookId, { manage = false, owner = false, fresh = false } = {}) {
  const signedIn = requireSession(ctx);
  const book = ctx.state.books.get(bookId);
  if (!book) fail(404, "NOT_FOUND", "These books don't exist.");
  const member = book.members.find((each) => each.userId === signedIn.user.id && each.status !== "removed");
  if (!member) fail(403, "FORBIDDEN", "You don't have access to these books.");
  if ((manage && !managesTeam(member)) || (owner && member.role !== "owner")) {
    fail(403, "FORBIDDEN", "You don't have access to this.");
  }
  if (fresh) requireFresh(ctx, signedIn);
  return { book, member, user: signedIn.user };
}

function log(ctx, book, user, action, target = null, extra = {}) {
  teamOf(book).activity.push({
    _id: randomUUID(),
    action,
    target,
    actorName: user.name,
    actorEmail: user.email,
    ip: ctx.request.socket.remoteAddress ?? null,
    ua: ctx.headers["user-agent"] ?? null,
    at: now(ctx.state),
    ...extra,
  });
}

// Someone gone from the list (their account deleted) since the page read it.
function memberOf(book, userId) {
  const member = book.members.find((each) => each.userId === userId);
  if (!member) fail(409, "CONFLICT", "That person isn't on this team any more.");
  return member;
}

const personName = (ctx, member) => {
  const person = ctx.state.users.get(member.userId);
  return person?.name || person?.email || member.userId;
};

/** Gives the member a role by name, with a custom role's grants as their own. */
export function giveRole(book, member, name) {
  const role = findRole(book, name);
  if (!role) fail(404, "ROLE_NOT_FOUND", "That role doesn't exist.");
  member.role = storedRole(role.name);
  if (ROLE_GRANTS[member.role]) delete member.perms;
  else member.perms = [...role.permissions];
}

function setRole(ctx, bookId) {
  const { book, member: me, user } = access(ctx, bookId, { manage: true, fresh: true });
  const target = memberOf(book, ctx.body?.userId);
  const role = findRole(book, ctx.body?.role);
  if (!role) fail(404, "ROLE_NOT_FOUND", "That role doesn't exist.");
  if (target.status === "removed") fail(409, "CONFLICT", "They are no longer on the team.");
  const owners = book.members.filter(isOwner).length;
  if (isOwner(target) && owners < 2) fail(409, "LAST_OWNER", "Every team needs an Owner.");
  if ((isOwner(target) || role.name === "Owner") && me.role !== "owner") {
    fail(403, "FORBIDDEN", "Only an Owner can do this.");
  }
  giveRole(book, target, role.name);
  log(ctx, book, user, "member.role_changed", personName(ctx, target));
  return { json: { ok: true } };
}

function removeMember(ctx, bookId) {
  const { book, member: me, user } = access(ctx, bookId, { fresh: true });
  const target = memberOf(book, ctx.body?.userId);
  const self = target.userId === me.userId;
  if (!self && !managesTeam(me)) fail(403, "FORBIDDEN", "You don't have access to this.");
  if (isOwner(target) && me.role !== "owner") fail(403, "FORBIDDEN", "Only an Owner can remove an Owner.");
  if (isOwner(target) && book.members.filter(isOwner).length < 2) fail(409, "LAST_OWNER", "Every team needs an Owner.");
  target.status = "removed";
  log(ctx, book, user, "member.removed", personName(ctx, target));
  return { json: { ok: true } };
}

function transferOwner(ctx, bookId) {
  const { book, member: me, user } = access(ctx, bookId, { owner: true, fresh: true });
  const target = memberOf(book, ctx.body?.userId);
  if (target.status === "removed" || target.userId === me.userId || isOwner(target)) {
    fail(409, "CONFLICT", "Choose someone else on the team.");
  }
  giveRole(book, target, "Owner");
  giveRole(book, me, "Admin");
  log(ctx, book, user, "owner.transferred", personName(ctx, target));
  return { json: { ok: true } };
}

function setBranches(ctx, bookId) {
  const { book, user } = access(ctx, bookId, { manage: true, fresh: true });
  const target = memberOf(book, ctx.body?.userId);
  const branchIds = ctx.body?.branchIds;
  if (branchIds !== null && (!Array.isArray(branchIds) || branchIds.length === 0)) {
    fail(400, "INVALID", "Choose at least one branch.");
  }
  target.branchIds = branchIds ?? [];
  log(ctx, book, user, "member.branches_changed", personName(ctx, target));
  return { json: { ok: true } };
}

function listRoles(ctx, bookId) {
  const { book } = access(ctx, bookId);
  return { json: { roles: rolesOf(book) } };
}

function saveRole(ctx, bookId) {
  const { book, user } = access(ctx, bookId, { manage: true, fresh: true });
  const name = typeof ctx.body?.name === "string" ? ctx.body.name.trim() : "";
  const permissions = ctx.body?.permissions;
  if (name === "" || name.length > 60) fail(400, "INVALID", "Enter a role name.");
  if (builtInNamed(name)) fail(409, "BUILTIN_ROLE", "Built-in roles can't be changed.");
  if (!Array.isArray(permissions) || permissions.length === 0 || permissions.some((grant) => !ALL.includes(grant))) {
    fail(400, "INVALID_PERMISSION", "One of those permissions isn't available.");
  }
  const roles = teamOf(book).roles;
  const kept = roles.get(name.toLowerCase())?.name ?? name;
  roles.set(name.toLowerCase(), { name: kept, permissions: [...new Set(permissions)], builtin: false });
  for (const member of book.members) if (member.role === kept) member.perms = [...permissions];
  log(ctx, book, user, "role.saved", kept);
  return { json: { ok: true } };
}

function pendingInvites(ctx, book) {
  return [...ctx.state.invites.values()].filter(
    (made) => made.bookId === book.bookId && !made.usedAt && !made.revoked && made.expiresAt > now(ctx.state),
  );
}

function deleteRole(ctx, bookId) {
  const { book, user } = access(ctx, bookId, { manage: true, fresh: true });
  if (builtInNamed(ctx.body?.name)) fail(409, "BUILTIN_ROLE", "Built-in roles can't be changed.");
  const role = findRole(book, ctx.body?.name);
  if (!role) fail(404, "ROLE_NOT_FOUND", "That role doesn't exist.");
  const inUse =
    book.members.some((member) => member.status !== "removed" && member.role === role.name) ||
    pendingInvites(ctx, book).some((made) => made.role === role.name);
  if (inUse) fail(409, "ROLE_IN_USE", "Someone still has this role.");
  teamOf(book).roles.delete(role.name.toLowerCase());
  log(ctx, book, user, "role.deleted", role.name);
  return { json: { ok: true } };
}

/** Checks an invitation's role before cloud.mjs makes it (only an Owner invites an Owner); answers the role as stored. */
export function inviteRole(ctx, book, name, inviter) {
  const role = findRole(book, name);
  if (!role) fail(404, "ROLE_NOT_FOUND", "That role doesn't exist.");
  if (role.name === "Owner" && inviter.role !== "owner") fail(403, "FORBIDDEN", "Only an Owner can invite an Owner.");
  return storedRole(role.name);
}

export function inviteStatus(ctx, made) {
  if (made.revoked) return "revoked";
  if (made.usedAt) return "accepted";
  return made.expiresAt <= now(ctx.state) ? "expired" : "pending";
}

function revokeInvite(ctx, bookId) {
  const { book, user } = access(ctx, bookId, { manage: true });
  const made = [...ctx.state.invites.values()].find((each) => each.id === ctx.body?.inviteId && each.bookId === book.bookId);
  if (!made || inviteStatus(ctx, made) !== "pending") fail(410, "INVITE_UNAVAILABLE", "This invitation can't be used.");
  made.revoked = true;
  log(ctx, book, user, "invite.revoked", made.email);
  return { json: { ok: true } };
}

export function logInvite(ctx, book, user, email) {
  log(ctx, book, user, "invite.created", email);
}

const SUPPORT_HOURS = { "24h": 24, "7d": 168 };

function supportView(ctx, book) {
  const grant = teamOf(book).support;
  if (!grant || grant.expiresAt <= now(ctx.state)) return { active: false };
  return { active: true, ...grant, expiresAt: new Date(grant.expiresAt).toISOString() };
}

function grantSupport(ctx, bookId) {
  const { book, user } = access(ctx, bookId, { owner: true, fresh: true });
  const { duration, mode, bookIds = null, staffEmail = null } = ctx.body ?? {};
  if (!SUPPORT_HOURS[duration] || !["read", "write"].includes(mode)) fail(400, "INVALID", "Choose how long and what.");
  if (bookIds !== null && (!Array.isArray(bookIds) || bookIds.length === 0)) fail(400, "INVALID", "Choose the books.");
  if (staffEmail !== null && !findUserByEmail(ctx.state, staffEmail)?.staff) {
    fail(400, "STAFF_UNKNOWN", "That email isn't a support account.");
  }
  teamOf(book).support = {
    mode,
    bookIds,
    staffEmail,
    expiresAt: now(ctx.state) + SUPPORT_HOURS[duration] * 3600 * 1000,
  };
  log(ctx, book, user, "support.granted", duration === "24h" ? "24 hours" : "7 days", { duration });
  return { json: supportView(ctx, book) };
}

function revokeSupport(ctx, bookId) {
  const { book, user } = access(ctx, bookId, { owner: true });
  teamOf(book).support = null;
  log(ctx, book, user, "support.revoked");
  return { json: { ok: true } };
}

function activityPage(ctx, bookId) {
  const { book } = access(ctx, bookId, { owner: true });
  const newest = [...teamOf(book).activity].reverse();
  const limit = Math.min(100, Number(ctx.url.searchParams.get("limit")) || 30);
  const start = Number(ctx.url.searchParams.get("cursor") ?? 0) || 0;
  const items = newest.slice(start, start + limit).map((entry) => ({ ...entry, at: new Date(entry.at).toISOString() }));
  return { json: start + limit < newest.length ? { items, nextCursor: String(start + limit) } : { items } };
}

const EXPORTS_PER_DAY = 5;
const csvCell = (value) => (/[",\n]/.test(String(value ?? "")) ? `"${String(value).replace(/"/g, '""')}"` : String(value ?? ""));

function exportActivity(ctx, bookId) {
  const { book, user } = access(ctx, bookId, { owner: true });
  const team = teamOf(book);
  const dayAgo = now(ctx.state) - 24 * 3600 * 1000;
  if (team.exports.filter((at) => at > dayAgo).length >= EXPORTS_PER_DAY) {
    fail(429, "RATE_LIMITED", "That's five downloads today.");
  }
  const { format, from, to } = ctx.body ?? {};
  if (!["csv", "pdf"].includes(format)) fail(400, "INVALID", "Choose CSV or PDF.");
  // The range is of the book's calendar days; the books this service keeps are Kenyan.
  const bookDay = new Intl.DateTimeFormat("en-CA", { timeZone: "Africa/Nairobi" });
  const day = (at) => bookDay.format(new Date(at));
  const rows = team.activity.filter((entry) => (!from || day(entry.at) >= from) && (!to || day(entry.at) <= to));
  team.exports.push(now(ctx.state));
  log(ctx, book, user, "activity.exported");
  const lines = ["at,action,target,actor", ...rows.map((entry) =>
    [new Date(entry.at).toISOString(), entry.action, entry.target, entry.actorEmail].map(csvCell).join(","))];
  const text = `${lines.join("\n")}\n`;
  const name = `team-activity.${format}`;
  const disposition = { "content-disposition": `attachment; filename="${name}"` };
  return format === "csv"
    ? { text, headers: { ...disposition, "content-type": "text/csv" } }
    : { bytes: Buffer.from(`%PDF-1.4\n% ${rows.length} entries\n`), headers: disposition };
}

function securityView(book) {
  const team = teamOf(book);
  const owners = book.members.filter(isOwner).length;
  return { security: { ...team.security }, secondOwner: { required: owners < 2, skipped: team.secondOwnerSkipped }, owners };
}

const SECURITY_KEYS = {
  requireTwoStep: (value) => typeof value === "boolean",
  sessionMaxHours: (value) => Number.isInteger(value) && value >= 1 && value <= 720,
  idleMinutes: (value) => Number.isInteger(value) && value >= 0 && value <= 1440,
};

function setSecurity(ctx, bookId) {
  const { book, user } = access(ctx, bookId, { owner: true, fresh: true });
  const entries = Object.entries(ctx.body ?? {});
  if (entries.length !== 1 || !SECURITY_KEYS[entries[0][0]]?.(entries[0][1])) fail(400, "INVALID", "Change one rule at a time.");
  Object.assign(teamOf(book).security, Object.fromEntries(entries));
  log(ctx, book, user, "org.security_changed");
  return { json: securityView(book) };
}

function skipSecondOwner(ctx, bookId) {
  const { book, user } = access(ctx, bookId, { owner: true });
  teamOf(book).secondOwnerSkipped = true;
  log(ctx, book, user, "owner.second_skipped");
  return { json: { ok: true } };
}

const TEAM_ROUTES = {
  "POST /members/role": setRole,
  "POST /members/remove": removeMember,
  "POST /members/owner": transferOwner,
  "POST /members/branches": setBranches,
  "GET /roles": listRoles,
  "POST /roles/save": saveRole,
  "POST /roles/delete": deleteRole,
  "POST /invites/revoke": revokeInvite,
  "GET /support": (ctx, bookId) => ({ json: supportView(ctx, access(ctx, bookId).book) }),
  "POST /support/grant": grantSupport,
  "POST /support/revoke": revokeSupport,
  "GET /activity": activityPage,
  "POST /activity/export": exportActivity,
  "GET /security": (ctx, bookId) => ({ json: securityView(access(ctx, bookId).book) }),
  "POST /security": setSecurity,
  "POST /security/skip-owner": skipSecondOwner,
};

/** A team route of one book (`rest` is the path after the book), or null. */
export function teamRoute(ctx, bookId, rest) {
  const handler = TEAM_ROUTES[`${ctx.method} ${rest}`];
  return handler ? handler(ctx, bookId) : null;
}
