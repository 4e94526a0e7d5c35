// The browser test harness: Debian's Chromium driven by playwright-core, the
// built interface served on a local origin by a loopback server of its own,
// and the desktop host transport (POST /ipc/<command>) routed to the real
// engine. The page believes it runs inside the desktop program: the shell's
// bridge object is in place and its host commands answer. Nothing the page
// asks for leaves this machine.
import { spawnSync } from "node:child_process";
import { randomUUID } from "node:crypto";
import { existsSync } from "node:fs";
import { mkdtemp, rm, writeFile } from "node:fs/promises";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import path from "node:path";
import { EngineBooks, findEngineBinary } from "./engine.mjs";
import { createHostCommands } from "./host.mjs";
import { WEB_ROOT, requireFromWeb } from "./paths.mjs";
import { createAssetServer } from "./serve.mjs";

export { APP_VERSION, DEVICE_IDENTITY } from "./host.mjs";
export { findEngineBinary } from "./engine.mjs";

const CHROMIUM = process.env.TAVORO_CHROMIUM ?? "/usr/bin/chromium";
// A loopback name: the browser treats the page as a secure context (Web Locks,
// storage, crypto). Chromium maps it to the loopback port of this harness's
// file server, so test files running side by side each keep the one origin.
const ORIGIN = "http://localhost:4310";
const escapeRegExp = (text) => text.replace(/[.*+?^${}()|[\]\\/]/g, "\\$&");
// What is routed: the host transport, which the product carries over no
// socket, and everything off the origin. Playwright matches a regular
// expression in its own server and lets the rest (the interface's files) go
// to the network without a round trip to this process.
const ROUTED = new RegExp(`^(?!${escapeRegExp(ORIGIN)}/(?!ipc/))`);
// Each browser context is a window of its own, for which Chromium starts the
// address bar's pop-up pages in a renderer of their own: no page sees them,
// and without them a test file takes about a sixth less processor.
const BROWSER_UI_OFF = ["WebUIOmniboxPopup", "WebUIOmniboxAimPopup"];
// A command failure is an answer of the protocol (400 with {message, code}),
// which Chromium still logs as a failed resource.
const COMMAND_FAILURE_LOG = "the server responded with a status of 400";
// Without the fake service the online services are unreachable by design (the
// device is offline): pages must live with it, and Chromium logs each such call.
const OFFLINE_LOG = "net::ERR_INTERNET_DISCONNECTED";

/** The built interface: $TAVORO_WEB_DIST, else apps/web/dist-desktop, built when missing. */
export function ensureWebBuild(distDir = process.env.TAVORO_WEB_DIST) {
  const dist = distDir ?? path.join(WEB_ROOT, "dist-desktop");
  if (existsSync(path.join(dist, "index.html"))) return dist;
  if (distDir) throw new Error(`${dist} holds no index.html.`);
  const build = spawnSync("npx", ["vite", "build", "--logLevel", "warn"], { cwd: WEB_ROOT, stdio: "inherit" });
  if (build.status !== 0) throw new Error("The interface could not be built (npx vite build).");
  return dist;
}

/**
 * Chromium's launch options with `features` switched off besides those
 * Playwright switches off: Chromium reads only the last --disable-features, so
 * both lists go in one switch in place of Playwright's. Playwright's public
 * API does not give its default switches; without them its switch stays as it
 * is, and so do the pop-up pages.
 */
async function launchOptions(args, features) {
  const options = { executablePath: CHROMIUM, headless: true, args };
  let defaults;
  try {
    const { server } = requireFromWeb("playwright-core/lib/coreBundle");
    defaults = await server.createPlaywright({ sdkLanguage: "javascript" }).chromium.defaultArgs(options, false, "");
  } catch {
    return options;
  }
  const disabled = defaults.find((arg) => arg.startsWith("--disable-features="));
  if (!disabled) return { ...options, args: [...args, `--disable-features=${features.join(",")}`] };
  return { ...options, ignoreDefaultArgs: [disabled], args: [...args, `${disabled},${features.join(",")}`] };
}

// A host command's answer at least this large reaches Chromium over the loopback
// socket rather than through the DevTools pipe, where a body travels as base64
// inside a protocol message: for a list of ten thousand stock items that alone
// took longer than the engine's work. The desktop's shell hands its answers to
// the page in process; smaller answers are fulfilled as before.
const PIPED_ANSWER_BYTES = 64 * 1024;
const ANSWER_PATH = "/ipc-answer/";

/**
 * The built files on a loopback port, as `serve` answers them: only GET and
 * HEAD, so nothing reaches the harness past the routing but a read of a file,
 * or of a host command's answer the routing has just made (`answers`, each
 * under a random name and read once).
 */
async function startFileServer(serve, answers) {
  const server = createServer((request, response) => {
    if (request.method !== "GET" && request.method !== "HEAD") {
      response.writeHead(405, { allow: "GET, HEAD", "content-type": "text/plain" });
      response.end("Method not allowed");
      return;
    }
    const pathname = new URL(request.url, ORIGIN).pathname;
    const made = answers.get(pathname);
    if (made) {
      answers.delete(pathname);
      const body = typeof made.body === "string" ? Buffer.from(made.body) : made.body;
      response.writeHead(made.status, {
        ...(made.headers ?? { "content-type": made.contentType }),
        "cache-control": "no-store",
        "content-length": body.length,
      });
      response.end(body);
      return;
    }
    const answer = serve(pathname);
    response.writeHead(answer.status, { ...answer.headers, "content-length": answer.body.length });
    response.end(request.method === "HEAD" ? undefined : answer.body);
  });
  await new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(0, "127.0.0.1", resolve);
  });
  return server;
}

async function fulfil(route, answer, answers) {
  if (answer.body.length >= PIPED_ANSWER_BYTES) {
    // The page's request goes on to the file server, which hands it this answer;
    // the change of address is not seen by the page.
    const name = `${ANSWER_PATH}${randomUUID()}`;
    answers.set(name, answer);
    await route.continue({ url: `${ORIGIN}${name}`, method: "GET" });
    return;
  }
  await route.fulfill({
    status: answer.status,
    headers: answer.headers ?? { "content-type": answer.contentType },
    body: answer.body,
  });
}

/**
 * Starts Chromium and the engine side. Options: `distDir`, `engineBinary`,
 * `policy` (the security policy on HTML; false for none), `webService` (true
 * starts the fake of the maker's online services for this harness and closes
 * it with the harness; or a fake the test started itself): the browser then
 * reaches the fake under the service address the interface is built with.
 * `books` maps business ids to book files of one's own, opened where they lie.
 * `clock` (an instant, e.g. "2026-05-20T06:00:00Z") fixes the time: every
 * page's clock (Playwright's, installed before the page loads) and the
 * engines' (tavoro-call's TAVORO_CALL_CLOCK, the fake's own engines too when
 * the harness starts it) start there and move on as usual; `setClock(instant)`
 * moves them all. `etimsAgent` (an EtimsHost of etims-host.mjs the test
 * started and closes) answers every eTIMS command with the desktop's own
 * bodies in place of the scripted stand-in; the web service the harness
 * starts takes its ledger as the maker's eTIMS ledger.
 */
// Runs in the page before its own scripts, on every load: the first load
// finds the business on the device; later loads keep what the page made of it.
function knownDeviceBusiness(id) {
  if (localStorage.getItem("tavoro.businesses") === null) {
    const record = { id, mode: "device", name: "", packId: null, createdAt: "", openedAt: "", lastBackupAt: null };
    localStorage.setItem("tavoro.businesses", JSON.stringify([record]));
    localStorage.setItem("tavoro.business.last", id);
  }
  if (sessionStorage.getItem("tavoro.business") === null) sessionStorage.setItem("tavoro.business", id);
}

export async function startHarness(options = {}) {
  const dist = ensureWebBuild(options.distDir);
  const root = await mkdtemp(path.join(tmpdir(), "tavoro-browser-"));
  let clock = options.clock ? new Date(options.clock) : null;
  if (clock && Number.isNaN(clock.getTime())) throw new Error(`The clock ${options.clock} is not an instant.`);
  const clockFile = clock ? path.join(root, "clock") : null;
  if (clock) await writeFile(clockFile, clock.toISOString());
  const ownService = options.webService === true;
  const webService = ownService
    ? await (await import("../../tests/fakes/web-service/index.mjs")).startWebService({
        distDir: dist,
        engineBinary: options.engineBinary,
        clockFile,
        etimsLedger: options.etimsAgent ?? null,
      })
    : (options.webService ?? null);
  const booksDirectory = path.join(root, "books");
  const books = new EngineBooks({
    root: booksDirectory,
    binary: options.engineBinary ?? findEngineBinary(),
    files: options.books,
    clockFile,
  });
  const host = createHostCommands({ books, booksDirectory, agent: options.etimsAgent ?? null });
  const serve = createAssetServer(dist, options.policy === undefined ? {} : { policy: options.policy });
  // Routed, every file would reach Chromium again as base64 through the
  // DevTools pipe for every page.
  const answers = new Map();
  const files = await startFileServer(serve, answers);
  const address = `127.0.0.1:${files.address().port}`;
  const resolverRules = [`MAP ${new URL(ORIGIN).host} ${address}`];
  const otherArgs = [];
  for (const arg of webService?.chromiumArgs ?? []) {
    // Chromium keeps only the last of a repeated switch, so the rules go together.
    const rules = /^--host-resolver-rules=(.*)$/.exec(arg);
    if (rules) resolverRules.push(rules[1]);
    else otherArgs.push(arg);
  }
  const { chromium } = requireFromWeb("playwright-core");
  const browser = await chromium.launch(
    await launchOptions(
      [
        // Containers run the tests as root, where Chromium's sandbox cannot start.
        "--no-sandbox",
        `--host-resolver-rules=${resolverRules.join(", ")}`,
        // The desktop's pages do not come from a loopback server: taken as
        // public, a call of theirs to one (the fake service) stays a local
        // network request, which needs its permission as before.
        `--ip-address-space-overrides=${address}=public`,
        ...otherArgs,
      ],
      BROWSER_UI_OFF,
    ),
  );

  let closing = false;

  async function route(route) {
    const request = route.request();
    const url = new URL(request.url());
    // The fake service is a real server: its answers (event streams too) come over the network.
    if (webService && url.origin === webService.origin) return route.continue();
    if (url.origin !== ORIGIN) return route.abort("internetdisconnected");
    let answer;
    try {
      answer = await host.handle({
        method: request.method(),
        path: url.pathname,
        headers: await request.allHeaders(),
        body: request.postDataBuffer() ?? Buffer.alloc(0),
      });
    } catch (error) {
      // A request still in flight when the harness closes loses its engine;
      // nobody waits for its answer any more. Any other failure is the test's.
      if (closing) return undefined;
      throw error;
    }
    return fulfil(route, answer, answers);
  }

  /**
   * A page at `pathname` in a fresh browser context (its own storage); the
   * page's uncaught errors and console errors are collected in `page.problems`.
   * A full address on the fake service's origin opens the interface as the
   * web service serves it to a browser (no desktop host); `cookies` go into
   * the context first (e.g. a session cookie from the fake's `signIn`).
   * `business` (a business id) makes that device book the one the page finds
   * on the device and opens, as a second window on a book would: the page
   * boots once, straight into it, instead of first picking a business of its own.
   */
  async function openPage(pathname = "/", { cookies = [], business } = {}) {
    // Reduced motion, as a person can ask of their system, unless `motion`: the
    // interface then ends its animations at once, so a test waits for no
    // transition and Chromium draws no frames of a spinner nobody watches.
    const context = await browser.newContext({ baseURL: ORIGIN, reducedMotion: options.motion ? "no-preference" : "reduce" });
    if (clock) await context.clock.install({ time: clock });
    await context.addInitScript((desktopOrigin) => {
      // The shell's bridge object: with no invoke of its own, host commands go
      // over the page's /ipc/ transport, which the harness routes.
      if (location.origin === desktopOrigin) window.tavoroHost = {};
    }, ORIGIN);
    if (business !== undefined) await context.addInitScript(knownDeviceBusiness, business);
    if (cookies.length > 0) await context.addCookies(cookies);
    // The real service is on the internet; its stand-in listens on loopback,
    // which Chromium guards from pages of other origins unless allowed.
    if (webService) await context.grantPermissions(["local-network-access"]);
    await context.route(ROUTED, route);
    const page = await context.newPage();
    page.problems = [];
    page.on("pageerror", (error) => page.problems.push(error.message));
    page.on("console", (message) => {
      const text = message.text();
      const expected = text.includes(COMMAND_FAILURE_LOG) || (!webService && text.includes(OFFLINE_LOG));
      if (message.type() === "error" && !expected) {
        page.problems.push(text);
      }
    });
    await page.goto(pathname, { waitUntil: "load" });
    return page;
  }

  /** Moves the fixed clock of the engines and of every open page to `instant`. */
  async function setClock(instant) {
    if (!clock) throw new Error("setClock needs a harness started with a clock.");
    clock = new Date(instant);
    await writeFile(clockFile, clock.toISOString());
    await Promise.all(browser.contexts().map((context) => context.clock.setSystemTime(clock)));
  }

  return {
    origin: ORIGIN,
    root,
    books,
    host,
    browser,
    webService,
    openPage,
    setClock,
    async close() {
      closing = true;
      await browser.close().catch(() => {});
      files.closeAllConnections();
      await new Promise((resolve) => files.close(resolve));
      if (ownService) await webService.close();
      await books.close();
      await rm(root, { recursive: true, force: true });
    },
  };
}
