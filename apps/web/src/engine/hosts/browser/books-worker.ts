// The browser engine worker's work, apart from the browser: it takes the
// business's lock, opens the book once the engine has loaded, answers the page's
// requests one at a time, checks the book's integrity soon after opening (behind
// the first requests, within five seconds), closes a damaged book, and drains
// pending workflow runs after each success.
import { DbError, toDbError } from "@/base/db-error";
import { decodeDbResult, encodeDbArgs, isPlainObject } from "@/base/value-encoding";
import { attachmentUpload, backupBytes, splitAttachmentFrame } from "../book-payloads";
import type { FileBackend, StorageKind } from "./book-files";
import { type BookHandle, JOURNAL_WAL_EXCLUSIVE } from "./book-module";

/** How the browser opens its books: measured to keep posting fastest with a single writer. */
export const BOOK_JOURNAL = JOURNAL_WAL_EXCLUSIVE;
export const INTEGRITY_DEADLINE_MS = 5_000;
/** The longest quiet spell the check waits for before it runs anyway. */
export const INTEGRITY_QUIET_MS = 1_500;

const NO_BUSINESS = "No business was given to open";
const BOOKS_UNOPENED = "Your books could not be opened. Try again.";
const OPEN_ELSEWHERE = "Tavoro is open in another tab";
const NOT_READY = "Database not ready";

/** The business a worker serves, from its name. */
export interface WorkerBusiness {
  businessId: string;
  /** "tavoro-books/<businessId>": where its files live. */
  folder: string;
  lockName: string;
}

/** Starts a book of the loaded engine over the files. */
export type BookStarter = (files: FileBackend) => Promise<BookHandle>;

export interface BooksWorkerDeps {
  workerName: string;
  findBusiness(workerName: string): Promise<WorkerBusiness | null>;
  /** Takes the lock only if it is free; a taken lock is held until the worker ends. */
  takeLock(lockName: string): Promise<boolean>;
  /** The engine, loading since the worker started. */
  engine: Promise<BookStarter>;
  openFiles(folder: string): Promise<FileBackend>;
  /** The book's sealing key, kept outside the book; null when this browser keeps none. */
  deviceKey(businessId: string): Promise<Uint8Array | null>;
  /** The storage the book would stand on, told before its files are open. */
  storage: StorageKind;
  post(message: unknown, transfer: Transferable[]): void;
}

/** The book's status as the page reads it. */
export interface WorkerStatus {
  businessId: string;
  ready: boolean;
  lockedByOtherTab: boolean;
  storage: StorageKind;
  sqliteVersion: string;
  company: unknown;
  error: string | null;
  code?: string;
}

// A call's arguments, or their JSON text as the page was given it written already.
type CallArgs = unknown[] | string;

export interface BooksWorker {
  /** One message from the page: `{id, method, args}`, or `{id, method, argsText}` with the arguments' JSON text as bytes. */
  receive(data: unknown): void;
  /** Settles once everything queued so far has run. */
  idle(): Promise<void>;
}

interface Failure {
  message: string;
  code?: string;
}

function asFailure(error: unknown): DbError {
  return toDbError(error, { message: BOOKS_UNOPENED, code: "UNKNOWN" });
}

function errorReply(error: unknown): { name: string; message: string; code?: string } {
  const failure = asFailure(error);
  const name = error instanceof Error ? error.name : "Error";
  return failure.code === undefined
    ? { name, message: failure.message }
    : { name, message: failure.message, code: failure.code };
}

// Byte answers travel to the page without a copy.
function transferOf(result: unknown): Transferable[] {
  if (result instanceof Uint8Array) return [result.buffer as ArrayBuffer];
  if (isPlainObject(result) && result.bytes instanceof Uint8Array) return [result.bytes.buffer as ArrayBuffer];
  return [];
}

/** Holds the lock from the moment it is granted until the worker ends; false when it is not free. */
export function takeLockWhileAlive(locks: Pick<LockManager, "request"> | null, name: string): Promise<boolean> {
  // Without Web Locks nothing else can hold the books either.
  if (locks === null) return Promise.resolve(true);
  return new Promise<boolean>((resolve, reject) => {
    locks
      .request(name, { mode: "exclusive", ifAvailable: true }, (lock) => {
        resolve(lock !== null);
        return lock === null ? undefined : new Promise<never>(() => {});
      })
      .catch(reject);
  });
}

export function startBooksWorker(deps: BooksWorkerDeps): BooksWorker {
  let businessId = "";
  let lockedByOtherTab = false;
  let files: FileBackend | null = null;
  let book: BookHandle | null = null;
  let sqliteVersion = "";
  let failure: Failure | null = null;
  let deadline = 0;
  let integrityTimer: ReturnType<typeof setTimeout> | undefined;
  let drainPending = false;
  // A tab locked out never waits for the engine: its failure is nobody's to report.
  deps.engine.catch(() => undefined);

  const closeBook = () => {
    try {
      book?.free();
    } catch {
      // The book is gone either way.
    }
    book = null;
    files?.closeAll();
  };

  const open = async () => {
    const business = await deps.findBusiness(deps.workerName);
    if (business === null) throw new DbError(NO_BUSINESS, "INVALID_INPUT");
    businessId = business.businessId;
    if (!(await deps.takeLock(business.lockName))) {
      lockedByOtherTab = true;
      return;
    }
    files = await deps.openFiles(business.folder);
    const key = await deps.deviceKey(businessId);
    const start = await deps.engine;
    const opened = await start(files);
    try {
      opened.open(businessId, BOOK_JOURNAL, key);
      sqliteVersion = opened.sqliteVersion();
    } catch (error) {
      book = opened;
      throw error;
    } finally {
      // The engine keeps its own copy for the book.
      key?.fill(0);
    }
    book = opened;
    deadline = Date.now() + INTEGRITY_DEADLINE_MS;
    scheduleIntegrity();
  };

  let tail: Promise<unknown> = open().catch((error: unknown) => {
    const opened = asFailure(error);
    failure = { message: opened.message || BOOKS_UNOPENED, ...(opened.code ? { code: opened.code } : {}) };
    closeBook();
  });

  // Requests, checks and drains run strictly one after another, after the opening.
  const enqueue = <T>(work: () => T | Promise<T>): Promise<T> => {
    const run = tail.then(work);
    tail = run.catch(() => undefined);
    return run;
  };

  const runIntegrity = () => {
    if (book === null || !book.integrityPending()) return;
    try {
      book.verify();
    } catch (error) {
      const found = asFailure(error);
      const code = found.code === "INVALID_DATABASE" ? "BOOKS_DAMAGED" : found.code;
      failure = { message: found.message, ...(code ? { code } : {}) };
      closeBook();
    }
  };

  // Each request moves the check back, but never past its deadline.
  function scheduleIntegrity() {
    if (book === null || !book.integrityPending()) return;
    clearTimeout(integrityTimer);
    const wait = Math.max(0, Math.min(INTEGRITY_QUIET_MS, deadline - Date.now()));
    integrityTimer = setTimeout(() => void enqueue(runIntegrity), wait);
  }

  const scheduleDrain = () => {
    if (drainPending) return;
    drainPending = true;
    setTimeout(() => {
      void enqueue(() => {
        drainPending = false;
        try {
          book?.request("wfDrain", "[]");
        } catch {
          // The runs stay pending for the next drain.
        }
      });
    }, 0);
  };

  const readCompany = (): unknown => {
    if (book === null) return null;
    try {
      return decodeDbResult(book.request("company", "[]"));
    } catch {
      return null;
    }
  };

  const status = (): WorkerStatus => ({
    businessId,
    ready: book !== null,
    lockedByOtherTab,
    storage: files?.kind ?? deps.storage,
    sqliteVersion,
    company: readCompany(),
    error: failure?.message ?? null,
    ...(failure?.code ? { code: failure.code } : {}),
  });

  const notReady = (): DbError => {
    if (lockedByOtherTab) return new DbError(OPEN_ELSEWHERE, "LOCKED");
    if (failure) return new DbError(failure.message, failure.code);
    return new DbError(NOT_READY, "NOT_READY");
  };

  const answer = (open: BookHandle, method: string, given: CallArgs): unknown => {
    if (method === "exportDatabase") return open.exportDatabase();
    const args = () => (typeof given === "string" ? (JSON.parse(given) as unknown[]) : given);
    if (method === "importDatabase") {
      open.importDatabase(backupBytes(args()));
      return status();
    }
    let result: unknown;
    if (method === "addAttachment") {
      const upload = attachmentUpload(args());
      result = decodeDbResult(open.attach(upload.mime, upload.entryId, upload.bytes));
    } else {
      const reply = open.request(method, typeof given === "string" ? given : JSON.stringify(encodeDbArgs(given)));
      if (reply instanceof Uint8Array) result = method === "getAttachment" ? splitAttachmentFrame(reply) : reply;
      else result = decodeDbResult(reply);
    }
    scheduleDrain();
    return result;
  };

  const serve = (method: string, args: CallArgs): unknown => {
    if (method === "status") return status();
    if (book === null) throw notReady();
    scheduleIntegrity();
    try {
      return answer(book, method, args);
    } catch (error) {
      if (asFailure(error).code === "INVALID_DATABASE" && book?.integrityPending()) {
        runIntegrity();
        if (book === null) throw notReady();
      }
      throw error;
    }
  };

  const reply = (id: number, message: { ok: true; result: unknown } | { ok: false; error: unknown }) => {
    try {
      if (message.ok) deps.post({ id, ok: true, result: message.result }, transferOf(message.result));
      else deps.post({ id, ok: false, error: message.error }, []);
    } catch (error) {
      deps.post({ id, ok: false, error: errorReply(error) }, []);
    }
  };

  return {
    receive(data) {
      if (!isPlainObject(data) || typeof data.id !== "number") return;
      const id = data.id;
      const method = typeof data.method === "string" ? data.method : "";
      const written = data.argsText instanceof Uint8Array ? new TextDecoder().decode(data.argsText) : null;
      const args = written ?? (Array.isArray(data.args) ? (data.args as unknown[]) : []);
      void enqueue(() => serve(method, args)).then(
        (result) => reply(id, { ok: true, result }),
        (error: unknown) => reply(id, { ok: false, error: errorReply(error) }),
      );
    },
    idle: () => tail.then(() => undefined),
  };
}
