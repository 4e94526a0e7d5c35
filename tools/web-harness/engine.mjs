// The real engine behind the browser tests: one `tavoro-call --lines` process
// per business book (as the desktop's books holder keeps one book open), each
// book a file in a temporary folder laid out as the desktop lays out its books.
// db_request goes through the books holder's own code (tavoro-call's raw paths),
// so status, export and import and the attachments are answered as the desktop
// answers them.
import { spawn } from "node:child_process";
import { existsSync, mkdirSync, rmSync, statSync } from "node:fs";
import path from "node:path";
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

const NEWLINE = 0x0a;
// How tavoro-call begins a successful JSON reply; the result's own text follows
// up to the line's closing brace.
const RESULT_HEAD = '{"ok":true,"result":';

/**
 * A successful reply whose result stays the engine's text until something reads
 * it: the desktop hands that text to the page as it is, and a list of thousands
 * of rows parsed here only to be written out again would time the harness rather
 * than the engine. `resultText` is that text; `result` parses it on first use.
 */
function resultReply(line) {
  const resultText = line.slice(RESULT_HEAD.length, -1);
  let parsed;
  let read = false;
  const reply = { ok: true };
  Object.defineProperty(reply, "result", {
    enumerable: true,
    get() {
      if (!read) {
        try {
          parsed = JSON.parse(resultText);
        } catch (error) {
          throw new Error(`The engine wrote a line that is not JSON: ${line}`, { cause: error });
        }
        read = true;
      }
      return parsed;
    },
  });
  Object.defineProperty(reply, "resultText", { value: resultText });
  Object.defineProperty(reply, "line", { value: line });
  return reply;
}

/**
 * Splits the engine's output into replies: a JSON line each, and after a line
 * {"ok":true,"bytes":N} the N bytes of a byte reply, which the reply carries as
 * a Buffer under `bytes`. A successful reply's result is parsed only when read
 * (see resultReply).
 */
export class ReplyReader {
  constructor(onReply) {
    this.onReply = onReply;
    // What has come of the current line or byte reply: the pieces, joined once it is
    // whole. A reply of megabytes comes in many chunks; joining and searching all of
    // it again on each would cost more than the engine's work.
    this.parts = [];
    this.size = 0;
    this.pending = null; // a byte reply waiting for its bytes
  }

  push(chunk) {
    let rest = chunk;
    for (;;) {
      if (this.pending) {
        const wanted = this.pending.bytes - this.size;
        if (rest.length < wanted) {
          this.keep(rest);
          return;
        }
        this.keep(rest.subarray(0, wanted));
        rest = rest.subarray(wanted);
        const reply = { ...this.pending, bytes: this.take() };
        this.pending = null;
        this.onReply(null, reply);
        continue;
      }
      const end = rest.indexOf(NEWLINE);
      if (end < 0) {
        this.keep(rest);
        return;
      }
      this.keep(rest.subarray(0, end));
      rest = rest.subarray(end + 1);
      this.readLine(this.take().toString("utf8"));
    }
  }

  keep(piece) {
    if (piece.length === 0) return;
    this.parts.push(piece);
    this.size += piece.length;
  }

  // The pieces kept so far as one Buffer of their own, and a fresh start.
  take() {
    const whole = Buffer.concat(this.parts, this.size);
    this.parts = [];
    this.size = 0;
    return whole;
  }

  readLine(line) {
    if (line.startsWith(RESULT_HEAD) && line.endsWith("}")) {
      this.onReply(null, resultReply(line));
      return;
    }
    let reply;
    try {
      reply = JSON.parse(line);
    } catch (error) {
      this.onReply(new Error(`The engine wrote a line that is not JSON: ${line}`, { cause: error }));
      return;
    }
    if (reply?.ok === true && Number.isInteger(reply.bytes)) {
      this.pending = reply;
      return;
    }
    // The line as written, for a reader that must see the engine's own text
    // (a whole number written 2.0 reads back in JavaScript as 2).
    if (reply !== null && typeof reply === "object") Object.defineProperty(reply, "line", { value: line });
    this.onReply(null, reply);
  }
}

// The transcript keeps the head of each line and the latest lines only: enough
// to read what a failed test asked and when, without holding a benchmark's
// thousands of replies.
const TRANSCRIPT_TEXT = 400;
const TRANSCRIPT_LINES = 2_000;

/**
 * A child that answers one JSON line per line it is sent, in order: its first
 * line is its greeting (`greeting`). `ended(code, signal, stderr)` words the
 * failure of every reply still waiting when it exits. `transcript()` is what
 * went in and came out, each line with its time since the start, then the
 * child's standard error: the log a failed test keeps.
 */
export class LineProcess {
  constructor(binary, args, { env = process.env, ended }) {
    this.stderr = "";
    this.lines = [];
    this.started = performance.now();
    this.waiting = [];
    this.child = spawn(binary, args, { stdio: ["pipe", "pipe", "pipe"], env });
    this.child.stderr.setEncoding("utf8");
    this.child.stderr.on("data", (text) => {
      this.stderr += text;
    });
    this.greeting = new Promise((resolve, reject) => this.waiting.push({ resolve, reject }));
    const reader = new ReplyReader((error, reply) => {
      this.note("<", error ? error.message : reply?.bytes ? `${reply.bytes.length} bytes` : (reply?.line ?? JSON.stringify(reply)));
      const next = this.waiting.shift();
      if (!next) return;
      if (error) next.reject(error);
      else next.resolve(reply);
    });
    this.child.stdout.on("data", (chunk) => reader.push(chunk));
    this.child.on("exit", (code, signal) => {
      this.exited = true;
      this.note("x", `ended (${signal ?? `exit ${code}`})`);
      const failure = new Error(ended(code, signal, this.stderr));
      for (const next of this.waiting.splice(0)) next.reject(failure);
    });
  }

  note(direction, text) {
    const head = text.length > TRANSCRIPT_TEXT ? `${text.slice(0, TRANSCRIPT_TEXT)}…` : text;
    this.lines.push(`${(performance.now() - this.started).toFixed(0).padStart(8)} ms ${direction} ${head}`);
    if (this.lines.length > TRANSCRIPT_LINES) this.lines.splice(0, this.lines.length - TRANSCRIPT_LINES);
  }

  transcript() {
    return `${this.lines.join("\n")}\n\n--- standard error ---\n${this.stderr}`;
  }

  /** Writes the line (and a raw body after it) and answers its reply. */
  write(line, body) {
    const reply = new Promise((resolve, reject) => this.waiting.push({ resolve, reject }));
    const text = JSON.stringify(line);
    this.note(">", body ? `${text} + ${body.length} bytes` : text);
    this.child.stdin.write(`${text}\n`);
    if (body) this.child.stdin.write(body);
    return reply;
  }

  /** Ends its input and waits for it to exit. */
  close() {
    if (this.exited) return Promise.resolve();
    return new Promise((resolve) => {
      this.child.once("exit", resolve);
      this.child.stdin.end();
    });
  }
}

/**
 * The member part of a line: who asks, the station session of a host serving a
 * cloud book, and the address the member signed in with (which goes only with
 * a member). Every kind of line carries it alike.
 */
function memberPart({ actor, station, loginEmail } = {}) {
  return {
    ...(actor === undefined ? {} : { actor, ...(loginEmail ? { loginEmail } : {}) }),
    ...(station === undefined ? {} : { station }),
  };
}

/**
 * One open book: requests go in as lines and replies come back in order. With
 * `after` (the exit of the book's previous engine) it starts once that has
 * ended, so the previous engine closes as the book's last connection and
 * checkpoints its write-ahead log into the file.
 */
class EngineProcess {
  constructor(binary, bookPath, clockFile, after = null, packageTrustFile = null) {
    this.bookPath = bookPath;
    const env = { ...process.env };
    if (clockFile) env.TAVORO_CALL_CLOCK = clockFile;
    if (packageTrustFile) env.TAVORO_CALL_PACKAGE_TRUST = packageTrustFile;
    const start = () => {
      this.process = new LineProcess(binary, ["--book", bookPath, "--lines"], {
        env,
        ended: (code, signal, stderr) =>
          `The engine for ${bookPath} ended (${signal ?? `exit ${code}`}) with requests waiting.` +
          (stderr ? `\n${stderr}` : "") +
          (code === 2 ? "\nIts tavoro-call may predate --lines: rebuild it." : ""),
      });
      return this.process.greeting;
    };
    this.ready = after ? after.then(start) : start();
  }

  async send(line, body) {
    const greeting = await this.ready;
    if (greeting.ready !== true) throw new Error(`The engine could not open ${this.bookPath}: ${greeting.message}`);
    if (this.process.exited) throw new Error(`The engine for ${this.bookPath} is not running.\n${this.process.stderr}`);
    return this.process.write(line, body);
  }

  /**
   * Through the engine's dispatch: {ok: true, result} or {ok: false, code,
   * message}; `actor` is who asks (none: the device owner); `station` the
   * station session a host serving a cloud book attaches ({key, identity?,
   * linkId?}; none on the desktop); `loginEmail` the address the actor
   * signed in with, which takes up an employee invitation sent to it.
   */
  request(method, args = [], actor = undefined, station = undefined, loginEmail = undefined) {
    return this.send({ method, args, ...memberPart({ actor, station, loginEmail }) });
  }

  /**
   * A JSON db_request as the desktop's books holder serves it: {ok: true,
   * result}, {ok: true, bytes} (a Buffer) or {ok: false, code, message}.
   * `member` ({actor, station, loginEmail}, as for `request`) is who asks; none
   * on the desktop.
   */
  holder(envelope, member = {}) {
    return this.send({ host: envelope, ...memberPart(member) });
  }

  /** A raw db_request body: `head` is {businessId, method, mime?, entryId?}; `member` as for `holder`. */
  raw(head, body, member = {}) {
    return this.send({ raw: { ...head, size: body.length }, ...memberPart(member) }, body);
  }

  async sqliteVersion() {
    return (await this.ready).sqliteVersion;
  }

  async close() {
    // One still waiting for its book's previous engine starts first, so that no
    // start is left behind it.
    if (!this.process) await this.ready.catch(() => {});
    return this.process.close();
  }
}

/**
 * The books of one test run, each opened on first use. `files` names a book
 * file of one's own for a business id (a benchmark's prepared book), used in
 * place rather than under the temporary folder. `clockFile`: a file holding
 * the instant the engines take as now (tavoro-call's TAVORO_CALL_CLOCK).
 * `packageTrustFile`: a file holding the package keys the engines trust
 * ({makerKeys, factoryKeys, factoryOrg}; tavoro-call's
 * TAVORO_CALL_PACKAGE_TRUST); none trusts no key, as a new desktop.
 */
export class EngineBooks {
  constructor({ root, binary = findEngineBinary(), files = {}, clockFile = null, packageTrustFile = null }) {
    this.root = root;
    this.binary = binary;
    this.clockFile = clockFile;
    this.packageTrustFile = packageTrustFile;
    this.files = new Map();
    for (const [businessId, file] of Object.entries(files)) {
      if (!isBusinessId(businessId)) throw new Error(`Not a business id: ${businessId}`);
      if (!existsSync(file)) throw new Error(`No book file at ${file}.`);
      this.files.set(businessId, path.resolve(file));
    }
    this.open = new Map();
    // The exits of engines being released, by business id.
    this.closing = new Map();
  }

  bookPath(businessId) {
    return this.files.get(businessId) ?? path.join(this.root, businessId, BOOK_FILE);
  }

  engine(businessId) {
    if (!isBusinessId(businessId)) throw new Error(`Not a business id: ${businessId}`);
    let engine = this.open.get(businessId);
    if (!engine) {
      mkdirSync(path.dirname(this.bookPath(businessId)), { recursive: true });
      const after = this.closing.get(businessId) ?? null;
      engine = new EngineProcess(this.binary, this.bookPath(businessId), this.clockFile, after, this.packageTrustFile);
      this.open.set(businessId, engine);
    }
    return engine;
  }

  /** Calls the engine directly (tests compare the page's answers with these). */
  request(businessId, method, args = [], actor = undefined, station = undefined, loginEmail = undefined) {
    return this.engine(businessId).request(method, args, actor, station, loginEmail);
  }

  /** A JSON db_request through the books holder's code (see EngineProcess.holder). */
  holder(envelope, member = {}) {
    return this.engine(envelope.businessId).holder(envelope, member);
  }

  /** A raw db_request body through the books holder's code. */
  raw(head, body, member = {}) {
    return this.engine(head.businessId).raw(head, body, member);
  }

  /**
   * The business's book folder deleted, its engine ended first, as the desktop's
   * books_delete does; a book file of one's own (`files`) is left alone.
   */
  async remove(businessId) {
    if (!isBusinessId(businessId)) throw new Error(`Not a business id: ${businessId}`);
    await this.release(businessId);
    if (!this.files.has(businessId)) rmSync(path.join(this.root, businessId), { recursive: true, force: true });
  }

  /**
   * The business's engine ended, so its write-ahead log is checkpointed into the book
   * file and nothing of the file is held open; the next request opens it again. Lets a
   * test change the file behind the engine's back, as another program would.
   */
  async release(businessId) {
    await this.whileReleased(businessId, () => {});
  }

  /**
   * As `release`, and the book stays shut until `change(file)` has finished with
   * the file: a page's request meanwhile waits, then opens the changed file, so
   * no engine holds a page of it in its cache or log while the bytes change.
   */
  async whileReleased(businessId, change) {
    const engine = this.open.get(businessId);
    this.open.delete(businessId);
    const file = this.bookPath(businessId);
    const shut = (async () => {
      await engine?.close();
      await change(file);
    })();
    // A request meanwhile opens the book again only after this.
    this.closing.set(businessId, shut);
    try {
      await shut;
    } finally {
      if (this.closing.get(businessId) === shut) this.closing.delete(businessId);
    }
  }

  /** The transcript of each open book's engine (see LineProcess), by business id. */
  transcripts() {
    return [...this.open].filter(([, engine]) => engine.process).map(([businessId, engine]) => [businessId, engine.process.transcript()]);
  }

  /** The book's status as the desktop's books holder answers it. */
  status(businessId) {
    return this.holder({ businessId, method: "status", args: [] });
  }

  async close() {
    await Promise.all([...this.open.values()].map((engine) => engine.close()));
    this.open.clear();
  }
}
