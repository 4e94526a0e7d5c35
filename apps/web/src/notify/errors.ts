// Turns any thrown value into one of the codes the user is shown, and words it:
// the message table, aliases, the retry rules and the operation titles.
import { PRODUCT_NAME, SUPPORT_EMAIL } from "@/base/constants";
import { counted } from "@/base/counted";

const MESSAGES = {
  UNKNOWN: `We couldn't finish that action. Try again; if it keeps happening, contact ${SUPPORT_EMAIL}.`,
  OFFLINE: "You're offline. Reconnect and try again.",
  CONFLICT:
    "This item changed while you were working. Refresh the list and check it before trying again.",
  TOO_LARGE: "This file is too large to process. Choose a smaller file or split it into parts.",
  INVALID_INPUT: "We couldn't use those details. Check the fields and try again.",
  RATE_LIMITED: "Too many requests. Wait a minute and try again.",
  SERVICE_BUSY: "The online service is busy. Try again in a few minutes.",
  CONSTRAINT: "This change conflicts with an existing record. Check the item and try again.",
  BOOKS_BUSY:
    "Your books are busy or open in another window. Finish the other action or use the app in that window.",
  CLOSED: `Your books are closed in this window. Reload ${PRODUCT_NAME} to open them again.`,
  STORAGE_FULL:
    "Your device has run out of space to save this change. Free some space and try again.",
  STORAGE_ERROR: "Your books couldn't be read or saved. Check your device's free space and try again.",
  STORAGE_UNAVAILABLE: `This browser can't open your books' storage. Allow site storage or open ${PRODUCT_NAME} in a supported browser.`,
  INVALID_BACKUP: `This backup couldn't be opened. Choose another ${PRODUCT_NAME} backup and try again.`,
  BOOKS_DAMAGED:
    "These books are damaged on this device and can't be changed. Restore them from a backup.",
  WRONG_SECRET: "That passphrase or recovery key didn't open this backup. Check it and try again.",
  ENGINE_LOAD: `${PRODUCT_NAME} couldn't load what it needs. Check your connection, then reload and try again.`,
  PERIOD_LOCKED:
    "Your books are closed for that date. Use a later date, or reopen them in Settings → Business.",
  INVALID_AMOUNT: "That amount couldn't be saved. Enter an amount greater than zero.",
  ARCHIVED_ACCOUNT: "That category has been archived. Choose another one.",
  UNKNOWN_ACCOUNT: "That category no longer exists. Choose another one.",
  INVALID_DATE: "That date doesn't look right. Pick it again.",
  INVALID_PDF: "This file isn't a PDF we can read. Download the statement again and retry.",
  UNBALANCED: "The two sides of this entry don't add up. Check the amounts and try again.",
  CANCELLED: "The action was cancelled. You can try again when you're ready.",
  UNAUTHORIZED: "Your sign-in has ended. Sign in again.",
  FORBIDDEN: "You don't have access to this. Ask an Owner for it.",
  MODULE_OFF: "This feature is off. Switch it on in Settings → Features, or ask an Owner.",
  UNAVAILABLE: "The service isn't answering. Try again in a moment.",
  BOOK_NOT_EMPTY:
    "Those cloud books already hold records. Open them from your business list instead.",
  CLOUD_CLEANUP_FAILED: "The move didn't finish. Try moving the books again.",
  UNKNOWN_OUTCOME:
    "The connection dropped while saving. Check whether it saved before trying again.",
  EXPORT_LIMIT: "You've reached today's export limit. More are available tomorrow.",
  TILL_LOCKED: "Enter your PIN to use the till.",
  PIN_WRONG: "That PIN is wrong.",
  PIN_LOCKED: "Too many wrong PINs. Wait 15 minutes and try again.",
  MANAGER_PIN_REQUIRED: "A manager's PIN is needed for this.",
} as const;

export type ErrorCode = keyof typeof MESSAGES;

export const ERROR_CODES = Object.keys(MESSAGES) as ErrorCode[];

const ALIASES: Record<string, ErrorCode> = {
  SQLITE_CONSTRAINT: "CONSTRAINT",
  RECORD_KEPT: "CONSTRAINT",
  SQLITE_BUSY: "BOOKS_BUSY",
  LOCKED: "BOOKS_BUSY",
  NOT_READY: "BOOKS_BUSY",
  HANDOFF: "BOOKS_BUSY",
  SQLITE_FULL: "STORAGE_FULL",
  QUOTA_EXCEEDED: "STORAGE_FULL",
  OPFS_UNAVAILABLE: "STORAGE_UNAVAILABLE",
  INVALID_DATABASE: "INVALID_BACKUP",
  INVALID_FORMAT: "INVALID_BACKUP",
  CORRUPT: "INVALID_BACKUP",
  AUTH_FAILED: "WRONG_SECRET",
  WRONG_PASSPHRASE: "WRONG_SECRET",
  TOO_FEW_LINES: "UNBALANCED",
  network: "OFFLINE",
  too_large: "TOO_LARGE",
  CLOUD_DISABLED: "UNAVAILABLE",
  HR_FORBIDDEN: "FORBIDDEN",
  // Held back until the warnings are answered with a note: the engine says which.
  NOTE_REQUIRED: "INVALID_INPUT",
  BRANCH_FORBIDDEN: "FORBIDDEN",
  APPROVAL_FORBIDDEN: "FORBIDDEN",
  NO_PERMISSION: "FORBIDDEN",
};

// Online services pass these through without wording of their own.
const SHOWN_AS_UNKNOWN = new Set(["MODULE_DEPENDENCY", "NOT_FOUND"]);

const RETRYABLE = new Set<ErrorCode>([
  "UNKNOWN",
  "OFFLINE",
  "BOOKS_BUSY",
  "STORAGE_ERROR",
  "SERVICE_BUSY",
  "RATE_LIMITED",
  "ENGINE_LOAD",
  "UNAVAILABLE",
]);

// Original codes whose retry could never succeed, whatever they are shown as.
const NEVER_RETRY = new Set([
  "UNAUTHORIZED",
  "FORBIDDEN",
  "HR_FORBIDDEN",
  "BRANCH_FORBIDDEN",
  "APPROVAL_FORBIDDEN",
  "NO_PERMISSION",
  "RECORD_KEPT",
  "MODULE_OFF",
  "MODULE_DEPENDENCY",
  "NOT_FOUND",
  "BOOK_NOT_EMPTY",
  "EXPORT_LIMIT",
]);

export const OPERATION_TITLES = {
  save: "Couldn't save this change",
  load: "Couldn't load this page",
  import: "Couldn't import this statement",
  backup: "Couldn't create this backup",
  export: "Couldn't export this file",
  restore: "Couldn't restore this backup",
  update: `Couldn't restart ${PRODUCT_NAME}`,
  open_link: "Couldn't open this link",
} as const;

export type Operation = keyof typeof OPERATION_TITLES;

function isCode(code: string): code is ErrorCode {
  return Object.hasOwn(MESSAGES, code);
}

function field(value: unknown, key: string): unknown {
  return typeof value === "object" && value !== null ? (value as Record<string, unknown>)[key] : undefined;
}

function text(value: unknown, key: string): string {
  const found = field(value, key);
  return typeof found === "string" ? found : "";
}

export function originalCode(value: unknown): string | undefined {
  const code = field(value, "code");
  return typeof code === "string" ? code : undefined;
}

function byStatus(status: number): ErrorCode | undefined {
  if (status === 409) return "CONFLICT";
  if (status === 413) return "TOO_LARGE";
  if (status === 400 || status === 422) return "INVALID_INPUT";
  if (status === 429) return "RATE_LIMITED";
  if (status >= 500) return "SERVICE_BUSY";
  return undefined;
}

const productWord = PRODUCT_NAME.toLowerCase();

function byNameAndMessage(value: unknown): ErrorCode | undefined {
  const name = text(value, "name");
  const message = (typeof value === "string" ? value : text(value, "message")).toLowerCase();
  const has = (...parts: string[]) => parts.some((part) => message.includes(part));
  if (name === "AbortError") return "CANCELLED";
  if (name === "QuotaExceededError" || has("quota") || /(disk|storage).{0,10}full/s.test(message)) {
    return "STORAGE_FULL";
  }
  if (name === "InvalidPDFException") return "INVALID_PDF";
  if (has("too large", "file smaller than") || /at most\s*[\d.,]+\s*mi?b\b/.test(message)) {
    return "TOO_LARGE";
  }
  if (
    name === "OperationError" ||
    has("decrypt", "wrong passphrase", "wrong recovery key", "authentication failed")
  ) {
    return "WRONG_SECRET";
  }
  if (
    has("corrupt", "invalid backup", "unsupported backup version") ||
    new RegExp(`\\bnot\\b.*\\b${productWord}\\b.*\\bbackup`, "s").test(message)
  ) {
    return "INVALID_BACKUP";
  }
  if (has("opfs") || /storage.*unavailable/s.test(message) || /access.*storage.*denied/s.test(message)) {
    return "STORAGE_UNAVAILABLE";
  }
  if (has("locked up to")) return "PERIOD_LOCKED";
  if (has("not found")) return "CONFLICT";
  if (has("another tab", "database not ready")) return "BOOKS_BUSY";
  if (
    has("wasm", "webassembly", "dynamically imported module", "loading chunk", "module script") ||
    name === "CompileError" ||
    name === "LinkError"
  ) {
    return "ENGINE_LOAD";
  }
  const networkTypeError = name === "TypeError" && has("fetch", "network", "load failed");
  const offline = typeof navigator !== "undefined" && navigator.onLine === false;
  if (networkTypeError || field(value, "status") === 0 || offline) return "OFFLINE";
  return undefined;
}

// The code shown for any thrown value; first match wins.
export function classify(value: unknown): ErrorCode {
  if (field(value, "unknownOutcome") === true) return "UNKNOWN_OUTCOME";
  const code = originalCode(value);
  if (code !== undefined) {
    if (isCode(code)) return code;
    const alias = ALIASES[code];
    if (alias) return alias;
    if (SHOWN_AS_UNKNOWN.has(code)) return "UNKNOWN";
  }
  const status = field(value, "status");
  if (typeof status === "number") {
    const found = byStatus(status);
    if (found) return found;
  }
  return byNameAndMessage(value) ?? "UNKNOWN";
}

const MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"];

// "2025-03-05" as "5 Mar 2025", the en-KE short form.
function shortDate(iso: string): string {
  const [year, month, day] = iso.split("-").map(Number) as [number, number, number];
  return `${day} ${MONTHS[month - 1]} ${year}`;
}

export function retryAfterSeconds(value: unknown): number | undefined {
  const seconds = field(value, "retryAfterSeconds");
  return typeof seconds === "number" && Number.isFinite(seconds) ? seconds : undefined;
}

export function errorMessage(value: unknown, fallback: string = MESSAGES.UNKNOWN): string {
  const code = classify(value);
  const own = typeof value === "string" ? value : text(value, "message");
  if (code === "PERIOD_LOCKED") {
    const locked = /locked up to (\d{4}-(0[1-9]|1[0-2])-(0[1-9]|[12]\d|3[01]))/i.exec(own);
    if (locked?.[1]) {
      return `Your books are closed up to ${shortDate(locked[1])}. Use a later date, or reopen them in Settings → Business.`;
    }
  }
  if (code === "INVALID_INPUT") {
    const early = /before your books start on (\d{4}-\d{2}-\d{2})/.exec(own);
    if (early?.[1]) {
      return `Your books start on ${shortDate(early[1])}. Use that date or a later one; what came before belongs in the opening balances.`;
    }
  }
  if (code === "MODULE_OFF") {
    const feature = /Switch on (.+?) in Settings/.exec(own);
    if (feature?.[1]) {
      return `${feature[1]} is off. Switch it on in Settings → Features, or ask an Owner.`;
    }
  }
  if (code === "RATE_LIMITED") {
    const seconds = retryAfterSeconds(value);
    if (seconds !== undefined && seconds > 0) {
      return `Too many requests. Try again in ${counted(Math.min(3600, Math.ceil(seconds)), "second", "seconds")}.`;
    }
  }
  // The eTIMS agent's failures carry a sentence already chosen fit to show where they
  // are made (KRA not answering, the device not set up); generic words would hide it.
  if (code === "UNKNOWN" && text(value, "name") === "LocalEtimsError" && own.trim() !== "") return own;
  if (code === "UNKNOWN") return fallback;
  return MESSAGES[code];
}

const FORM_CODES = new Set<ErrorCode>(["INVALID_INPUT", "INVALID_AMOUNT", "INVALID_DATE"]);
// Sentences whose dates errorMessage writes as the screen shows dates.
const BOOKS_START = /before your books start on \d{4}-\d{2}-\d{2}/;

// The self-service gate's refusals say whose record is missing or ended and
// who can help, in the engine's words: no message of ours knows better.
const SELF_SERVICE_CODES = new Set(["NOT_LINKED", "LEAVER_READ_ONLY"]);

/** The text as a sentence: its own stop kept (. ! ? …), a full stop given where it has none. */
export function asSentence(text: string): string {
  const sentence = text.trim();
  return sentence === "" || /[.!?…]$/.test(sentence) ? sentence : `${sentence}.`;
}

// The engine's own validation sentence where it has one, so the user reads what to fix.
export function formMessage(value: unknown): string {
  const own = text(value, "message").trim();
  const selfService = own !== "" && SELF_SERVICE_CODES.has(originalCode(value) ?? "");
  if (!selfService && (!own || !FORM_CODES.has(classify(value)) || BOOKS_START.test(own))) return errorMessage(value);
  // The engine names days as "YYYY-MM-DD"; on screen they read as the screen's dates do.
  const worded = own.replace(/\b\d{4}-(0[1-9]|1[0-2])-(0[1-9]|[12]\d|3[01])\b/g, (day) => shortDate(day));
  return asSentence(worded);
}

export function codeMessage(code: ErrorCode): string {
  return MESSAGES[code];
}

export function offersRetry(value: unknown, code: ErrorCode): boolean {
  const original = originalCode(value);
  return RETRYABLE.has(code) && !(original !== undefined && NEVER_RETRY.has(original));
}

// Refusals for want of access that are not shown as FORBIDDEN: a member outside
// what their kind of sign-in reaches.
const ACCESS_CODES = new Set(["OUT_OF_SURFACE", "PRINCIPAL_CEILING", "OUT_OF_COVERAGE"]);

/**
 * What a read refused for want of access says, or null when it failed for
 * another reason. Trying again never turns such a refusal round: the person
 * needs access (or a linked login) first.
 */
export function accessRefusal(value: unknown): string | null {
  const code = originalCode(value) ?? "";
  if (SELF_SERVICE_CODES.has(code)) return formMessage(value);
  if (classify(value) === "FORBIDDEN" || ACCESS_CODES.has(code)) return MESSAGES.FORBIDDEN;
  return null;
}
