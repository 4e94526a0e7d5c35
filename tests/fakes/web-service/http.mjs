// The request side of the fake: reading bodies, answering JSON, cross-origin
// answers for the desktop window, and what a test can script per route (a
// status, a delay, a dropped connection) with every request recorded.
import { STATUS_CODES } from "node:http";

// Headers that say nothing about the protocol under test.
const NOISE = /^(sec-|accept|user-agent$|connection$|host$|content-length$|pragma$|cache-control$|referer$|priority$|dnt$|upgrade-insecure-requests$)/;
const MAX_BODY_BYTES = 60 * 1024 * 1024;

export class HttpError extends Error {
  constructor(status, code, message) {
    super(message);
    this.status = status;
    this.code = code;
  }
}

export async function readBody(request) {
  const chunks = [];
  let size = 0;
  for await (const chunk of request) {
    size += chunk.length;
    if (size > MAX_BODY_BYTES) throw new HttpError(413, "INVALID_INPUT", "The request is too large.");
    chunks.push(chunk);
  }
  return Buffer.concat(chunks);
}

export function isJson(headers) {
  return (headers["content-type"] ?? "").split(";")[0].trim() === "application/json";
}

/** The body as the record keeps it: JSON parsed, text as text, anything else as bytes. */
function recordedBody(headers, raw) {
  if (raw.length === 0) return null;
  if (isJson(headers)) {
    try {
      return JSON.parse(raw.toString("utf8"));
    } catch {
      return raw.toString("utf8");
    }
  }
  return (headers["content-type"] ?? "").startsWith("text/") ? raw.toString("utf8") : raw;
}

export function json(response, status, value, headers = {}) {
  const body = Buffer.from(JSON.stringify(value));
  response.writeHead(status, {
    "content-type": "application/json",
    "content-length": body.length,
    "cache-control": "no-store",
    ...headers,
  });
  response.end(body);
}

/**
 * The desktop window calls the service from its own origin with a bearer
 * token; the web front end calls it from the same origin with cookies. Both
 * are answered, as the real service answers its own apps.
 */
export function corsHeaders(request) {
  const origin = request.headers.origin;
  if (!origin) return {};
  return {
    "access-control-allow-origin": origin,
    "access-control-allow-credentials": "true",
    "access-control-expose-headers": "retry-after, tavoro-attachment, content-disposition",
    vary: "Origin",
  };
}

export function answerPreflight(request, response) {
  response.writeHead(204, {
    ...corsHeaders(request),
    "access-control-allow-methods": "GET, POST, PUT, PATCH, DELETE, OPTIONS",
    "access-control-allow-headers": request.headers["access-control-request-headers"] ?? "content-type",
    "access-control-max-age": "600",
  });
  response.end();
}

// "/v1/books/*/rpc": "*" stands for one path segment, "**" for any rest.
function routeMatcher(route) {
  const space = route.indexOf(" ");
  const method = space > 0 ? route.slice(0, space).toUpperCase() : null;
  const pattern = space > 0 ? route.slice(space + 1) : route;
  const source = pattern
    .split("/")
    .map((part) => (part === "**" ? ".*" : part === "*" ? "[^/]+" : part.replace(/[.*+?^${}()|[\]\\]/g, "\\$&")))
    .join("/");
  const regex = new RegExp(`^${source}$`);
  return (requestMethod, pathname) => (method === null || method === requestMethod) && regex.test(pathname);
}

/**
 * The scripted behaviours and the record of requests. A behaviour is
 * `{status?, code?, message?, body?, headers?, retryAfter?, delayMs?, drop?, times?}`:
 * - `status` answers that status instead of serving the request (`code` and
 *   `message` shape the body the way the route family shapes its failures;
 *   `body` replaces it whole); a 429 carries `retry-after` (`retryAfter`,
 *   default 30; null for none);
 * - `delayMs` waits before answering (alone, the request is then served);
 * - `drop: true` (or "before") closes the connection without an answer;
 *   `drop: "after"` serves the request (a write is done and remembered) and
 *   then closes the connection instead of answering;
 * - `times` is how many requests it applies to (default: all until reset).
 */
export class Script {
  constructor() {
    this.rules = [];
    this.requests = [];
  }

  add(route, behaviour) {
    this.rules.push({ route, matches: routeMatcher(route), behaviour, left: behaviour.times ?? Infinity });
  }

  /** Ends every rule of this route, so its requests are answered as usual again. */
  remove(route) {
    for (const rule of this.rules) if (rule.route === route) rule.left = 0;
  }

  /** The behaviour for this request, counting it against its rule. */
  take(method, pathname) {
    const rule = this.rules.find((candidate) => candidate.left > 0 && candidate.matches(method, pathname));
    if (!rule) return null;
    rule.left -= 1;
    return rule.behaviour;
  }

  record(request, url, raw) {
    const headers = {};
    for (const [name, value] of Object.entries(request.headers)) if (!NOISE.test(name)) headers[name] = value;
    const entry = {
      method: request.method,
      path: url.pathname,
      query: Object.fromEntries(url.searchParams),
      headers,
      body: recordedBody(request.headers, raw),
      status: null,
      at: Date.now(),
    };
    this.requests.push(entry);
    return entry;
  }

  clear() {
    this.rules.length = 0;
    this.requests.length = 0;
  }
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export function dropConnection(request, response) {
  response.destroy();
  request.socket.destroy();
}

/** Applies the delay and the scripted answer; true when the request was answered here. */
export async function applyBehaviour(behaviour, request, response, failureBody) {
  if (behaviour.delayMs) await sleep(behaviour.delayMs);
  if (behaviour.drop === true || behaviour.drop === "before") {
    dropConnection(request, response);
    return true;
  }
  if (behaviour.status === undefined) return false;
  const status = behaviour.status;
  const headers = { ...corsHeaders(request), ...(behaviour.headers ?? {}) };
  const retryAfter = behaviour.retryAfter === undefined ? (status === 429 ? 30 : null) : behaviour.retryAfter;
  if (retryAfter !== null) headers["retry-after"] = String(retryAfter);
  const message = behaviour.message ?? `Scripted ${status} ${STATUS_CODES[status] ?? ""}`.trim();
  const body = behaviour.body !== undefined ? behaviour.body : failureBody(behaviour.code, message);
  if (typeof body === "string" || Buffer.isBuffer(body)) {
    response.writeHead(status, { "content-type": "text/plain; charset=utf-8", ...headers });
    response.end(body);
  } else {
    json(response, status, body, headers);
  }
  return true;
}
