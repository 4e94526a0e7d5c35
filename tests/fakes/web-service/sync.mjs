// Device sharing: the web service's spaces under /api/sync (create, list, join,
// tickets, members, one-time pairings, snapshots) and the realtime backend the
// tickets open under /rt (a space's change feed: push, since, ack, and a
// subscription that answers every new part). A device is one signed-in
// session; the service never sees the space key, only what is sealed with it and
// the SHA-256 of the join proof. Tests steer it through `syncOf(state)`:
// `reserved` (document keys held by another device), `trim(space, through)`.
import { createHash, randomBytes } from "node:crypto";
import { HttpError, corsHeaders } from "./http.mjs";
import { requireSession } from "./auth.mjs";
import { readTicket, signTicket } from "./cloud.mjs";
import { now } from "./state.mjs";

export const PART_BYTES = 524_288;
export const MAX_PARTS = 8;
export const TICKET_MS = 10 * 60 * 1000;
export const PAIRING_MS = 10 * 60 * 1000;
const SERIES = "BCDEFGHIJKLMNOPQRSTUVWXYZ";

const fail = (status, code, message) => {
  throw new HttpError(status, code, message);
};

/** The spaces and pairings the fake holds; made on first use, gone with `reset()`. */
export function syncOf(state) {
  state.sync ??= {
    spaces: new Map(),
    pairings: new Map(),
    reserved: new Set(),
    trim(spaceId, through) {
      const space = this.spaces.get(spaceId);
      space.trimmedThrough = through;
      space.parts = space.parts.filter((part) => part.seq > through);
    },
  };
  return state.sync;
}

const deviceOf = (session) => createHash("sha256").update(session.token).digest("hex").slice(0, 16);

function text(value, name, max = 100_000) {
  if (typeof value !== "string" || value === "" || value.length > max) fail(400, "invalid_input", `Send a ${name}.`);
  return value;
}

function spaceFor(ctx, spaceId, device) {
  const space = syncOf(ctx.state).spaces.get(String(spaceId ?? ""));
  if (!space) fail(404, "not_found", "This shared space is gone.");
  const member = space.members.find((m) => m.device === device);
  if (!member) fail(403, space.removed.has(device) ? "removed" : "not_member", "This device doesn't share these books.");
  return { space, member };
}

function addMember(ctx, space, device, label) {
  const series = space.members.length === 0 && space.removed.size === 0 ? "" : SERIES[space.nextSeries++ % SERIES.length];
  const member = { device, label: String(label ?? "").slice(0, 100), series, lastSeenAt: new Date(now(ctx.state)).toISOString() };
  space.members.push(member);
  space.removed.delete(device);
  return member;
}

function createSpace(ctx, device) {
  const body = ctx.body ?? {};
  const spaceId = `sp_${randomBytes(9).toString("base64url")}`;
  const space = {
    spaceId,
    wrappedKey: text(body.wrappedKey, "wrapped key"),
    sealedMeta: text(body.sealedMeta, "sealed name"),
    joinCheck: /^[0-9a-f]{64}$/.test(body.joinCheck ?? "") ? body.joinCheck : fail(400, "invalid_input", "Send a join check."),
    members: [],
    removed: new Set(),
    nextSeries: 0,
    parts: [],
    head: 0,
    trimmedThrough: 0,
    heads: new Map(),
    acks: new Map(),
    snapshot: null,
    watchers: new Set(),
  };
  syncOf(ctx.state).spaces.set(spaceId, space);
  const member = addMember(ctx, space, device, body.label);
  return { json: { spaceId, series: member.series } };
}

function join(ctx, device) {
  const body = ctx.body ?? {};
  const space = syncOf(ctx.state).spaces.get(String(body.spaceId ?? ""));
  if (!space) fail(404, "not_found", "This shared space is gone.");
  const check = createHash("sha256").update(String(body.proof ?? "")).digest("hex");
  if (check !== space.joinCheck) fail(403, "unauthorized", "This device can't join these books.");
  const member = space.members.find((m) => m.device === device) ?? addMember(ctx, space, device, body.label);
  return { json: { spaceId: space.spaceId, series: member.series, trimmedThrough: space.trimmedThrough } };
}

function members(ctx, device) {
  const { space } = spaceFor(ctx, ctx.url.searchParams.get("spaceId"), device);
  return {
    json: {
      members: space.members.map((m) => ({ device: m.device, label: m.label, series: m.series, lastSeenAt: m.lastSeenAt, current: m.device === device })),
    },
  };
}

function removeMember(ctx, device) {
  const { space } = spaceFor(ctx, ctx.body?.spaceId, device);
  const gone = space.members.find((m) => m.device === ctx.body?.device);
  if (!gone) return { json: { removed: false } };
  space.members = space.members.filter((m) => m !== gone);
  space.removed.add(gone.device);
  return { json: { removed: true } };
}

function offerPairing(ctx, device) {
  const { space } = spaceFor(ctx, ctx.body?.spaceId, device);
  const pairingId = text(ctx.body?.pairingId, "pairing", 200);
  const expiresAt = now(ctx.state) + PAIRING_MS;
  syncOf(ctx.state).pairings.set(pairingId, { spaceId: space.spaceId, sealed: text(ctx.body?.sealed, "sealed pairing"), expiresAt });
  return { json: { expiresAt } };
}

function takePairing(ctx) {
  const pairings = syncOf(ctx.state).pairings;
  const pairingId = String(ctx.body?.pairingId ?? "");
  const pairing = pairings.get(pairingId);
  // Works once: taken or ended, it is gone.
  pairings.delete(pairingId);
  if (!pairing || pairing.expiresAt <= now(ctx.state)) fail(404, "pairing_gone", "This code has expired or was used. Make a new one on your other device.");
  return { json: { sealed: pairing.sealed } };
}

function ticket(ctx, device) {
  const { space, member } = spaceFor(ctx, ctx.body?.spaceId, device);
  member.lastSeenAt = new Date(now(ctx.state)).toISOString();
  const expiresAt = now(ctx.state) + TICKET_MS;
  const value = signTicket(ctx.ticketSecret, { spaceId: space.spaceId, device, exp: Math.floor(expiresAt / 1000) });
  return { json: { ticket: value, convexUrl: `${ctx.origin}/rt`, expiresAt } };
}

function snapshot(ctx, device) {
  const { space } = spaceFor(ctx, ctx.body?.spaceId, device);
  const cursor = ctx.body?.cursor;
  if (!Number.isSafeInteger(cursor) || cursor < 0) fail(400, "invalid_input", "Send a cursor.");
  space.snapshot = { cursor, at: now(ctx.state) };
  return { status: 204 };
}

const SERVICE = {
  "POST /api/sync/space": createSpace,
  "POST /api/sync/join": join,
  "GET /api/sync/members": members,
  "POST /api/sync/members/remove": removeMember,
  "POST /api/sync/pairing": offerPairing,
  "POST /api/sync/pairing/take": takePairing,
  "POST /api/sync/ticket": ticket,
  "POST /api/sync/snapshot": snapshot,
};

function listSpaces(ctx) {
  const spaces = [...syncOf(ctx.state).spaces.values()].map(({ spaceId, wrappedKey, sealedMeta }) => ({ spaceId, wrappedKey, sealedMeta }));
  return { json: { spaces } };
}

// ---- the realtime backend ---------------------------------------------------

/** The space and device a ticket opens; "ticket_invalid" when it is not one, "removed" for a device gone. */
function ticketSpace(ctx, args) {
  const claims = readTicket(ctx.ticketSecret, args?.ticket, now(ctx.state));
  if (!claims?.spaceId) throw new HttpError(401, "ticket_invalid", "ticket_invalid");
  const { space, member } = spaceFor(ctx, claims.spaceId, claims.device);
  member.lastSeenAt = new Date(now(ctx.state)).toISOString();
  return { space, device: claims.device };
}

function pageOf(space, cursor) {
  const after = Number.isSafeInteger(cursor) && cursor >= 0 ? cursor : 0;
  return { parts: space.parts.filter((part) => part.seq > after), head: space.head, trimmedThrough: space.trimmedThrough };
}

function checkClaims(claims) {
  if (!Array.isArray(claims)) fail(400, "invalid_input", "Send the claims.");
  for (const claim of claims) {
    if (typeof claim?.claimId !== "string" || typeof claim.base !== "string") fail(400, "invalid_input", "Send the claims.");
  }
  return claims;
}

// A batch is taken whole or not at all. A claim loses when another device won
// its document since the head the claim was made on; a document held by another
// device (`reserved`) answers a conflict marked so.
function push(ctx, args) {
  const { space, device } = ticketSpace(ctx, args);
  const parts = args?.parts;
  if (!Array.isArray(parts) || parts.length === 0 || parts.length > MAX_PARTS) fail(400, "invalid_input", "Send 1 to 8 parts.");
  const bytes = parts.map((part) => {
    const decoded = Buffer.from(text(part, "part", PART_BYTES * 2), "base64");
    if (decoded.length > PART_BYTES) fail(413, "too_large", "A part is too large.");
    return decoded.toString("base64");
  });
  const claims = checkClaims(args.claims);
  const batchId = text(args.batchId, "batch id", 200);
  // A batch pushed again because its answer was lost is accepted again, before
  // its claims meet the heads it set itself.
  if (space.parts.some((part) => part.batchId === batchId)) return { ok: true, conflicts: [] };
  const reserved = syncOf(ctx.state).reserved;
  const conflicts = [];
  // In the batch's order: a later claim of one key stands on an earlier one of
  // the same batch, whose id is its base.
  const heads = new Map(space.heads);
  for (const claim of claims) {
    if (claim.key === null || claim.key === undefined) continue;
    if (reserved.has(claim.key)) conflicts.push({ claimId: claim.claimId, key: claim.key, reserved: true });
    else if ((heads.get(claim.key) ?? "") !== claim.base) conflicts.push({ claimId: claim.claimId, key: claim.key, reserved: false });
    else heads.set(claim.key, claim.claimId);
  }
  if (conflicts.length > 0) return { ok: false, conflicts };
  space.heads = heads;
  bytes.forEach((part, index) => {
    space.head += 1;
    space.parts.push({
      seq: space.head,
      batchId,
      part: index,
      parts: bytes.length,
      bytes: part,
      ...(index === 0 ? { claims, resolver: args.resolver ?? null } : {}),
      device,
    });
  });
  for (const watcher of space.watchers) watcher();
  return { ok: true, conflicts: [] };
}

function ack(ctx, args) {
  const { space, device } = ticketSpace(ctx, args);
  if (!Number.isSafeInteger(args?.cursor) || args.cursor < 0 || args.cursor > space.head) fail(400, "invalid_input", "Send a cursor.");
  space.acks.set(device, Math.max(space.acks.get(device) ?? 0, args.cursor));
  return null;
}

const wirePart = ({ device: _device, ...part }) => part;
const wirePage = (page) => ({ ...page, parts: page.parts.map(wirePart) });

const REALTIME = {
  mutation: { "sync:push": push, "sync:ack": ack },
  query: { "sync:since": (ctx, args) => wirePage(pageOf(ticketSpace(ctx, args).space, args?.cursor)) },
};

function realtimeCall(ctx, kind) {
  const handler = REALTIME[kind][ctx.body?.name];
  if (!handler) fail(404, "not_found", `No ${kind} ${ctx.body?.name}.`);
  return { json: { value: handler(ctx, ctx.body.args ?? {}) } };
}

// "sync:since" watched: the page at once, then a page whenever a push lands.
function subscribe(ctx) {
  const { query, args } = ctx.body ?? {};
  if (query !== "sync:since") fail(404, "not_found", `No query ${query}.`);
  const { space } = ticketSpace(ctx, args);
  const { response, request } = ctx;
  response.writeHead(200, { ...corsHeaders(request), "content-type": "text/event-stream", "cache-control": "no-store" });
  const sendPage = () => {
    if (!space.members.some((m) => m.device === ticketSpace(ctx, args).device)) return;
    response.write(`data: ${JSON.stringify(wirePage(pageOf(space, args.cursor)))}\n\n`);
  };
  const watcher = () => {
    try {
      sendPage();
    } catch {
      response.end();
    }
  };
  space.watchers.add(watcher);
  request.on("close", () => space.watchers.delete(watcher));
  sendPage();
  return { streamed: true };
}

/** The routes of device sharing, or null when the path is not one of them. */
export function syncRoute(ctx) {
  if (ctx.method === "POST" && ctx.path === "/rt/subscribe") return subscribe(ctx);
  if (ctx.method === "POST" && ctx.path === "/rt/mutation") return realtimeCall(ctx, "mutation");
  if (ctx.method === "POST" && ctx.path === "/rt/query") return realtimeCall(ctx, "query");
  const handler = SERVICE[`${ctx.method} ${ctx.path}`];
  if (handler) return handler(ctx, deviceOf(requireSession(ctx).session));
  if (ctx.method === "GET" && ctx.path === "/api/sync/spaces") {
    requireSession(ctx);
    return listSpaces(ctx);
  }
  return null;
}
