// The developer routes: API keys of a book and the confirmation of drafted
// requests (confirm, then a signing voucher) and practice books (set up from
// the Kenyan pack by the engine, so they need its build) under
// /api/cloud/books/<id>/…, and the book's webhook endpoints on its books
// server under /v1/books/<id>/webhooks. State lives in `state.developers`
// (made on first use, so `reset()` clears it with the rest). Key secrets are
// kept only as their SHA-256; the check symbols are verified as the interface
// makes them.
import { createHash, randomBytes, randomUUID } from "node:crypto";
import { readFileSync } from "node:fs";
import path from "node:path";
import { REPO_ROOT } from "../../../tools/web-harness/paths.mjs";
import { HttpError } from "./http.mjs";
import { requireFresh, requireSession } from "./auth.mjs";
import { createBook, readTicket } from "./cloud.mjs";
import { ROLE_GRANTS, now } from "./state.mjs";

export const MAX_KEYS = 25;
export const MAX_ENDPOINTS = 10;
export const MAX_PRACTICE_BOOKS = 2;
export const KEY_PREFIXES = ["tvr_live_", "tvr_test_"];
export const KEY_ALPHABET = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
const DAY_MS = 86_400_000;
const EVENT_TYPES = new Set([
  "invoice.created", "invoice.issued", "invoice.paid", "invoice.voided", "invoice.fiscalised", "payment.received",
  "creditNote.created", "bill.created", "bill.voided", "stock.low", "approval.decided",
]);

const fail = (status, code, message) => {
  throw new HttpError(status, code, message);
};

/** The developer part of the state: keys by id, endpoints by id, confirmations, practice book ids and their requests. */
export function developerState(state) {
  state.developers ??= {
    keys: new Map(),
    requests: new Map(),
    endpoints: new Map(),
    confirmations: new Map(),
    practiceBooks: new Set(),
    /** Practice book ids by organisation and idempotency key. */
    practiceRequests: new Map(),
    /** False: a pending endpoint does not answer its challenge. */
    challengeAnswers: true,
    /** False: test events are not delivered. */
    testDelivers: true,
  };
  return state.developers;
}

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k += 1) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

/** The CRC-32 of a text's UTF-8 written in base 62 and padded to six symbols: a key's check. */
export function crcBase62(text) {
  let c = 0xffffffff;
  for (const byte of Buffer.from(text, "utf8")) c = CRC_TABLE[(c ^ byte) & 0xff] ^ (c >>> 8);
  let value = (c ^ 0xffffffff) >>> 0;
  let out = "";
  do {
    out = KEY_ALPHABET[value % 62] + out;
    value = Math.floor(value / 62);
  } while (value > 0);
  return out.padStart(6, "0");
}

/** A secret as the interface makes it: a known prefix, 32 symbols, the CRC-32 check in base 62. */
export function validSecret(secret) {
  if (typeof secret !== "string") return false;
  const prefix = KEY_PREFIXES.find((each) => secret.startsWith(each));
  if (!prefix || !/^[0-9A-Za-z]{38}$/.test(secret.slice(prefix.length))) return false;
  return crcBase62(secret.slice(0, -6)) === secret.slice(-6);
}

const hash = (secret) => createHash("sha256").update(secret).digest("hex");

function keyView(key) {
  const { secretHash: _secret, previousHash: _previous, ...view } = key;
  return view;
}

function memberOf(ctx, bookId, user) {
  const book = ctx.state.books.get(bookId);
  if (!book) fail(404, "NOT_FOUND", "These books don't exist.");
  const member = book.members.find((candidate) => candidate.userId === user.id);
  if (!member) fail(403, "FORBIDDEN", "You don't have access to these books.");
  return { book, member, grants: new Set(member.perms ?? ROLE_GRANTS[member.role] ?? []) };
}

function requireGrant(found, grant) {
  if (!found.grants.has(grant)) fail(403, "FORBIDDEN", "You can't manage this book's developer settings.");
}

function findKey(dev, book, keyId) {
  const key = dev.keys.get(keyId);
  if (!key || key.bookId !== book.bookId) fail(404, "NOT_FOUND", "That key doesn't exist.");
  return key;
}

function bookKeys(dev, book) {
  return [...dev.keys.values()].filter((key) => key.bookId === book.bookId);
}

function createKey(ctx, dev, found, user) {
  const body = ctx.body ?? {};
  const earlier = typeof body.requestId === "string" ? dev.requests.get(`${found.book.bookId}\u0000${body.requestId}`) : null;
  if (earlier) {
    ctx.record.replayed = true;
    return { json: keyView(dev.keys.get(earlier)) };
  }
  if (typeof body.requestId !== "string" || body.requestId === "") fail(400, "INVALID_INPUT", "Send a request id.");
  const name = typeof body.name === "string" ? body.name.trim() : "";
  if (!/^[\p{L}\p{N} ]{1,40}$/u.test(name)) fail(400, "INVALID_INPUT", "Up to 40 letters, digits and spaces");
  if (!validSecret(body.secret)) fail(400, "INVALID_SECRET", "That key secret isn't one this service can take.");
  const practice = dev.practiceBooks.has(found.book.bookId);
  if (body.secret.startsWith("tvr_test_") !== practice) fail(400, "INVALID_SECRET", "Practice books take test keys only.");
  const ops = Array.isArray(body.ops) ? body.ops.filter((op) => typeof op === "string") : [];
  const scopes = Array.isArray(body.scopes) ? body.scopes.filter((scope) => typeof scope === "string") : [];
  if (ops.length === 0 && scopes.length === 0) fail(400, "INVALID_INPUT", "Pick what this key may call.");
  const ipAllow = Array.isArray(body.ipAllow) ? body.ipAllow : [];
  if (ipAllow.length > 20) fail(400, "INVALID_INPUT", "List at most 20 addresses.");
  if (bookKeys(dev, found.book).filter((key) => key.status !== "revoked").length >= MAX_KEYS) {
    fail(409, "KEY_LIMIT", "A book holds at most 25 keys.");
  }
  const key = {
    keyId: `key_${randomBytes(8).toString("hex")}`,
    name,
    prefix: body.secret.slice(0, 13),
    last4: body.secret.slice(-4),
    status: "active",
    ops,
    scopes,
    expiresAt: typeof body.expiresAt === "string" ? body.expiresAt : null,
    previousExpiresAt: null,
    ipAllow,
    lastUsedAt: null,
    createdBy: user.id,
    awaitingApproval: null,
    bookId: found.book.bookId,
    createdAt: new Date(now(ctx.state)).toISOString(),
    secretHash: hash(body.secret),
  };
  dev.keys.set(key.keyId, key);
  dev.requests.set(`${found.book.bookId}\u0000${body.requestId}`, key.keyId);
  return { json: keyView(key) };
}

function keyAction(ctx, dev, found, user, keyId, action) {
  const key = findKey(dev, found.book, keyId);
  if (key.status === "revoked") fail(409, "KEY_REVOKED", "That key was revoked.");
  switch (action) {
    case "rotate": {
      const overlapDays = ctx.body?.overlapDays;
      if (![0, 1, 7].includes(overlapDays)) fail(400, "INVALID_INPUT", "Choose how long the old secret works.");
      if (!validSecret(ctx.body?.secret) || ctx.body.secret.slice(0, 9) !== key.prefix.slice(0, 9)) {
        fail(400, "INVALID_SECRET", "That key secret isn't one this service can take.");
      }
      key.previousHash = overlapDays === 0 ? null : key.secretHash;
      key.previousExpiresAt = overlapDays === 0 ? null : new Date(now(ctx.state) + overlapDays * DAY_MS).toISOString();
      key.secretHash = hash(ctx.body.secret);
      key.prefix = ctx.body.secret.slice(0, 13);
      key.last4 = ctx.body.secret.slice(-4);
      break;
    }
    case "revoke":
      key.status = "revoked";
      for (const endpoint of dev.endpoints.values()) {
        if (endpoint.keyId === key.keyId) Object.assign(endpoint, { status: "disabled", disabledReason: "key_revoked" });
      }
      break;
    case "adopt":
      if (found.member.role !== "owner") fail(403, "FORBIDDEN", "Only an owner can adopt a key.");
      key.createdBy = user.id;
      break;
    case "approve":
      if (!key.awaitingApproval) fail(409, "NOT_WAITING", "That key isn't waiting for an OK.");
      if (key.awaitingApproval.requestedBy === user.id) fail(403, "SAME_PERSON", "A second person must give the OK.");
      key.awaitingApproval = null;
      key.status = "active";
      break;
    default:
      return null;
  }
  return { json: keyView(key) };
}

function confirm(ctx, dev) {
  const spec = ctx.body?.spec;
  if (!spec || typeof spec !== "object" || typeof spec.goal !== "string") {
    fail(400, "INVALID_SPEC", "This isn't a request from a developer's tool.");
  }
  const confirmation = `cfm_${randomBytes(12).toString("base64url")}`;
  dev.confirmations.set(confirmation, { spec, until: now(ctx.state) + DAY_MS, used: false });
  return { json: { confirmation } };
}

function voucher(ctx, dev) {
  const held = dev.confirmations.get(ctx.body?.confirmation);
  if (!held || held.used || held.until <= now(ctx.state)) fail(410, "CONFIRMATION_UNAVAILABLE", "That confirmation can't be used.");
  held.used = true;
  return { json: { voucher: `vch_${randomBytes(12).toString("base64url")}`, expiresAt: new Date(now(ctx.state) + 300_000).toISOString() } };
}

const practiceView = (book) => ({ bookId: book.bookId, name: book.name, serverUrl: book.serverUrl, practice: true });

function practiceOf(ctx, dev, book) {
  return [...dev.practiceBooks].map((id) => ctx.state.books.get(id)).filter((each) => each && each.orgId === book.orgId);
}

let kenyanPack = null;

/** The sample shop: the book set up from the Kenyan pack by its Owner. */
async function setUpSampleShop(ctx, book, user) {
  kenyanPack ??= JSON.parse(readFileSync(path.join(REPO_ROOT, "apps", "web", "src", "packs", "ke.json"), "utf8"));
  const pack = kenyanPack;
  const owner = { id: user.id, name: user.name, role: "owner", permissions: ROLE_GRANTS.owner };
  const company = {
    name: book.name,
    packId: pack.id,
    packVersion: pack.version,
    currency: pack.currency.code,
    fiscalYearStart: pack.fiscalYearStart,
    startDate: "2026-01-01",
    accounts: pack.chartOfAccounts,
    rules: pack.defaultRules,
  };
  const reply = await ctx.engine.request(book.bookId, "setupCompany", [company], owner);
  if (!reply.ok) fail(500, "UNAVAILABLE", `The sample shop could not be set up: ${reply.message}`);
}

// A repeat under the idempotency key of a book that still exists answers that
// book; once it was deleted, the key makes a new one.
async function makePractice(ctx, dev, found, user) {
  const key = ctx.headers["idempotency-key"];
  if (typeof key !== "string" || key === "" || key.length > 200) fail(400, "INVALID", "Send an idempotency key with a new book.");
  const requestKey = `${found.book.orgId}\u0000${key}`;
  const earlier = ctx.state.books.get(dev.practiceRequests.get(requestKey));
  if (earlier && dev.practiceBooks.has(earlier.bookId)) {
    ctx.record.replayed = true;
    return { json: practiceView(earlier) };
  }
  if (practiceOf(ctx, dev, found.book).length >= MAX_PRACTICE_BOOKS) fail(409, "PRACTICE_LIMIT", "An organisation holds up to 2.");
  const made = createBook(ctx, { name: "Practice book", country: "ke", orgId: found.book.orgId, ownerId: user.id });
  dev.practiceBooks.add(made.bookId);
  dev.practiceRequests.set(requestKey, made.bookId);
  await setUpSampleShop(ctx, made, user);
  return { json: practiceView(made) };
}

async function deletePractice(ctx, dev, found, practiceId) {
  const book = practiceOf(ctx, dev, found.book).find((each) => each.bookId === practiceId);
  if (!book) fail(404, "NOT_FOUND", "That practice book doesn't exist.");
  for (const [keyId, key] of dev.keys) if (key.bookId === book.bookId) dev.keys.delete(keyId);
  for (const [id, endpoint] of dev.endpoints) if (endpoint.bookId === book.bookId) dev.endpoints.delete(id);
  dev.practiceBooks.delete(book.bookId);
  await ctx.booksServer.dropBook(book);
  ctx.state.books.delete(book.bookId);
  return { json: { ok: true } };
}

const CLOUD_BOOK = /^\/api\/cloud\/books\/([^/]+)\/(keys|members\/[^/]+\/keys|factory\/confirm|factory\/voucher|practice)(?:\/([^/]+)(?:\/([a-z]+))?)?$/;

async function cloudRoute(ctx, match) {
  const dev = developerState(ctx.state);
  const signedIn = requireSession(ctx);
  const { user } = signedIn;
  const found = memberOf(ctx, decodeURIComponent(match[1]), user);
  const [, , family, part, action] = match;
  const write = ctx.method !== "GET";
  if (write) requireFresh(ctx, signedIn);
  if (family === "keys") {
    requireGrant(found, "api.manage");
    if (ctx.method === "GET" && !part) return { json: { keys: bookKeys(dev, found.book).map(keyView) } };
    if (ctx.method === "POST" && !part) return createKey(ctx, dev, found, user);
    if (ctx.method === "POST" && part && action) return keyAction(ctx, dev, found, user, decodeURIComponent(part), action);
    return null;
  }
  if (family.startsWith("members/") && ctx.method === "GET" && !part) {
    requireGrant(found, "api.manage");
    const userId = decodeURIComponent(family.split("/")[1]);
    return { json: { keys: bookKeys(dev, found.book).filter((key) => key.createdBy === userId).map(keyView) } };
  }
  if (family.startsWith("factory/") && ctx.method === "POST" && !part) {
    requireGrant(found, "ext.manage");
    return family === "factory/confirm" ? confirm(ctx, dev) : voucher(ctx, dev);
  }
  if (family === "practice") {
    if (found.member.role !== "owner") fail(403, "FORBIDDEN", "Only an owner can manage practice books.");
    if (ctx.method === "GET" && !part) return { json: { books: practiceOf(ctx, dev, found.book).map(practiceView) } };
    if (ctx.method === "POST" && !part) return makePractice(ctx, dev, found, user);
    if (ctx.method === "POST" && part && action === "delete") return deletePractice(ctx, dev, found, decodeURIComponent(part));
  }
  return null;
}

// The books server's webhooks: a ticket for the book with `api.manage`.
function hookTicket(ctx, book) {
  const authorization = ctx.headers.authorization ?? "";
  const ticket = authorization.startsWith("Bearer ") ? authorization.slice(7) : null;
  const claims = ticket ? readTicket(ctx.ticketSecret, ticket, now(ctx.state)) : null;
  if (!claims || claims.bookId !== book.bookId) fail(401, "UNAUTHORIZED", "Your ticket for these books has ended.");
  if (!claims.perms.includes("api.manage")) fail(403, "NO_PERMISSION", "You can't manage this book's webhooks.");
  return claims;
}

function hookUrlProblem(text) {
  let url;
  try {
    url = new URL(String(text));
  } catch {
    return "Enter a full https:// address.";
  }
  if (url.protocol !== "https:" || url.port !== "") return "Use an https:// address on port 443.";
  if (url.hostname.startsWith("[") || /^\d{1,3}(\.\d{1,3}){3}$/.test(url.hostname)) return "Use a host name, not an IP address.";
  if (url.username || url.password) return "Leave the user name and password out of the address.";
  return null;
}

/** Disabled by the service (failing, or its key revoked): one the user paused waits for them by choice. */
const needsAttention = (endpoint) => endpoint.status === "disabled" && endpoint.disabledReason !== "paused";

const newSecret = () => `whsec_${randomBytes(24).toString("base64url")}`;
const endpointView = ({ secret: _secret, previousSecret: _previous, deliveries: _deliveries, verified: _verified, ...view }) => view;
const ok = (result) => ({ json: { ok: true, result } });

function delivery(ctx, endpoint, eventId, attempt, delivered) {
  const row = {
    eventId,
    attempt,
    status: delivered ? "delivered" : "failed",
    ...(delivered ? { code: 200 } : { error: "The endpoint didn't answer." }),
    updatedAt: new Date(now(ctx.state)).toISOString(),
  };
  endpoint.deliveries.unshift(row);
  return row;
}

function webhookRoute(ctx, match) {
  const dev = developerState(ctx.state);
  const book = ctx.state.books.get(decodeURIComponent(match[1]));
  if (!book) fail(404, "NOT_FOUND", "These books don't exist.");
  hookTicket(ctx, book);
  const [, , id, action] = match;
  const endpoints = [...dev.endpoints.values()].filter((endpoint) => endpoint.bookId === book.bookId);
  if (!id) {
    if (ctx.method === "GET") return ok({ data: endpoints.map(endpointView), attention: endpoints.filter(needsAttention).length });
    if (ctx.method !== "POST") return null;
    const { url, types, keyId } = ctx.body ?? {};
    const problem = hookUrlProblem(url);
    if (problem) fail(400, "INVALID_URL", problem);
    const key = dev.keys.get(keyId);
    if (!key || key.bookId !== book.bookId || key.status !== "active") fail(400, "INVALID_KEY", "Choose an active key of this book.");
    const wanted = Array.isArray(types) ? types : [];
    const allTypes = wanted.length === 1 && wanted[0] === "*";
    if (!allTypes && (wanted.length === 0 || wanted.length > 20 || !wanted.every((type) => EVENT_TYPES.has(type)))) {
      fail(400, "INVALID_TYPES", "Choose the events to send.");
    }
    if (endpoints.length >= MAX_ENDPOINTS) fail(409, "ENDPOINT_LIMIT", "A book holds at most 10 endpoints.");
    const endpoint = {
      id: `wh_${randomBytes(6).toString("hex")}`,
      bookId: book.bookId,
      url,
      types: wanted,
      keyId,
      status: "pending",
      disabledReason: null,
      secret: newSecret(),
      previousSecret: null,
      verified: false,
      deliveries: [],
    };
    dev.endpoints.set(endpoint.id, endpoint);
    return ok({ id: endpoint.id, url, secret: endpoint.secret });
  }
  const endpoint = endpoints.find((each) => each.id === decodeURIComponent(id));
  if (!endpoint) fail(404, "NOT_FOUND", "That endpoint doesn't exist.");
  const route = `${ctx.method} ${action ?? ""}`;
  switch (route) {
    case "PATCH ": {
      if (endpoint.disabledReason === "key_revoked") fail(409, "KEY_REVOKED", "The endpoint's key was revoked.");
      const enabled = ctx.body?.enabled === true;
      if (enabled) Object.assign(endpoint, { status: endpoint.verified ? "active" : "pending", disabledReason: null });
      else Object.assign(endpoint, { status: "disabled", disabledReason: "paused" });
      return ok(endpointView(endpoint));
    }
    case "DELETE ":
      dev.endpoints.delete(endpoint.id);
      return ok({ deleted: true });
    case "POST rotate":
      endpoint.previousSecret = endpoint.secret;
      endpoint.secret = newSecret();
      return ok({ secret: endpoint.secret, previousValidUntil: new Date(now(ctx.state) + DAY_MS).toISOString() });
    case "POST test":
      if (endpoint.status === "pending") {
        if (!dev.challengeAnswers) fail(400, "CHALLENGE_FAILED", "The endpoint didn't answer the challenge");
        Object.assign(endpoint, { status: "active", verified: true });
        return ok({ verified: true });
      }
      if (endpoint.status !== "active") fail(409, "NOT_ACTIVE", "The endpoint isn't active.");
      delivery(ctx, endpoint, `evt_test_${randomUUID().slice(0, 8)}`, 1, dev.testDelivers);
      return ok(dev.testDelivers ? { delivered: true, ms: 42 } : { delivered: false });
    case "POST resend": {
      const earlier = endpoint.deliveries.find((row) => row.eventId === ctx.body?.eventId);
      if (!earlier) fail(404, "NOT_FOUND", "That event was never sent here.");
      delivery(ctx, endpoint, earlier.eventId, earlier.attempt + 1, true);
      return ok({ queued: true });
    }
    case "GET deliveries": {
      const limit = Math.min(50, Number(ctx.url.searchParams.get("limit")) || 50);
      return ok({ data: endpoint.deliveries.slice(0, limit) });
    }
  }
  return null;
}

const WEBHOOKS = /^\/v1\/books\/([^/]+)\/webhooks(?:\/([^/]+)(?:\/([a-z]+))?)?$/;

/** The developer routes' answer for the request, or null when the path is not one of theirs. */
export async function developerRoute(ctx) {
  const cloud = CLOUD_BOOK.exec(ctx.path);
  if (cloud) return cloudRoute(ctx, cloud);
  const hooks = WEBHOOKS.exec(ctx.path);
  if (hooks) return webhookRoute(ctx, hooks);
  return null;
}
