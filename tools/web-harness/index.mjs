// The browser test harness: Debian's Chromium driven by playwright-core, the
// built interface served on a local origin by a loopback server of its own,
// which also answers the desktop host transport (POST /ipc/<command>) with the
// real engine. The page believes it runs inside the desktop program: the shell's
// bridge object is in place and its host commands answer. Nothing the page
// asks for leaves this machine.
import { spawnSync } from "node:child_process";
import { existsSync } from "node:fs";
import { mkdtemp, rm, writeFile } from "node:fs/promises";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import path from "node:path";
import { EngineBooks, findEngineBinary } from "./engine.mjs";
import { keepEvidence } from "./evidence.mjs";
import { createHostCommands } from "./host.mjs";
import { WEB_ROOT, requireFromWeb } from "./paths.mjs";
import { createAssetServer } from "./serve.mjs";

export { APP_VERSION, DEVICE_IDENTITY } from "./host.mjs";
export { findEngineBinary } from "./engine.mjs";
export { fullPageShot } from "./full-page-shot.mjs";

// The harnesses started and not yet closed: what a failed test leaves behind is read from them.
const live = new Set();

/** Every harness of this process still open, for the evidence of a failed test. */
export function openHarnesses() {
  return [...live];
}

const CHROMIUM = process.env.TAVORO_CHROMIUM ?? "/usr/bin/chromium";
// A loopback name: the browser treats the page as a secure context (Web Locks,
// storage, crypto). Chromium maps it to the loopback port of this harness's
// origin server, so test files running side by side each keep the one origin.
const ORIGIN = "http://localhost:4310";
// Every other name, the fake service's aside, resolves to nothing: nothing the
// page asks for leaves this machine, and a page sees the online services
// unreachable, as on a device offline.
const NOTHING_ELSE = "MAP * ~NOTFOUND";
// Each browser context is a window of its own, for which Chromium starts the
// address bar's pop-up pages in a renderer of their own: no page sees them,
// and without them a test file takes about a sixth less processor.
const BROWSER_UI_OFF = ["WebUIOmniboxPopup", "WebUIOmniboxAimPopup"];
// A command failure is an answer of the protocol (400 with {message, code}),
// which Chromium still logs as a failed resource.
const COMMAND_FAILURE_LOG = "the server responded with a status of 400";
// Without the fake service the online services are unreachable by design (the
// device is offline): pages must live with it, and Chromium logs each such call
// (tests that bring the fake in leave out the calls to other names with it).
export const OFFLINE_LOG = "net::ERR_NAME_NOT_RESOLVED";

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

const COMMAND_PATH = "/ipc/";

/**
 * Resolves once the page has nothing more to ask for now: every host command it
 * sent (engine reads and writes, the agent's commands) has its answer, and a
 * turn of its event loop after the next frame sent none. A test that checks
 * something did not happen (no second run, no dialog) waits for this, never for
 * a fixed time; with a fixed clock, `page.clock.runFor` first fires the timers
 * it means.
 */
async function settled(page, commands) {
  for (;;) {
    while (commands.answered < commands.asked) await new Promise((resolve) => setTimeout(resolve, 20));
    const asked = commands.asked;
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0))));
    if (commands.asked === asked && commands.answered === asked) return;
  }
}
const COMMAND_ROUTE = `${ORIGIN}${COMMAND_PATH}**`;

/** The whole body of a request, as one Buffer. */
async function readBody(request) {
  const parts = [];
  for await (const part of request) parts.push(part);
  return Buffer.concat(parts);
}

/**
 * The page's origin on a loopback port: GET and HEAD of the built files, as
 * `serve` answers them, and POST of the host transport (`/ipc/<command>`),
 * answered by `command` ({method, path, headers, body}) as the desktop's shell
 * answers its commands. Chromium's network stack carries both, as it carries a
 * page's own requests: a request the harness routed through Playwright would
 * cross the DevTools pipe twice, paused and then fulfilled with its body as
 * base64, and every file of every page with it.
 */
async function startOriginServer(serve, command) {
  const server = createServer((request, response) => {
    const pathname = new URL(request.url, ORIGIN).pathname;
    if (request.method === "POST" && pathname.startsWith(COMMAND_PATH)) {
      answerCommand(request, response, pathname, command);
      return;
    }
    if (request.method !== "GET" && request.method !== "HEAD") {
      response.writeHead(405, { allow: "GET, HEAD", "content-type": "text/plain" });
      response.end("Method not allowed");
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

async function answerCommand(request, response, pathname, command) {
  let answer;
  try {
    answer = await command({ method: request.method, path: pathname, headers: request.headers, body: await readBody(request) });
  } finally {
    if (!answer) response.destroy();
  }
  if (!answer) return;
  const body = typeof answer.body === "string" ? Buffer.from(answer.body) : answer.body;
  response.writeHead(answer.status, {
    ...(answer.headers ?? { "content-type": answer.contentType }),
    "cache-control": "no-store",
    "content-length": body.length,
  });
  response.end(body);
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
 * moves them all. `packageTrust` ({makerKeys, factoryKeys?, factoryOrg?},
 * keys as 64 hexadecimal characters; tests/ext-packages makes them) is what
 * the engines trust packages under; without it they trust no key, as a new
 * desktop. `etimsAgent` (an EtimsHost of etims-host.mjs the test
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
  const packageTrustFile = options.packageTrust ? path.join(root, "package-trust.json") : null;
  if (packageTrustFile) await writeFile(packageTrustFile, JSON.stringify(options.packageTrust));
  const ownService = options.webService === true;
  const webService = ownService
    ? await (await import("../../tests/fakes/web-service/index.mjs")).startWebService({
        distDir: dist,
        engineBinary: options.engineBinary,
        clockFile,
        etimsLedger: options.etimsAgent ?? null,
        packageTrustFile,
      })
    : (options.webService ?? null);
  const booksDirectory = path.join(root, "books");
  const books = new EngineBooks({
    root: booksDirectory,
    binary: options.engineBinary ?? findEngineBinary(),
    files: options.books,
    clockFile,
    packageTrustFile,
  });
  const host = createHostCommands({ books, booksDirectory, agent: options.etimsAgent ?? null });
  const serve = createAssetServer(dist, options.policy === undefined ? {} : { policy: options.policy });
  let closing = false;
  // A request still in flight when the harness closes loses its engine; nobody
  // waits for its answer any more. Any other failure is the test's.
  async function command(request) {
    try {
      return await host.handle(request);
    } catch (error) {
      if (closing) return null;
      throw error;
    }
  }
  const originServer = await startOriginServer(serve, command);
  const address = `127.0.0.1:${originServer.address().port}`;
  const resolverRules = [`MAP ${new URL(ORIGIN).host} ${address}`];
  const otherArgs = [];
  for (const arg of webService?.chromiumArgs ?? []) {
    // Chromium keeps only the last of a repeated switch, so the rules go together.
    const rules = /^--host-resolver-rules=(.*)$/.exec(arg);
    if (rules) resolverRules.push(rules[1]);
    else otherArgs.push(arg);
  }
  resolverRules.push(NOTHING_ELSE);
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
  async function openPage(pathname = "/", { cookies = [], business, viewport } = {}) {
    // Reduced motion, as a person can ask of their system, unless `motion`: the
    // interface then ends its animations at once, so a test waits for no
    // transition and Chromium draws no frames of a spinner nobody watches.
    const context = await browser.newContext({
      baseURL: ORIGIN,
      reducedMotion: options.motion ? "no-preference" : "reduce",
      ...(viewport ? { viewport } : {}),
    });
    if (clock) await context.clock.install({ time: clock });
    await context.addInitScript((desktopOrigin) => {
      // The shell's bridge object: with no invoke of its own, host commands go
      // over the page's /ipc/ transport, which the origin server answers.
      if (location.origin === desktopOrigin) window.tavoroHost = {};
    }, ORIGIN);
    if (business !== undefined) await context.addInitScript(knownDeviceBusiness, business);
    if (cookies.length > 0) await context.addCookies(cookies);
    // The real service is on the internet; its stand-in listens on loopback,
    // which Chromium guards from pages of other origins unless allowed.
    if (webService) await context.grantPermissions(["local-network-access"]);
    const page = await context.newPage();
    page.problems = [];
    // Every console line and uncaught error, with its time: the page's part of a failed test's evidence.
    page.consoleLog = [];
    const logged = (kind, text) => page.consoleLog.push(`${new Date().toISOString()} ${kind}: ${text}`);
    page.on("pageerror", (error) => {
      logged("uncaught", error.stack ?? error.message);
      page.problems.push(error.message);
    });
    const commands = { asked: 0, answered: 0 };
    const isCommand = (request) => request.url().startsWith(`${ORIGIN}${COMMAND_PATH}`);
    page.on("request", (request) => {
      if (isCommand(request)) commands.asked += 1;
    });
    for (const event of ["requestfinished", "requestfailed"]) {
      page.on(event, (request) => {
        if (isCommand(request)) commands.answered += 1;
      });
    }
    page.settled = () => settled(page, commands);
    page.on("console", (message) => {
      const text = message.text();
      logged(message.type(), text);
      const expected = text.includes(COMMAND_FAILURE_LOG) || (!webService && text.includes(OFFLINE_LOG));
      if (message.type() === "error" && !expected) {
        page.problems.push(text);
      }
    });
    await page.goto(pathname, { waitUntil: "load" });
    return page;
  }

  // A context Chromium takes offline fails its requests before they reach the
  // network, the host transport's with them; the shell carries its commands in
  // process, so while offline the routing answers them instead.
  async function answerRouted(route) {
    const request = route.request();
    const answer = await command({
      method: request.method(),
      path: new URL(request.url()).pathname,
      headers: await request.allHeaders(),
      body: request.postDataBuffer() ?? Buffer.alloc(0),
    });
    if (!answer) return undefined;
    return route.fulfill({ status: answer.status, headers: answer.headers ?? { "content-type": answer.contentType }, body: answer.body });
  }

  /** Takes the page's context off the network (or back on), its host commands still answered. */
  async function setOffline(page, offline) {
    const context = page.context();
    if (offline) await context.route(COMMAND_ROUTE, answerRouted);
    await context.setOffline(offline);
    if (!offline) await context.unroute(COMMAND_ROUTE, answerRouted);
  }

  /** Moves the fixed clock of the engines and of every open page to `instant`. */
  async function setClock(instant) {
    if (!clock) throw new Error("setClock needs a harness started with a clock.");
    clock = new Date(instant);
    await writeFile(clockFile, clock.toISOString());
    await Promise.all(browser.contexts().map((context) => context.clock.setSystemTime(clock)));
  }

  /**
   * Keeps in `folder` the screenshot, text and console of every open page, and
   * the transcripts of the engines, of the fake service's engines and of the
   * eTIMS agent (see evidence.mjs).
   */
  function keepEvidenceIn(folder) {
    const pages = browser.contexts().flatMap((context) => context.pages());
    const logs = [
      ...books.transcripts().map(([businessId, text]) => [`engine-${businessId}`, text]),
      ...(webService?.engine?.transcripts() ?? []).map(([bookId, text]) => [`cloud-engine-${bookId}`, text]),
      ...(options.etimsAgent ? [["etims-agent", options.etimsAgent.transcript()]] : []),
    ];
    return keepEvidence(folder, { pages, logs });
  }

  const harness = {
    origin: ORIGIN,
    root,
    books,
    host,
    browser,
    webService,
    openPage,
    setOffline,
    setClock,
    keepEvidence: keepEvidenceIn,
    async close() {
      live.delete(harness);
      closing = true;
      await browser.close().catch(() => {});
      originServer.closeAllConnections();
      await new Promise((resolve) => originServer.close(resolve));
      if (ownService) await webService.close();
      await books.close();
      await rm(root, { recursive: true, force: true });
    },
  };
  live.add(harness);
  return harness;
}
