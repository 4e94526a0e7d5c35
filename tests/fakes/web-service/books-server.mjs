// The books server of cloud books: /v1/books/<id>/rpc, /attachments, /import
// and /events, answered by the real engine (one `tavoro-call --lines` process
// per cloud book, through the browser harness's engine handling; attachments
// through the books holder's own paths). Every call
// carries a ticket of the web service; writes carry idempotency keys and a
// repeated key gets the first answer without a second write; each write that
// went through is told to the book's event streams (server-sent events).
import { createHash } from "node:crypto";
import { mkdirSync, rmSync, writeFileSync } from "node:fs";
import path from "node:path";
import { HttpError, corsHeaders, isJson } from "./http.mjs";
import { ENGINE_CATALOGUE } from "./catalogue.mjs";
import { readTicket } from "./cloud.mjs";
import { now } from "./state.mjs";
import { sessionKey } from "./station.mjs";

const METHOD_NAME = /^[A-Za-z0-9]{1,64}$/;
const SQLITE_HEADER = Buffer.from("SQLite format 3\0", "latin1");
const KEEP_ALIVE_MS = 15_000;

const failure = (code, message) => ({ ok: false, error: { code, message } });

/** A percent-encoded header or path part: undefined when absent, null when it does not decode. */
function decodedOrNull(text) {
  if (text === undefined) return undefined;
  try {
    return decodeURIComponent(text);
  } catch {
    return null;
  }
}

/** The areas a write touches: its own, those of the calls inside a batch, or that of the assistant's call. */
function areasOf(policies, method, args) {
  if (method === "aiExecute" && typeof args[0] === "string") return [policies.get(args[0])?.area ?? "books"];
  const found = new Set();
  const visit = (value) => {
    if (Array.isArray(value)) value.forEach(visit);
    else if (value && typeof value === "object") {
      if (typeof value.method === "string" && policies.has(value.method)) found.add(policies.get(value.method).area);
      Object.values(value).forEach(visit);
    }
  };
  if (method === "batch") visit(args);
  else found.add(policies.get(method)?.area ?? "books");
  return found.size > 0 ? [...found] : ["books"];
}

/** The engine's own text of a reply's result (tavoro-call writes {"ok":true,"result":…} on one line). */
function resultText(reply) {
  const head = '{"ok":true,"result":';
  return typeof reply.line === "string" && reply.line.startsWith(head) ? reply.line.slice(head.length, -1) : JSON.stringify(reply.result);
}

/**
 * `onStationClaim(book, docText, claims)`, when given, hears of each document
 * a station claimed (the engine's text of it), as the eTIMS ledger must to read
 * it to that station exactly as the book holds it.
 */
export function createBooksServer({ state, engine, ticketSecret, onStationClaim = null }) {
  const { policies } = ENGINE_CATALOGUE;
  // A built-in role goes to the engine under the engine's name for it.
  const builtInRoles = new Map(ENGINE_CATALOGUE.builtInRoles.map((role) => [role.name.toLowerCase(), role.name]));

  function closeEngine(bookId) {
    const open = engine.open.get(bookId);
    engine.open.delete(bookId);
    return open ? open.close() : Promise.resolve();
  }

  function write(book, text) {
    for (const stream of book.streams) stream.write(text);
  }

  /** Tells the book's streams of a change; `skipNext` (or the `eventGaps` setting) leaves a gap in the numbers. */
  function emit(book, fields) {
    book.seq += 1 + book.skipNext + (state.settings.eventGaps ? 1 : 0);
    book.skipNext = 0;
    const event = { seq: book.seq, ...fields };
    book.events ??= [];
    book.events.push(event);
    write(book, `id: ${event.seq}\ndata: ${JSON.stringify(event)}\n\n`);
    return event;
  }

  function reset(book) {
    write(book, "event: reset\ndata: {}\n\n");
  }

  async function replaceBook(book, bytes) {
    await closeEngine(book.bookId);
    const file = engine.bookPath(book.bookId);
    mkdirSync(path.dirname(file), { recursive: true });
    for (const suffix of ["-wal", "-shm", "-journal"]) rmSync(file + suffix, { force: true });
    writeFileSync(file, bytes);
  }

  async function dropBook(book) {
    await closeEngine(book.bookId);
    for (const stream of book.streams) stream.end();
    rmSync(path.dirname(engine.bookPath(book.bookId)), { recursive: true, force: true });
  }

  function ticketOf(ctx, book, fromQuery) {
    const authorization = ctx.headers.authorization ?? "";
    const ticket = fromQuery
      ? ctx.url.searchParams.get("ticket")
      : authorization.startsWith("Bearer ") ? authorization.slice(7) : null;
    const claims = ticket ? readTicket(ticketSecret, ticket, now(state)) : null;
    if (!claims || claims.bookId !== book.bookId) {
      throw new HttpError(401, "UNAUTHORIZED", "Your ticket for these books has ended.");
    }
    return { ...claims, ticket };
  }

  // The member the ticket names, as the engine knows a signed-in person. The
  // engine names its built-in roles as people see them and compares role
  // names exactly (the Owner's own assistant limits, approval steps by role),
  // so a built-in role goes in under the engine's name for it; a custom role
  // keeps the name it was saved with.
  function actorOf(claims) {
    return {
      id: claims.sub,
      name: claims.name,
      via: claims.purpose === "ai" ? "ai" : null,
      role: typeof claims.role === "string" ? (builtInRoles.get(claims.role.toLowerCase()) ?? claims.role) : claims.role,
      permissions: claims.perms,
      ...(claims.branchIds ? { branchIds: claims.branchIds } : {}),
    };
  }

  // Every call on a cloud book is made under the book's station session; the
  // station of the ticket, verified when the ticket was issued, goes with it.
  function sessionOf(book, claims) {
    const station = claims?.station;
    return {
      key: sessionKey(book),
      ...(station?.identity ? { identity: station.identity } : {}),
      ...(typeof station?.linkId === "string" ? { linkId: station.linkId } : {}),
    };
  }

  // Who asks, on every path of a member's request that reaches the engine (a
  // call, an upload, a download): the member, the book's station session, and
  // the address the member signed in with, which takes up an employee
  // invitation sent to it.
  function memberOf(book, claims) {
    return { actor: actorOf(claims), station: sessionOf(book, claims), loginEmail: claims.email };
  }

  /** The book's station status as its engine answers it, or null when the book cannot say (no company yet). */
  async function stationStatus(book) {
    const reply = await engine.request(book.bookId, "etimsStationStatus", [], undefined, sessionOf(book, null));
    return reply.ok ? reply.result : null;
  }

  async function callEngine(book, method, args, claims) {
    const bookId = book.bookId;
    if (method !== "status") {
      const { actor, station, loginEmail } = memberOf(book, claims);
      const reply = await engine.request(bookId, method, args, actor, station, loginEmail);
      if (reply.ok && method === "etimsStationClaim") await onStationClaim?.(book, resultText(reply), claims);
      return reply;
    }
    const reply = await engine.status(bookId);
    return reply.ok ? { ok: true, result: { ...reply.result, storage: "cloud" } } : reply;
  }

  /** The server refuses a method whose grant the member's ticket does not carry. */
  function refusal(method, claims) {
    const permission = policies.get(method)?.permission;
    if (!state.settings.checkGrants || !permission || claims.perms.includes(permission)) return null;
    return { status: 403, json: failure("NO_PERMISSION", "Your role doesn't allow this in these books.") };
  }

  async function rpc(ctx, book, claims) {
    const { method, args = [] } = (isJson(ctx.headers) ? ctx.body : null) ?? {};
    if (typeof method !== "string" || !METHOD_NAME.test(method) || !Array.isArray(args)) {
      return { status: 400, json: failure("INVALID_INPUT", "Invalid database request") };
    }
    const refused = refusal(method, claims);
    if (refused) return refused;
    return once(ctx, book, claims, areasOf(policies, method, args), ctx.raw.toString("utf8"), () =>
      callEngine(book, method, args, claims),
    );
  }

  /**
   * A write under the request's idempotency key: a repeated key gets the first
   * answer (or a mismatch when the request differs), and a write that went
   * through is told to the book's streams.
   */
  async function once(ctx, book, claims, areas, fingerprint, run) {
    const key = ctx.headers["idempotency-key"];
    if (!key) return answer(await run());
    const cacheKey = `${book.bookId}\u0000${key}`;
    const earlier = state.idempotency.get(cacheKey);
    if (earlier) {
      if (earlier.fingerprint !== fingerprint) {
        return { status: 422, json: failure("IDEMPOTENCY_MISMATCH", "That idempotency key was used for another request.") };
      }
      ctx.record.replayed = true;
      return answer(await earlier.reply);
    }
    const reply = run().then((result) => {
      if (result.ok) {
        emit(book, { areas, request: key, actor: { id: claims.sub, name: claims.name, email: claims.email } });
      }
      return result;
    });
    state.idempotency.set(cacheKey, { fingerprint, reply });
    return answer(await reply);
  }

  function answer(reply) {
    if (reply.ok) return { json: { ok: true, result: reply.result } };
    return { status: 400, json: failure(reply.code, reply.message) };
  }

  async function importBook(ctx, book) {
    if (!ctx.raw.subarray(0, SQLITE_HEADER.length).equals(SQLITE_HEADER)) {
      return { status: 400, json: failure("INVALID_INPUT", "Choose a SQLite backup") };
    }
    await replaceBook(book, ctx.raw);
    reset(book);
    return { json: { ok: true, result: null } };
  }

  // An upload: the file's media type as the content type, the bytes as the body,
  // `tavoro-method` for the people records' uploads and the percent-encoded
  // `tavoro-entry`, handed to the books holder's raw path as the desktop takes it.
  async function addAttachment(ctx, book, claims) {
    const method = ctx.headers["tavoro-method"] ?? "addAttachment";
    const entryId = decodedOrNull(ctx.headers["tavoro-entry"]);
    if (!METHOD_NAME.test(method) || entryId === null) {
      return { status: 400, json: failure("INVALID_INPUT", "Invalid database request") };
    }
    const refused = refusal(method, claims);
    if (refused) return refused;
    const head = { businessId: book.bookId, method };
    const mime = ctx.headers["content-type"];
    if (mime) head.mime = mime;
    if (entryId !== undefined) head.entryId = entryId;
    const fingerprint = createHash("sha256").update(JSON.stringify(head)).update(ctx.raw).digest("hex");
    return once(ctx, book, claims, areasOf(policies, method, []), fingerprint, () => engine.raw(head, ctx.raw, memberOf(book, claims)));
  }

  // The file's bytes, its metadata as base64 JSON in `tavoro-attachment`; an id
  // the book does not hold is NOT_FOUND.
  async function getAttachment(book, claims, rest) {
    const refused = refusal("getAttachment", claims);
    if (refused) return refused;
    const id = decodedOrNull(rest);
    if (id === null) return { status: 400, json: failure("INVALID_INPUT", "Invalid database request") };
    const reply = await engine.holder({ businessId: book.bookId, method: "getAttachment", args: [id] }, memberOf(book, claims));
    if (!reply.ok) return answer(reply);
    if (!reply.bytes) return { status: 404, json: failure("NOT_FOUND", "Attachment not found") };
    const length = reply.bytes.readUInt32LE(0);
    const meta = reply.bytes.subarray(4, 4 + length);
    return {
      bytes: reply.bytes.subarray(4 + length),
      headers: { "tavoro-attachment": meta.toString("base64") },
    };
  }

  function events(ctx, book) {
    ticketOf(ctx, book, true);
    const { response, request } = ctx;
    response.writeHead(200, {
      "content-type": "text/event-stream",
      "cache-control": "no-store",
      connection: "keep-alive",
      ...corsHeaders(request),
    });
    response.write(": open\n\n");
    book.streams.add(response);
    const keepAlive = setInterval(() => response.write(": ping\n\n"), KEEP_ALIVE_MS);
    response.on("close", () => {
      clearInterval(keepAlive);
      book.streams.delete(response);
    });
    return { streamed: true };
  }

  const ROUTE = /^\/v1\/books\/([^/]+)\/(rpc|attachments|import|events)(?:\/([^/]+))?$/;

  async function handle(ctx) {
    const match = ROUTE.exec(ctx.path);
    if (!match) return null;
    const [, rawId, kind, rest] = match;
    const book = state.books.get(decodeURIComponent(rawId));
    if (!book) return { status: 404, json: failure("NOT_FOUND", "These books don't exist.") };
    if (kind === "events" && ctx.method === "GET" && !rest) return events(ctx, book);
    const claims = ticketOf(ctx, book, false);
    if (kind === "rpc" && ctx.method === "POST" && !rest) return rpc(ctx, book, claims);
    if (kind === "import" && ctx.method === "POST" && !rest) return importBook(ctx, book);
    if (kind === "attachments" && ctx.method === "POST" && !rest) return addAttachment(ctx, book, claims);
    if (kind === "attachments" && ctx.method === "GET" && rest) return getAttachment(book, claims, rest);
    return { status: 405, json: failure("INVALID_INPUT", "That is not a books server call.") };
  }

  return {
    handle,
    stationStatus,
    emit,
    reset,
    replaceBook,
    dropBook,
    closeStreams() {
      for (const book of state.books.values()) for (const stream of book.streams) stream.destroy();
    },
  };
}
