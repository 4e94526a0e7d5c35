// The rules of usage telemetry that need no browser: which events exist and
// which props they may carry, sampling, the hourly budget, routes reduced to
// known words, error reports without the error's own text, and batching. Every
// event has a closed schema so nothing a user typed can ride along.
import { APP_VERSION, PRODUCT_NAME } from "./constants";

export interface UsageEvent {
  id: string;
  at: number;
  event: string;
  props: Record<string, string>;
}

const BUCKETS = ["0", "1-10", "11-100", "101-1000", "1000+"];
const VERSION = /^\d{1,3}\.\d{1,3}\.\d{1,3}(-(alpha|beta|rc)\.\d{1,3})?$/;

type PropRule = readonly string[] | "version";

const NO_PROPS: Record<string, PropRule> = {};
const PLAIN_EVENTS = [
  "app_opened",
  "setup_completed",
  "books_created",
  "invoice_created",
  "restore_completed",
  "sync_enabled",
  "device_paired",
  "kra_check_run",
  "etims_document_issued",
  "page_viewed",
];

let knownErrorCodes: readonly string[] = [];

/** The error codes the reporter knows; the error layer hands them down at load. */
export function setKnownErrorCodes(codes: readonly string[]): void {
  knownErrorCodes = codes;
}

const SCHEMAS: Record<string, Record<string, PropRule>> = {
  ...Object.fromEntries(PLAIN_EVENTS.map((event) => [event, NO_PROPS])),
  statement_imported: {
    source: ["mpesa", "airtel", "bank", "csv", "ofx", "xlsx", "cashbook", "other"],
    lines_bucket: BUCKETS,
  },
  transaction_recorded: { kind: ["income", "expense", "transfer", "journal", "payment"] },
  invoice_sent: { channel: ["whatsapp", "email", "download", "share", "print"] },
  report_viewed: {
    report: ["profit_loss", "balance_sheet", "trial_balance", "ledger", "cashflow", "tax", "other"],
  },
  backup_created: { target: ["file", "share", "cloud"] },
  ai_task_run: { task: ["categorize", "explain", "draft", "other"] },
  update_installed: { from: "version", to: "version" },
};

/** Whether `props` hold exactly the props the event's schema lists, each allowed. */
export function matchesSchema(event: string, props: Record<string, string>): boolean {
  if (event === "error") return errorPropsValid(props);
  if (event === "error_shown") {
    return sameKeys(props, ["code"]) && knownErrorCodes.includes(props.code ?? "");
  }
  if (!Object.hasOwn(SCHEMAS, event)) return false;
  const schema = SCHEMAS[event]!;
  if (!sameKeys(props, Object.keys(schema))) return false;
  return Object.entries(schema).every(([key, rule]) => {
    const value = props[key];
    if (typeof value !== "string") return false;
    return rule === "version" ? VERSION.test(value) : rule.includes(value);
  });
}

function sameKeys(props: Record<string, string>, keys: string[]): boolean {
  const own = Object.keys(props);
  return own.length === keys.length && keys.every((key) => Object.hasOwn(props, key));
}

const ERROR_NAMES = [
  "Error",
  "TypeError",
  "RangeError",
  "ReferenceError",
  "SyntaxError",
  "DbError",
  "CompileError",
  "LinkError",
];
export const ERROR_SOURCES = ["operation", "global", "boundary", "route", "startup"] as const;
export type ErrorSource = (typeof ERROR_SOURCES)[number];

function errorPropsValid(props: Record<string, string>): boolean {
  if (!sameKeys(props, ["error_code", "error_name", "error_source", "message", "stack"])) return false;
  const code = props.error_code ?? "";
  return (
    (code === "UNKNOWN" || knownErrorCodes.includes(code)) &&
    ERROR_NAMES.includes(props.error_name ?? "") &&
    (ERROR_SOURCES as readonly string[]).includes(props.error_source ?? "") &&
    typeof props.message === "string" &&
    typeof props.stack === "string" &&
    props.message.length + 1 + props.stack.length <= ERROR_TEXT_LIMIT
  );
}

const SAMPLED = new Set(["page_viewed", "transaction_recorded", "report_viewed"]);

/** Frequent events are kept for one id in four, read from the id's first eight hex digits. */
export function sampledIn(event: string, id: string): boolean {
  if (!SAMPLED.has(event)) return true;
  const head = id.replace(/-/g, "").slice(0, 8);
  if (!/^[0-9a-f]{8}$/i.test(head)) return false;
  return Number.parseInt(head, 16) % 4 === 0;
}

export const BUDGET_EVENTS = 20;
export const BUDGET_WINDOW_MS = 3_600_000;
export const QUEUE_LIMIT = 100;

/** The send times still inside the hour before `now`, at most the budget's last ones. */
export function budgetWithin(times: readonly number[], now: number): number[] {
  return times.filter((at) => Number.isFinite(at) && at > now - BUDGET_WINDOW_MS && at <= now).slice(-BUDGET_EVENTS);
}

export function budgetAllows(times: readonly number[], now: number): boolean {
  return budgetWithin(times, now).length < BUDGET_EVENTS;
}

const KNOWN_WORDS = new Set(
  (
    "setup signin complete settings backups devices sync business contacts customers suppliers money " +
    "transactions imports statements invoices quotes reports profit-loss balance-sheet trial-balance cash-flow " +
    "ledger accountant journal accounts verify tax tot vat income payroll kra etims assistant stock items " +
    "recurring rules evidence home new edit create filing shield history outbox catalog help search assets budgets"
  ).split(" "),
);

/** A path reduced to known words: anything else (ids, names, codes) becomes ":id". */
export function normaliseRoute(path: string): string {
  const bare = path.split(/[?#]/)[0] ?? "";
  const parts = bare
    .split("/")
    .filter((part) => part !== "")
    .slice(0, 8);
  return "/" + parts.map((part) => (KNOWN_WORDS.has(part) ? part : ":id")).join("/");
}

export function appVersion(version: string = APP_VERSION): string {
  return VERSION.test(version) ? version : "0.0.0";
}

export function osOf(userAgent: string): string {
  if (/android/i.test(userAgent)) return "android";
  if (/iphone|ipad/i.test(userAgent)) return "ios";
  if (/windows/i.test(userAgent)) return "windows";
  if (/mac/i.test(userAgent)) return "macos";
  if (/linux/i.test(userAgent)) return "linux";
  return "other";
}

const SCRUB_LIMIT = 8_000;
const SCRUBS: [RegExp, string][] = [
  [/[A-Za-z]\d{9}[A-Za-z]/g, "[pin]"],
  [/[\w.+-]+@[\w-]+(\.[\w-]+)+/g, "[email]"],
  [/\b(https?|file|ftp|wss?):\/\/\S+/gi, "[url]"],
  [/(\b[A-Za-z]:[\\/]|\\\\)[^\s"'<>]*/g, "[path]"],
  [/\/(Users|home|tmp|var|data|storage)\/[^\s"'<>]*/g, "[path]"],
  [/\+?\d[\d\s()-]{7,}\d/g, "[number]"],
  [/\d{5,}/g, "[number]"],
];

/** Removes what could identify someone from the first 8,000 characters of a text. */
export function scrub(text: string): string {
  return SCRUBS.reduce((kept, [shape, mark]) => kept.replace(shape, mark), text.slice(0, SCRUB_LIMIT));
}

const ERROR_TEXT_LIMIT = 1_024;
const STACK_FRAMES = 20;
const OWN_FRAME = /(\/assets\/[^\s():?#]+\.js)(?:\?[^\s():]*)?:(\d+):(\d+)/;

function ownFrames(stack: string): string[] {
  return stack
    .split("\n")
    .slice(1, 1 + STACK_FRAMES)
    .flatMap((line) => {
      const found = OWN_FRAME.exec(line);
      return found ? [`    at ${found[1]}:${found[2]}:${found[3]}`] : [];
    });
}

/** The props of an `error` event: the code and our own file positions, never the error's text. */
export function errorProps(error: unknown, code: string, source: string): Record<string, string> {
  const errorCode = knownErrorCodes.includes(code) ? code : "UNKNOWN";
  const name = error instanceof Error || (typeof error === "object" && error !== null) ? (error as Error).name : "";
  const rawStack = typeof error === "object" && error !== null ? (error as Error).stack : undefined;
  const message = scrub(`${PRODUCT_NAME} operation failed (${errorCode})`);
  const frames = typeof rawStack === "string" ? ownFrames(rawStack) : [];
  while (frames.length > 0 && message.length + 1 + frames.join("\n").length > ERROR_TEXT_LIMIT) frames.pop();
  return {
    error_code: errorCode,
    error_name: ERROR_NAMES.includes(name) ? name : "Error",
    error_source: (ERROR_SOURCES as readonly string[]).includes(source) ? source : "operation",
    message,
    stack: frames.join("\n"),
  };
}

export const BATCH_EVENTS = 50;
export const BATCH_BYTES = 65_536;

/** The body of the next batch and how many queued events it carries. */
export function nextBatch(installId: string, queue: readonly UsageEvent[]): { body: string; count: number } {
  const events = queue.slice(0, BATCH_EVENTS);
  let body = JSON.stringify({ installId, events });
  while (new TextEncoder().encode(body).length > BATCH_BYTES && events.length > 1) {
    events.pop();
    body = JSON.stringify({ installId, events });
  }
  return { body, count: events.length };
}

function isUsageEvent(value: unknown): value is UsageEvent {
  if (typeof value !== "object" || value === null) return false;
  const event = value as Partial<UsageEvent>;
  return (
    typeof event.id === "string" &&
    typeof event.at === "number" &&
    typeof event.event === "string" &&
    typeof event.props === "object" &&
    event.props !== null &&
    Object.values(event.props).every((prop) => typeof prop === "string")
  );
}

const COMMON_PROPS = ["app_version", "platform", "os", "route", "country_pack", "locale"];

/** A stored event kept only when it still has the common props and its event's schema. */
export function validStoredEvent(value: unknown): value is UsageEvent {
  if (!isUsageEvent(value)) return false;
  const own: Record<string, string> = {};
  for (const [key, prop] of Object.entries(value.props)) if (!COMMON_PROPS.includes(key)) own[key] = prop;
  return COMMON_PROPS.every((key) => Object.hasOwn(value.props, key)) && matchesSchema(value.event, own);
}

export const STORED_QUEUE_LIMIT = 262_144;
export const STORED_BUDGET_LIMIT = 1_024;

/** The stored queue's last events that are still valid, put before those recorded so far. */
export function restoredQueue(text: string | null, recorded: readonly UsageEvent[]): UsageEvent[] {
  let stored: UsageEvent[] = [];
  if (text !== null && text.length <= STORED_QUEUE_LIMIT) {
    try {
      const parsed: unknown = JSON.parse(text);
      if (Array.isArray(parsed)) stored = parsed.slice(-QUEUE_LIMIT).filter(validStoredEvent);
    } catch {
      stored = [];
    }
  }
  return [...stored, ...recorded].slice(-QUEUE_LIMIT);
}

export function restoredBudget(text: string | null, now: number): number[] {
  if (text === null || text.length > STORED_BUDGET_LIMIT) return [];
  try {
    const parsed: unknown = JSON.parse(text);
    return Array.isArray(parsed) ? budgetWithin(parsed.filter((at) => typeof at === "number"), now) : [];
  } catch {
    return [];
  }
}
