// The real engine behind the browser tests: one `tavoro-call --lines` process
// per business book (as the desktop's books holder keeps one book open), each
// book a file in a temporary folder laid out as the desktop lays out its books.
import { spawn } from "node:child_process";
import { existsSync, mkdirSync, statSync } from "node:fs";
import path from "node:path";
import { createInterface } from "node:readline";
import { REPO_ROOT } from "./paths.mjs";

const BOOK_FILE = "books.sqlite3";
// As the desktop shell checks it before a business id becomes a folder name.
const BUSINESS_ID = /^[a-z0-9]{8,32}$/;

/**
 * The engine's command-line tool: $TAVORO_CALL, else the most recently built
 * of build/dev and build/ci, so a test never runs a stale engine by accident.
 */
export function findEngineBinary() {
  const fromEnv = process.env.TAVORO_CALL;
  if (fromEnv) {
    if (!existsSync(fromEnv)) throw new Error(`TAVORO_CALL names ${fromEnv}, which does not exist.`);
    return fromEnv;
  }
  const built = ["dev", "ci"]
    .map((flavour) => path.join(REPO_ROOT, "build", flavour, "tools", "tavoro-call", "tavoro-call"))
    .filter((candidate) => existsSync(candidate))
    .sort((a, b) => statSync(b).mtimeMs - statSync(a).mtimeMs);
  if (built.length === 0) {
    throw new Error(
      "The engine's command-line tool is not built. Run `JOBS=3 scripts/build.sh dev` (or ci) " +
        "at the repository root, or set TAVORO_CALL to the tavoro-call program.",
    );
  }
  return built[0];
}

export function isBusinessId(value) {
  return typeof value === "string" && BUSINESS_ID.test(value);
}

/** One open book: requests go in as lines and replies come back in order. */
class EngineProcess {
  constructor(binary, bookPath) {
    this.bookPath = bookPath;
    this.stderr = "";
    this.waiting = [];
    this.child = spawn(binary, ["--book", bookPath, "--lines"], { stdio: ["pipe", "pipe", "pipe"] });
    this.child.stderr.setEncoding("utf8");
    this.child.stderr.on("data", (text) => {
      this.stderr += text;
    });
    const lines = createInterface({ input: this.child.stdout });
    this.ready = new Promise((resolve, reject) => this.waiting.push({ resolve, reject }));
    lines.on("line", (line) => {
      const next = this.waiting.shift();
      if (!next) return;
      try {
        next.resolve(JSON.parse(line));
      } catch (error) {
        next.reject(new Error(`The engine wrote a line that is not JSON: ${line}`, { cause: error }));
      }
    });
    this.child.on("exit", (code, signal) => {
      this.exited = true;
      const failure = new Error(
        `The engine for ${bookPath} ended (${signal ?? `exit ${code}`}) with requests waiting.` +
          (this.stderr ? `\n${this.stderr}` : "") +
          (code === 2 ? "\nIts tavoro-call may predate --lines: rebuild it." : ""),
      );
      for (const next of this.waiting.splice(0)) next.reject(failure);
    });
  }

  /** {ok: true, result} or {ok: false, code, message}; `actor` is who asks (none: the device owner). */
  async request(method, args = [], actor = undefined) {
    const greeting = await this.ready;
    if (greeting.ready !== true) throw new Error(`The engine could not open ${this.bookPath}: ${greeting.message}`);
    if (this.exited) throw new Error(`The engine for ${this.bookPath} is not running.\n${this.stderr}`);
    const reply = new Promise((resolve, reject) => this.waiting.push({ resolve, reject }));
    this.child.stdin.write(`${JSON.stringify(actor === undefined ? { method, args } : { method, args, actor })}\n`);
    return reply;
  }

  async sqliteVersion() {
    return (await this.ready).sqliteVersion;
  }

  close() {
    if (this.exited) return Promise.resolve();
    return new Promise((resolve) => {
      this.child.once("exit", resolve);
      this.child.stdin.end();
    });
  }
}

/** The books of one test run, each opened on first use. */
export class EngineBooks {
  constructor({ root, binary = findEngineBinary() }) {
    this.root = root;
    this.binary = binary;
    this.open = new Map();
  }

  bookPath(businessId) {
    return path.join(this.root, businessId, BOOK_FILE);
  }

  engine(businessId) {
    if (!isBusinessId(businessId)) throw new Error(`Not a business id: ${businessId}`);
    let engine = this.open.get(businessId);
    if (!engine) {
      mkdirSync(path.dirname(this.bookPath(businessId)), { recursive: true });
      engine = new EngineProcess(this.binary, this.bookPath(businessId));
      this.open.set(businessId, engine);
    }
    return engine;
  }

  /** Calls the engine directly (tests compare the page's answers with these). */
  request(businessId, method, args = [], actor = undefined) {
    return this.engine(businessId).request(method, args, actor);
  }

  /**
   * The book's status as the desktop's books holder answers it: the shell
   * composes it from the company record rather than asking the engine.
   */
  async status(businessId) {
    const engine = this.engine(businessId);
    const company = await engine.request("company", []);
    if (!company.ok) return company;
    return {
      ok: true,
      result: {
        businessId,
        ready: true,
        lockedByOtherTab: false,
        storage: "native",
        sqliteVersion: await engine.sqliteVersion(),
        company: company.result,
        error: null,
      },
    };
  }

  async close() {
    await Promise.all([...this.open.values()].map((engine) => engine.close()));
    this.open.clear();
  }
}
