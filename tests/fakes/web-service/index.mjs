// A stand-in for the maker's online services in browser tests: one stateful
// HTTPS server on a loopback port that serves the built interface (the
// sign-in hand-off pages run on the service's origin), the web service's APIs
// (/api/auth, /api/auth/providers, /api/auth/sso/start, /api/native-auth,
// /api/account/active, /api/cloud, /api/staff/recovery, /api/partners, /api/kra, /api/assistant, /api/telemetry, /api/events, /api/sync with its realtime feed under /rt) and the books server of
// cloud books (/v1/books/<id>/…) over the real engine. The browser reaches it
// under the interface's own service address (https://app.tavoro.example),
// mapped to the loopback port and trusted by the hash of the key.
import { randomBytes } from "node:crypto";
import { existsSync } from "node:fs";
import { mkdtemp, rm } from "node:fs/promises";
import { request as httpsRequest, createServer } from "node:https";
import { tmpdir } from "node:os";
import path from "node:path";
import { EngineBooks, findEngineBinary } from "../../../tools/web-harness/engine.mjs";
import { WEB_ROOT } from "../../../tools/web-harness/paths.mjs";
import { createAssetServer } from "../../../tools/web-harness/serve.mjs";
import { assistantUploadRoutes } from "./assistant-uploads.mjs";
import { assistantRoute } from "./assistant.mjs";
import { authRoutes } from "./auth.mjs";
import { backupsRoute } from "./backups.mjs";
import { createBooksServer } from "./books-server.mjs";
import { cloudRoute, createBook, inviteTo, issueTicket } from "./cloud.mjs";
import { developerRoute } from "./developers.mjs";
import {
  HttpError, Script, answerPreflight, applyBehaviour, corsHeaders, dropConnection, isJson, json, readBody,
} from "./http.mjs";
import { kraRoute } from "./kra.mjs";
import { partnerRoutes } from "./partners.mjs";
import { recoveryRoutes } from "./recovery.mjs";
import { rewardsRoutes } from "./rewards.mjs";
import { securityRoutes, ssoRoute } from "./security.mjs";
import { syncRoute } from "./sync.mjs";
import { telemetryRoutes } from "./telemetry.mjs";
import { makeCertificate } from "./tls.mjs";
import {
  SESSION_COOKIE, addUser, createState, findUserByEmail, startSession, totpCode,
} from "./state.mjs";

export { ALL_GRANTS, ROLE_GRANTS, SESSION_COOKIE } from "./state.mjs";
export { totpFor, verifyTotp } from "./totp.mjs";

/** The service address the interface is built with (VITE_TAVORO_WEB_SERVICE's default). */
export const SERVICE_HOST = "app.tavoro.example";

const ROUTES = {
  ...assistantUploadRoutes,
  ...authRoutes, ...partnerRoutes, ...recoveryRoutes, ...rewardsRoutes, ...securityRoutes, ...telemetryRoutes,
};

function parseCookies(header = "") {
  const cookies = {};
  for (const part of header.split(";")) {
    const equals = part.indexOf("=");
    if (equals > 0) cookies[part.slice(0, equals).trim()] = part.slice(equals + 1).trim();
  }
  return cookies;
}

// A failure in the shape its family of routes uses: the books server's
// {ok:false, error:{code, message}} (plain text when no code is given, as a
// proxy in front of it would answer), the web service's {code, error, message}.
function failureBody(pathname) {
  if (pathname.startsWith("/v1/")) {
    return (code, message) => (code ? { ok: false, error: { code, message } } : message);
  }
  if (pathname.startsWith("/api/kra/")) return (code, message) => (code ? { error: code, message } : { message });
  return (code, message) => (code ? { code, error: message, message } : { error: message });
}

function send(request, response, reply) {
  const headers = { ...corsHeaders(request), ...(reply.headers ?? {}) };
  if (reply.cookies) headers["set-cookie"] = reply.cookies;
  if (reply.text !== undefined) {
    response.writeHead(reply.status ?? 200, { "content-type": "text/plain; charset=utf-8", ...headers });
    response.end(reply.text);
  } else if (reply.json !== undefined) {
    json(response, reply.status ?? 200, reply.json, headers);
  } else if (reply.bytes !== undefined) {
    response.writeHead(reply.status ?? 200, { "content-type": "application/octet-stream", ...headers });
    response.end(reply.bytes);
  } else {
    response.writeHead(reply.status ?? 204, headers);
    response.end();
  }
}

/**
 * Starts the fake. Options: `distDir` (the built interface; default
 * $TAVORO_WEB_DIST, else apps/web/dist-desktop), `engineBinary` (tavoro-call;
 * default as the harness finds it), `hostName` (default app.tavoro.example),
 * `policy` (the security policy on HTML; false for none), `clockFile` (the
 * engines' fixed clock, as the harness's `clock` option writes it),
 * `etimsLedger` (the eTIMS ledger the stations' agents use: an EtimsHost of
 * the harness; without one no station proof verifies), `packageTrustFile` (the
 * package keys the books' engines trust, as the harness's own engines do).
 */
export async function startWebService(options = {}) {
  const hostName = options.hostName ?? SERVICE_HOST;
  const origin = `https://${hostName}`;
  const tls = makeCertificate([hostName]);
  const root = await mkdtemp(path.join(tmpdir(), "tavoro-web-service-"));
  const distDir = options.distDir ?? process.env.TAVORO_WEB_DIST ?? path.join(WEB_ROOT, "dist-desktop");
  let assets = null;
  const serveAsset = (pathname) => {
    if (!existsSync(path.join(distDir, "index.html"))) {
      return { status: 404, headers: { "content-type": "text/plain" }, body: Buffer.from(`${distDir} is not built.`) };
    }
    assets ??= createAssetServer(distDir, options.policy === undefined ? {} : { policy: options.policy });
    return assets(pathname);
  };

  let binary = options.engineBinary ?? null;
  const engine = new EngineBooks({ root: path.join(root, "books"), binary, clockFile: options.clockFile, packageTrustFile: options.packageTrustFile ?? null });
  // Found on first use, so tests of the service's own protocol need no engine build.
  Object.defineProperty(engine, "binary", { get: () => (binary ??= findEngineBinary()) });

  const state = createState();
  const script = new Script();
  const ticketSecret = randomBytes(32);
  // The eTIMS ledger of the maker's service (an EtimsHost of the harness): it
  // says whom a station proof names and reads a claimed document to its station.
  const base = { state, origin, ticketSecret, engine, etimsLedger: options.etimsLedger ?? null };
  const registerClaimed = async (book, docText, claims) => {
    if (!base.etimsLedger) return;
    await base.etimsLedger.addCloudDocument({ bookId: book.bookId, ticket: claims.ticket, docText });
  };
  const booksServer = createBooksServer({ state, engine, ticketSecret, onStationClaim: registerClaimed });
  base.booksServer = booksServer;

  async function route(ctx) {
    const developer = await developerRoute(ctx);
    if (developer) return developer;
    if (ctx.path.startsWith("/v1/books/")) return booksServer.handle(ctx);
    if (ctx.path.startsWith("/api/cloud/")) return cloudRoute(ctx);
    if (ctx.path.startsWith("/api/sso/orgs/")) return ssoRoute(ctx);
    if (/^\/api\/backups(\/|$)/.test(ctx.path)) return backupsRoute(ctx);
    if (ctx.path.startsWith("/api/kra/")) return kraRoute(ctx);
    const assistant = assistantRoute(ctx);
    if (assistant) return assistant;
    if (/^\/api\/sync(\/|$)/.test(ctx.path) || ctx.path.startsWith("/rt/")) return syncRoute(ctx);
    const handler = ROUTES[`${ctx.method} ${ctx.path}`];
    if (handler) return handler(ctx);
    if (/^\/(api|v1|rt)\//.test(ctx.path)) return null;
    if (ctx.method !== "GET" && ctx.method !== "HEAD") return null;
    const asset = serveAsset(ctx.path);
    return { raw: asset };
  }

  async function handle(request, response) {
    const url = new URL(request.url, origin);
    if (request.method === "OPTIONS") return answerPreflight(request, response);
    let raw;
    try {
      raw = await readBody(request);
    } catch (error) {
      return send(request, response, { status: error.status ?? 400, json: { code: error.code, error: error.message } });
    }
    const isAsset = !/^\/(api|v1|rt)\//.test(url.pathname);
    const record = isAsset ? { status: null } : script.record(request, url, raw);
    response.on("finish", () => {
      record.status = response.statusCode;
    });
    const behaviour = script.take(request.method, url.pathname);
    const shape = failureBody(url.pathname);
    if (behaviour && (await applyBehaviour(behaviour, request, response, shape))) {
      if (behaviour.drop) record.dropped = true;
      return;
    }
    let body = null;
    if (isJson(request.headers) && raw.length > 0) {
      try {
        body = JSON.parse(raw.toString("utf8"));
      } catch {
        return send(request, response, { status: 400, json: shape("INVALID_INPUT", "The body is not JSON.") });
      }
    }
    const ctx = {
      ...base,
      request,
      response,
      url,
      path: url.pathname,
      method: request.method,
      headers: request.headers,
      cookies: parseCookies(request.headers.cookie),
      raw,
      body,
      record,
    };
    let reply;
    try {
      reply = await route(ctx);
    } catch (error) {
      if (!(error instanceof HttpError)) {
        reply = { status: 500, json: shape("UNAVAILABLE", `The test service failed: ${error.message}`) };
      } else {
        const failed = shape(error.code, error.message);
        reply = typeof failed === "string" ? { status: error.status, text: failed } : { status: error.status, json: failed };
      }
    }
    if (reply?.streamed) return;
    if (behaviour?.drop === "after") {
      record.dropped = true;
      return dropConnection(request, response);
    }
    if (reply === null || reply === undefined) {
      return send(request, response, { status: 404, json: shape("NOT_FOUND", `No route for ${request.method} ${url.pathname}.`) });
    }
    if (reply.raw) {
      response.writeHead(reply.raw.status, reply.raw.headers);
      return response.end(request.method === "HEAD" ? undefined : reply.raw.body);
    }
    send(request, response, reply);
  }

  const server = createServer({ key: tls.key, cert: tls.cert }, (request, response) => {
    handle(request, response).catch((error) => {
      if (!response.headersSent) json(response, 500, { code: "UNAVAILABLE", error: String(error?.message ?? error) });
      else response.destroy();
    });
  });
  await new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(0, "127.0.0.1", resolve);
  });
  const port = server.address().port;
  const address = `https://127.0.0.1:${port}`;
  // The ledger and the books server are one service: the ledger reserves a cloud
  // document in its book before it numbers it.
  const joinLedger = (ledger) => ledger?.useBooksServer?.({ hostName, port, ca: tls.cert });
  await joinLedger(base.etimsLedger);

  const userOf = (email) => {
    const user = findUserByEmail(state, email);
    if (!user) throw new Error(`No user ${email}.`);
    return user;
  };

  const service = {
    /** The service's address as the browser knows it (the interface's build setting). */
    origin,
    hostName,
    /** Where it listens, for Node clients (`request` below goes there). */
    address,
    port,
    /** base64 SHA-256 of the certificate's public key, and the certificate itself. */
    spki: tls.spki,
    ca: tls.cert,
    /** The Chromium switches that map the service's host name here and trust its certificate. */
    chromiumArgs: [
      `--host-resolver-rules=MAP ${hostName} 127.0.0.1:${port}`,
      `--ignore-certificate-errors-spki-list=${tls.spki}`,
    ],
    state,
    engine,
    /** Every API and books-server request (not page assets), in arrival order. */
    get requests() {
      return script.requests;
    },
    script(route, behaviour) {
      script.add(route, behaviour);
    },
    /** Ends the behaviours scripted for `route` (for failures with no fixed count, such as the browser's own retries). */
    unscript(route) {
      script.remove(route);
    },

    addUser: (fields) => addUser(state, fields),
    /** A fresh session for the user: its token and the cookie to put in a browser context. */
    signIn(email) {
      const session = startSession(state, userOf(email));
      return {
        token: session.token,
        session,
        cookie: { name: SESSION_COOKIE, value: session.token, domain: hostName, path: "/", secure: true, httpOnly: true, sameSite: "Lax" },
      };
    },
    /** The user's current two-step code (at the service's clock). */
    totpCode: (email) => totpCode(state, userOf(email)),
    /** Cloud books owned by `owner` with further `members` ([{email, role}]). */
    addBook({ name = "Mama Mboga Traders", owner, members = [], country = "ke", status = "active" }) {
      const book = createBook(base, { name, country, status, ownerId: userOf(owner).id });
      for (const member of members) {
        book.members.push({ userId: userOf(member.email).id, role: member.role ?? "staff", branchIds: [], ...(member.perms ? { perms: member.perms } : {}) });
      }
      return book;
    },
    invite: (bookId, fields) => inviteTo(base, state.books.get(bookId), fields).token,
    ticket: (bookId, email, purpose) => issueTicket(base, state.books.get(bookId), userOf(email), purpose),
    /** The newest mail to `to` (of `kind` when given). */
    lastMail: (to, kind) => state.mail.findLast((mail) => mail.to === to.toLowerCase() && (!kind || mail.kind === kind)),
    /** A change by someone else: an event on the book's streams. */
    emitEvent: (bookId, fields = {}) => booksServer.emit(state.books.get(bookId), { areas: ["books"], ...fields }),
    /** The next event of the book skips `count` sequence numbers. */
    skipEvents(bookId, count = 1) {
      state.books.get(bookId).skipNext += count;
    },
    resetEvents: (bookId) => booksServer.reset(state.books.get(bookId)),
    /** The eTIMS ledger the service asks about station proofs from now on (see `etimsLedger`). */
    async useEtimsLedger(ledger) {
      base.etimsLedger = ledger;
      await joinLedger(ledger);
    },
    advanceClock(ms) {
      state.clockOffsetMs += ms;
    },

    /** A request from Node: {status, headers, body (Buffer), json()}. */
    request(method, pathname, { headers = {}, body } = {}) {
      const payload = body === undefined || Buffer.isBuffer(body) || typeof body === "string" ? body : JSON.stringify(body);
      const sent = { host: hostName, ...headers };
      if (payload !== undefined && body !== null && typeof body === "object" && !Buffer.isBuffer(body)) {
        sent["content-type"] ??= "application/json";
      }
      return new Promise((resolve, reject) => {
        const outgoing = httpsRequest(
          { host: "127.0.0.1", port, path: pathname, method, headers: sent, ca: tls.cert, servername: hostName, agent: false },
          (incoming) => {
            const chunks = [];
            incoming.on("data", (chunk) => chunks.push(chunk));
            incoming.on("error", reject);
            incoming.on("end", () => {
              const bytes = Buffer.concat(chunks);
              resolve({
                status: incoming.statusCode,
                headers: incoming.headers,
                body: bytes,
                json: () => JSON.parse(bytes.toString("utf8")),
              });
            });
          },
        );
        outgoing.on("error", reject);
        outgoing.end(payload);
      });
    },

    /** Back to a fresh service: no users, books, scripts or records. */
    async reset() {
      script.clear();
      booksServer.closeStreams();
      await engine.close();
      await rm(path.join(root, "books"), { recursive: true, force: true });
      const fresh = createState();
      for (const key of Object.keys(state)) delete state[key];
      Object.assign(state, fresh);
    },

    async close() {
      booksServer.closeStreams();
      server.closeAllConnections?.();
      await new Promise((resolve) => server.close(() => resolve()));
      await engine.close();
      await rm(root, { recursive: true, force: true });
    },
  };
  return service;
}
