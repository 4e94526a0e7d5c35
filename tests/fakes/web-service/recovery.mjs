// The support staff's account recovery: a staff member (signed in, two-step
// on, recently proved) finds an account and asks for a change (two-step off,
// or a new Owner of a team), which waits 24 hours while everyone concerned is
// e-mailed a link that stops it; with the two-person rule on, a second staff
// member approves it first.
import { randomUUID } from "node:crypto";
import { HttpError } from "./http.mjs";
import { requireFresh, requireSession } from "./auth.mjs";
import { findUserByEmail, newToken, now, sendMail } from "./state.mjs";

const STOP_TOKEN = /^[A-Za-z0-9_-]{43}$/;

const fail = (status, code, message) => {
  throw new HttpError(status, code, message);
};

function requireStaff(ctx) {
  const signedIn = requireSession(ctx);
  if (!signedIn.user.staff) fail(403, "FORBIDDEN", "Sign in with your staff account.");
  if (!signedIn.user.twoFactorEnabled) fail(403, "SECOND_FACTOR_SETUP", "Turn on two-step sign-in to use staff tools.");
  requireFresh(ctx, signedIn);
  return signedIn.user;
}

function teamsOf(ctx, user) {
  return [...ctx.state.books.values()]
    .filter((book) => book.members.some((member) => member.userId === user.id))
    .map((book) => ({
      bookId: book.bookId,
      name: book.name,
      role: book.members.find((member) => member.userId === user.id).role,
      members: book.members.map((member) => {
        const person = ctx.state.users.get(member.userId);
        return { userId: member.userId, name: person?.name, email: person?.email, role: member.role };
      }),
    }));
}

function lookup(ctx) {
  requireStaff(ctx);
  const user = findUserByEmail(ctx.state, ctx.body?.email);
  if (!user) return { json: { account: null } };
  return {
    json: {
      account: {
        id: user.id, name: user.name, email: user.email, twoFactorEnabled: user.twoFactorEnabled,
        teams: teamsOf(ctx, user),
      },
    },
  };
}

function requestView(ctx, request) {
  const person = ctx.state.users.get(request.userId);
  const shown = { ...request, email: person?.email, name: person?.name };
  delete shown.stopTokens;
  return shown;
}

/** Everyone who hears of the change: the person, and the Owners of the teams it touches. */
function notify(ctx, request) {
  const people = new Set([request.userId]);
  for (const bookId of request.bookIds) {
    for (const member of ctx.state.books.get(bookId)?.members ?? []) if (member.role === "owner") people.add(member.userId);
  }
  for (const userId of people) {
    const token = newToken();
    request.stopTokens.set(token, userId);
    const to = ctx.state.users.get(userId).email;
    sendMail(ctx.state, { to, kind: "recovery-stop", token, link: `${ctx.origin}/recovery/stop#${token}` });
  }
  request.total = people.size;
  request.sent = people.size;
  request.status = "pending";
  request.appliesAt = new Date(now(ctx.state) + ctx.state.settings.recoveryWaitSeconds * 1000).toISOString();
}

function start(ctx) {
  const staff = requireStaff(ctx);
  const { userId, change, bookId, newOwnerId, reference } = ctx.body ?? {};
  const user = ctx.state.users.get(userId);
  if (!user) fail(404, "NOT_FOUND", "Not found");
  const text = typeof reference === "string" ? reference.trim() : "";
  if (text.length < 3 || text.length > 200) fail(400, "INVALID", "Enter the identity check reference.");
  const teams = teamsOf(ctx, user);
  let bookIds;
  if (change === "two_factor_off") {
    if (!user.twoFactorEnabled) fail(400, "INVALID", "Two-step sign-in is off already.");
    bookIds = bookId ? [bookId] : teams.map((team) => team.bookId);
  } else if (change === "owner") {
    const team = teams.find((candidate) => candidate.bookId === bookId && candidate.role === "owner");
    const heir = team?.members.find((member) => member.userId === newOwnerId && member.role !== "owner");
    if (!heir) fail(400, "INVALID", "Choose a member of a team this person owns.");
    bookIds = [bookId];
  } else {
    fail(400, "INVALID", "Choose a change.");
  }
  const request = {
    id: randomUUID(), userId, change, bookIds, newOwnerId: change === "owner" ? newOwnerId : null,
    reference: text, requestedBy: staff.id, approvedBy: null, status: "approval", stoppedBy: null,
    sent: 0, total: 0, error: null, appliesAt: null, createdAt: new Date(now(ctx.state)).toISOString(),
    stopTokens: new Map(),
  };
  ctx.state.recovery.push(request);
  if (!ctx.state.settings.recoveryNeedsSecondStaff) notify(ctx, request);
  return { json: { request: requestView(ctx, request) } };
}

function findRequest(ctx) {
  const request = ctx.state.recovery.find((candidate) => candidate.id === ctx.body?.id);
  if (!request) fail(404, "NOT_FOUND", "Not found");
  return request;
}

function approve(ctx) {
  const staff = requireStaff(ctx);
  const request = findRequest(ctx);
  if (request.status !== "approval") fail(409, "INVALID", "This request doesn't need approval.");
  if (request.requestedBy === staff.id) fail(403, "SAME_STAFF", "A second staff member must approve it.");
  request.approvedBy = staff.id;
  notify(ctx, request);
  return { json: { request: requestView(ctx, request) } };
}

function cancel(ctx) {
  requireStaff(ctx);
  const request = findRequest(ctx);
  if (!["approval", "pending"].includes(request.status)) fail(409, "INVALID", "This request can't be cancelled.");
  request.status = "cancelled";
  return { json: { request: requestView(ctx, request) } };
}

/** The link in the e-mail: no sign-in, only the token. */
function stop(ctx) {
  const token = typeof ctx.body?.token === "string" ? ctx.body.token : "";
  if (!STOP_TOKEN.test(token)) fail(400, "INVALID", "This link is incomplete.");
  const request = ctx.state.recovery.find((candidate) => candidate.stopTokens.has(token));
  if (!request || request.status !== "pending" || Date.parse(request.appliesAt) <= now(ctx.state)) {
    return { json: { stopped: false } };
  }
  const who = request.stopTokens.get(token);
  request.status = "stopped";
  request.stoppedBy = who === request.userId ? "person" : "owner";
  request.stopTokens.clear();
  return { json: { stopped: true } };
}

/** Requests whose wait is over take effect (the clock can be moved on to get there). */
function settle(ctx) {
  for (const request of ctx.state.recovery) {
    if (request.status !== "pending" || Date.parse(request.appliesAt) > now(ctx.state)) continue;
    const user = ctx.state.users.get(request.userId);
    if (request.change === "two_factor_off") {
      Object.assign(user, { twoFactorEnabled: false, totpSecret: null, backupCodes: [] });
    } else {
      const members = ctx.state.books.get(request.bookIds[0])?.members ?? [];
      const heir = members.find((member) => member.userId === request.newOwnerId);
      const owner = members.find((member) => member.userId === request.userId);
      if (!heir || !owner) {
        request.status = "failed";
        request.error = "The new Owner is no longer a member.";
        continue;
      }
      heir.role = "owner";
      owner.role = "admin";
    }
    request.status = "done";
    request.stopTokens.clear();
  }
}

export const recoveryRoutes = {
  "GET /api/staff/recovery": (ctx) => {
    requireStaff(ctx);
    settle(ctx);
    return { json: { requests: ctx.state.recovery.map((request) => requestView(ctx, request)) } };
  },
  "POST /api/staff/recovery": start,
  "POST /api/staff/recovery/lookup": lookup,
  "POST /api/staff/recovery/approve": approve,
  "POST /api/staff/recovery/cancel": cancel,
  "POST /api/staff/recovery/stop": stop,
};
