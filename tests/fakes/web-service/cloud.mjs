// Cloud books management under /api/cloud: availability, the user's books,
// creating books (idempotent by the caller's key), moving a device book in,
// tickets for the books server, invitations and accepting them.
import { createHmac, randomBytes, randomUUID, timingSafeEqual } from "node:crypto";
import { HttpError } from "./http.mjs";
import { requireSession } from "./auth.mjs";
import { SECOND_FACTOR_ROLES, memberGrants, newBookId, now, sendMail } from "./state.mjs";
import { ticketGrants, verifiedStation } from "./station.mjs";
import { giveRole, inviteRole, inviteStatus, logInvite, managesTeam, roleName, teamRoute } from "./team.mjs";

const INVITE_TOKEN = /^[0-9a-f]{64}$/;
const INVITE_DAYS = 7;
const SQLITE_HEADER = Buffer.from("SQLite format 3\0", "latin1");

const fail = (status, code, message) => {
  throw new HttpError(status, code, message);
};

export function bookView(book, userId) {
  const member = book.members.find((candidate) => candidate.userId === userId);
  return {
    bookId: book.bookId,
    name: book.name,
    status: book.status,
    orgId: book.orgId,
    role: member?.role ?? null,
    country: book.country,
    serverUrl: book.serverUrl,
  };
}

export function createBook(ctx, { name, country = "ke", orgId = null, ownerId, status = "active" }) {
  const book = {
    bookId: newBookId(),
    name,
    country,
    orgId: orgId ?? `org_${randomBytes(6).toString("hex")}`,
    status,
    serverUrl: ctx.origin,
    createdAt: new Date(now(ctx.state)).toISOString(),
    members: [{ userId: ownerId, role: "owner", branchIds: [] }],
    seq: 0,
    skipNext: 0,
    streams: new Set(),
  };
  ctx.state.books.set(book.bookId, book);
  return book;
}

// Tickets: base64url JSON claims, ".", and an HMAC of the claims under the service's key.
export function signTicket(secret, claims) {
  const body = Buffer.from(JSON.stringify(claims)).toString("base64url");
  return `${body}.${createHmac("sha256", secret).update(body).digest("base64url")}`;
}

/** The claims of a ticket this service signed and that has not ended, else null. */
export function readTicket(secret, ticket, atMs) {
  const [body, mac, extra] = String(ticket ?? "").split(".");
  if (!body || !mac || extra !== undefined) return null;
  const expected = createHmac("sha256", secret).update(body).digest();
  const given = Buffer.from(mac, "base64url");
  if (given.length !== expected.length || !timingSafeEqual(given, expected)) return null;
  const claims = JSON.parse(Buffer.from(body, "base64url").toString("utf8"));
  return claims.exp * 1000 > atMs ? claims : null;
}

/** A ticket of the member; `station` ({identity, linkId?}) when a station proof was verified for it. */
export function issueTicket(ctx, book, user, purpose = "user", station = null) {
  const member = book.members.find((candidate) => candidate.userId === user.id);
  const iat = Math.floor(now(ctx.state) / 1000);
  return signTicket(ctx.ticketSecret, {
    bookId: book.bookId,
    sub: user.id,
    email: user.email,
    name: user.name,
    role: member.role,
    purpose,
    perms: ticketGrants(memberGrants(member), station),
    ...(member.branchIds?.length ? { branchIds: member.branchIds } : {}),
    ...(station ? { station } : {}),
    iat,
    exp: iat + ctx.state.settings.ticketSeconds,
    jti: randomUUID(),
  });
}

function bookFor(ctx, bookId, user, roles = null) {
  const book = ctx.state.books.get(bookId);
  if (!book) fail(404, "NOT_FOUND", "These books don't exist.");
  const member = book.members.find((candidate) => candidate.userId === user.id);
  if (!member || member.status === "removed" || (roles && !roles.includes(member.role))) fail(403, "FORBIDDEN", "You don't have access to these books.");
  return { book, member };
}

function managedBook(ctx, bookId, user) {
  const found = bookFor(ctx, bookId, user);
  if (!managesTeam(found.member)) fail(403, "FORBIDDEN", "You don't have access to this.");
  return found;
}

function requireCloud(ctx) {
  if (!ctx.state.settings.cloudEnabled) fail(403, "CLOUD_DISABLED", "Tavoro Cloud isn't available.");
}

function listBooks(ctx) {
  const { user } = requireSession(ctx);
  const books = [...ctx.state.books.values()]
    .filter((book) => book.members.some((member) => member.userId === user.id))
    .map((book) => bookView(book, user.id));
  return { json: { books } };
}

function newBook(ctx) {
  const { user } = requireSession(ctx);
  requireCloud(ctx);
  const key = ctx.headers["idempotency-key"];
  if (typeof key !== "string" || key === "" || key.length > 200) {
    fail(400, "INVALID", "Send an idempotency key with a new book.");
  }
  const fingerprint = JSON.stringify(ctx.body ?? null);
  const earlier = ctx.state.createKeys.get(`${user.id}\u0000${key}`);
  // A failed move deletes its empty book: a retry under the same key makes it again.
  if (earlier && ctx.state.books.has(earlier.bookId)) {
    if (earlier.fingerprint !== fingerprint) fail(422, "IDEMPOTENCY_MISMATCH", "That key was used for other books.");
    ctx.record.replayed = true;
    return { json: bookView(ctx.state.books.get(earlier.bookId), user.id) };
  }
  if (!user.twoFactorEnabled) fail(403, "SECOND_FACTOR_SETUP", "Switch on two-step sign-in first.");
  const name = typeof ctx.body?.name === "string" ? ctx.body.name.trim() : "";
  if (name.length < 1 || name.length > 80) fail(400, "INVALID_INPUT", "Enter your business name.");
  // The set-up wizard sends its pack; a move sends the country.
  const asked = ctx.body?.country ?? ctx.body?.packId;
  const country = ["ke", "za", "ng"].includes(asked) ? asked : "ke";
  const orgId = typeof ctx.body?.orgId === "string" ? ctx.body.orgId : null;
  const book = createBook(ctx, { name, country, orgId, ownerId: user.id });
  ctx.state.createKeys.set(`${user.id}\u0000${key}`, { fingerprint, bookId: book.bookId });
  return { json: bookView(book, user.id) };
}

async function moveBook(ctx, bookId) {
  const { user } = requireSession(ctx);
  const { book } = bookFor(ctx, bookId, user, ["owner"]);
  if (ctx.raw.length < SQLITE_HEADER.length || !ctx.raw.subarray(0, SQLITE_HEADER.length).equals(SQLITE_HEADER)) {
    fail(400, "INVALID_INPUT", "Choose a SQLite backup");
  }
  // A move fills empty books only: a second upload under a replayed key must not overwrite the first.
  if (book.moved) fail(409, "CONFLICT", "These books already hold a company.");
  await ctx.booksServer.replaceBook(book, ctx.raw);
  book.moved = true;
  return { json: { ok: true, bookId: book.bookId } };
}

async function deleteBook(ctx, bookId) {
  const { user } = requireSession(ctx);
  const { book } = bookFor(ctx, bookId, user, ["owner"]);
  await ctx.booksServer.dropBook(book);
  ctx.state.books.delete(book.bookId);
  return { json: { ok: true } };
}

async function ticket(ctx) {
  const { user } = requireSession(ctx);
  const bookId = ctx.body?.bookId;
  if (typeof bookId !== "string") fail(400, "INVALID", "Name the books.");
  const { book, member } = bookFor(ctx, bookId, user);
  if (SECOND_FACTOR_ROLES.has(member.role) && !user.twoFactorEnabled) {
    fail(403, "SECOND_FACTOR_SETUP", "Switch on two-step sign-in to open these books.");
  }
  const purpose = typeof ctx.body?.purpose === "string" ? ctx.body.purpose : "user";
  const proof = ctx.body?.stationProof;
  const station = proof === undefined || proof === null ? null : await verifiedStation(ctx, book, proof, purpose);
  const issued = issueTicket(ctx, book, user, purpose, station);
  const claims = JSON.parse(Buffer.from(issued.split(".")[0], "base64url").toString("utf8"));
  return { json: { ticket: issued, expiresAt: new Date(claims.exp * 1000).toISOString() } };
}

/** Makes an invitation and mails its link; answers the token (tests take it from the mail too). */
export function inviteTo(ctx, book, { email, role = "staff", branchIds = [], invitedBy = null }) {
  const token = randomBytes(32).toString("hex");
  const invite = {
    id: randomUUID(),
    token,
    bookId: book.bookId,
    email: String(email).trim().toLowerCase(),
    role,
    branchIds,
    invitedBy,
    createdAt: now(ctx.state),
    expiresAt: now(ctx.state) + INVITE_DAYS * 24 * 3600 * 1000,
    usedAt: null,
    revoked: false,
  };
  ctx.state.invites.set(token, invite);
  sendMail(ctx.state, { to: invite.email, kind: "invite", token, link: `${ctx.origin}/cloud/invite#${token}` });
  return invite;
}

function invite(ctx, bookId) {
  const { user } = requireSession(ctx);
  const { book, member } = managedBook(ctx, bookId, user);
  const { email, role, branchIds } = ctx.body ?? {};
  if (typeof email !== "string" || !email.includes("@")) fail(400, "INVALID_EMAIL", "Enter an email address.");
  if (typeof role !== "string") fail(400, "INVALID", "Choose a role.");
  const stored = inviteRole(ctx, book, role, member);
  // An Owner works in every branch.
  const limited = stored !== "owner" && Array.isArray(branchIds) ? branchIds : [];
  const made = inviteTo(ctx, book, { email, role: stored, branchIds: limited, invitedBy: user.id });
  logInvite(ctx, book, user, made.email);
  return { json: { id: made.id, _id: made.id, email: made.email, role: roleName(made.role) } };
}

function listMembers(ctx, bookId) {
  const { user } = requireSession(ctx);
  const { book } = bookFor(ctx, bookId, user);
  const items = book.members.map((member) => {
    const person = ctx.state.users.get(member.userId);
    return {
      _id: member.userId,
      userId: member.userId,
      email: person?.email,
      name: person?.name,
      role: roleName(member.role),
      status: member.status ?? "active",
      branchIds: member.branchIds?.length ? member.branchIds : null,
    };
  });
  return { json: { items } };
}

// Pending and expired invitations; used and withdrawn ones are history.
function listInvites(ctx, bookId) {
  const { user } = requireSession(ctx);
  const { book } = managedBook(ctx, bookId, user);
  const items = [...ctx.state.invites.values()]
    .filter((made) => made.bookId === book.bookId && !made.usedAt && !made.revoked)
    .map((made) => ({
      _id: made.id,
      id: made.id,
      email: made.email,
      role: roleName(made.role),
      status: inviteStatus(ctx, made),
      expiresAt: new Date(made.expiresAt).toISOString(),
      _creationTime: made.createdAt,
      branchIds: made.branchIds?.length ? made.branchIds : null,
    }));
  return { json: { items } };
}

function acceptInvite(ctx) {
  const { user } = requireSession(ctx);
  const token = typeof ctx.body?.token === "string" ? ctx.body.token.toLowerCase() : "";
  if (!INVITE_TOKEN.test(token)) fail(400, "INVALID", "This invitation can't be used.");
  const made = ctx.state.invites.get(token);
  const book = made ? ctx.state.books.get(made.bookId) : undefined;
  if (!made || !book) fail(404, "NOT_FOUND", "This invitation can't be used.");
  if (made.usedAt || made.revoked || made.expiresAt <= now(ctx.state)) {
    fail(410, "INVITE_UNAVAILABLE", "This invitation can't be used.");
  }
  if (made.email !== user.email) fail(403, "EMAIL_MISMATCH", "This invitation is for another email.");
  const earlier = book.members.find((member) => member.userId === user.id);
  if (!earlier || earlier.status === "removed") {
    const joining = earlier ?? { userId: user.id };
    // A custom role's grants go with it, as they do when a role is changed.
    giveRole(book, joining, made.role);
    Object.assign(joining, { status: "active", branchIds: made.branchIds });
    if (!earlier) book.members.push(joining);
  }
  made.usedAt = now(ctx.state);
  return { json: { orgId: book.orgId, role: made.role, bookId: book.bookId } };
}

const BOOK = /^\/api\/cloud\/books\/([^/]+)(\/.*)?$/;

/** The cloud routes: fixed paths first, then those under one book. */
export async function cloudRoute(ctx) {
  const key = `${ctx.method} ${ctx.path}`;
  switch (key) {
    case "GET /api/cloud/status":
      return { json: { enabled: ctx.state.settings.cloudEnabled, branches: ctx.state.settings.cloudBranches } };
    case "GET /api/cloud/books":
      return listBooks(ctx);
    case "POST /api/cloud/books":
      return newBook(ctx);
    case "POST /api/cloud/ticket":
      return ticket(ctx);
    case "POST /api/cloud/invites/accept":
      return acceptInvite(ctx);
  }
  const match = BOOK.exec(ctx.path);
  if (match) {
    const bookId = decodeURIComponent(match[1]);
    const rest = match[2] ?? "";
    if (ctx.method === "DELETE" && rest === "") return deleteBook(ctx, bookId);
    if (ctx.method === "POST" && rest === "/move") return moveBook(ctx, bookId);
    if (ctx.method === "GET" && rest === "/members") return listMembers(ctx, bookId);
    if (ctx.method === "GET" && rest === "/invites") return listInvites(ctx, bookId);
    if (ctx.method === "POST" && rest === "/invites") return invite(ctx, bookId);
    return teamRoute(ctx, bookId, rest);
  }
  return null;
}
