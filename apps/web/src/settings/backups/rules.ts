// The rules of backups that need no engine: how strong a passphrase is, what a
// backup file is called, when a cloud copy is due and how long a failing one
// waits, and how cloud copies are listed.
import { PRODUCT_NAME } from "@/base/constants";
import type { BookClock } from "@/books/book-clock";

export const MIN_PASSPHRASE = 8;

export type Strength = "too-short" | "weak" | "fair" | "strong";

export interface StrengthView {
  strength: Strength;
  /** 0 to 3, for the bar. */
  score: number;
  word: string;
  hint: string;
}

const STRENGTH_VIEWS: Record<Strength, Omit<StrengthView, "strength">> = {
  "too-short": {
    score: 0,
    word: "Too short",
    hint: `Use at least ${MIN_PASSPHRASE} characters. Three or four words work well.`,
  },
  weak: { score: 1, word: "Weak", hint: "Easy to guess. Try a short sentence only you would think of." },
  fair: { score: 2, word: "Fair", hint: "Okay. Adding another word makes it much stronger." },
  strong: { score: 3, word: "Strong", hint: "Good. Write it down somewhere safe, away from this phone." },
};

// Everyday passwords, keyboard runs and counting: the first guesses of anyone trying.
const COMMON_PASSWORDS = new Set([
  "password",
  "iloveyou",
  "sunshine",
  "qwertyui",
  "asdfghjk",
  "12345678",
  "123456789",
  "1234567890",
  "11111111",
  "00000000",
]);
const PRODUCT_AND_DIGITS = new RegExp(`^${PRODUCT_NAME}\\d+$`, "i");

function isGuessable(text: string): boolean {
  const lower = text.toLowerCase();
  if (COMMON_PASSWORDS.has(lower) || PRODUCT_AND_DIGITS.test(text)) return true;
  if (/^\d+$/.test(text)) return true;
  return [...text].every((character) => character === text[0]);
}

function wordCount(text: string): number {
  return text.split(/[\s\-_.]+/).filter((word) => [...word].length >= 2).length;
}

function characterClasses(text: string): number {
  return [/\p{Ll}/u, /\p{Lu}/u, /\d/, /[^\p{L}\d]/u].filter((kind) => kind.test(text)).length;
}

export function passphraseStrength(passphrase: string): StrengthView {
  const text = passphrase.trim();
  const length = [...text].length;
  let strength: Strength;
  if (length < MIN_PASSPHRASE) strength = "too-short";
  else if (isGuessable(text)) strength = "weak";
  else if (length >= 16 || (length >= 12 && (wordCount(text) >= 3 || characterClasses(text) >= 3))) strength = "strong";
  else strength = "fair";
  return { strength, ...STRENGTH_VIEWS[strength] };
}

/** Why "Next" refuses the passphrase step, or null when it may go on. */
export function passphraseError(passphrase: string, again: string): string | null {
  const view = passphraseStrength(passphrase);
  if (view.strength === "too-short") return `Use at least ${MIN_PASSPHRASE} characters`;
  if (view.score < STRENGTH_VIEWS.fair.score) return "That passphrase is too easy to guess";
  if (passphrase !== again) return "The two passphrases don't match";
  return null;
}

const RECOVERY_KEY_FORM = /^[0-9A-Z]{4}(?:-[0-9A-Z]{4}){7}$/i;

export function isRecoveryKey(text: string): boolean {
  return RECOVERY_KEY_FORM.test(text.trim());
}

/** What the restore field holds: a recovery key (upper-cased) or the passphrase as typed. */
export function restoreSecret(text: string): string {
  return isRecoveryKey(text) ? text.trim().toUpperCase() : text;
}

const SLUG_MAX = 48;

export function companySlug(name: string): string {
  const slug = name
    .normalize("NFKD")
    .replace(/\p{M}/gu, "")
    .toLowerCase()
    .replace(/['\u2019]/g, "")
    .replace(/[^\p{L}\p{N}]+/gu, "-")
    .replace(/^-+|-+$/g, "");
  const cut = [...slug].slice(0, SLUG_MAX).join("").replace(/-+$/, "");
  return cut || "books";
}

export function backupFileName(companyName: string, createdAt: string): string {
  return `tavoro-${companySlug(companyName)}-${createdAt.slice(0, 10)}.tavoro`;
}

/** The file name a downloaded cloud copy is saved under. */
export function cloudCopyFileName(copyName: string): string {
  const base = copyName.replace(/\.tavoro$/i, "").replace(/[:.]/g, "-");
  return `tavoro-${base}.tavoro`;
}

const MINUTE_MS = 60_000;
const HOUR_MS = 60 * MINUTE_MS;
const DAY_MS = 24 * HOUR_MS;
export const IMPORT_COPY_AFTER_MS = 15 * MINUTE_MS;
export const CHANGED_COPY_AFTER_MS = DAY_MS;
export const UNCHANGED_COPY_AFTER_MS = 7 * DAY_MS;
const FIRST_BACKOFF_MS = 15 * MINUTE_MS;
const MAX_BACKOFF_MS = 6 * HOUR_MS;

/** How long a failing cloud copy waits before the next automatic try. */
export function backoffMs(failures: number): number {
  if (failures <= 0) return 0;
  return Math.min(MAX_BACKOFF_MS, FIRST_BACKOFF_MS * 2 ** Math.min(failures - 1, 30));
}

export interface CopyDueInputs {
  now: number;
  online: boolean;
  /** Time of the last cloud copy, null when none was made. */
  lastAt: number | null;
  lastFingerprint: string | null;
  fingerprint: string;
  /** A statement import of many lines happened since the last copy. */
  imported: boolean;
  failures: number;
  lastFailureAt: number | null;
}

export function copyDue(inputs: CopyDueInputs): boolean {
  if (!inputs.online) return false;
  if (inputs.failures > 0 && inputs.lastFailureAt !== null) {
    if (inputs.now < inputs.lastFailureAt + backoffMs(inputs.failures)) return false;
  }
  if (inputs.lastAt === null) return true;
  const since = inputs.now - inputs.lastAt;
  if (inputs.imported && since >= IMPORT_COPY_AFTER_MS) return true;
  if (since < CHANGED_COPY_AFTER_MS) return false;
  return inputs.fingerprint !== inputs.lastFingerprint || since >= UNCHANGED_COPY_AFTER_MS;
}

/** What a cloud copy compares: entries, unpaid invoices and pending statement lines. */
export function bookFingerprint(counts: { entries?: number; unpaidInvoices?: number; pendingStatementLines?: number }): string {
  return [counts.entries ?? 0, counts.unpaidInvoices ?? 0, counts.pendingStatementLines ?? 0].join(":");
}

export interface CloudCopy {
  businessId: string;
  name: string;
  companyName: string;
  createdAt: string;
  storedAt: string;
  size: number;
}

const SHOWN_COPIES = 6;

function newestFirst(a: CloudCopy, b: CloudCopy): number {
  return b.createdAt < a.createdAt ? -1 : b.createdAt > a.createdAt ? 1 : 0;
}

/**
 * The copies the restore dialog offers: replacing a business, its newest six;
 * otherwise each business's newest first, then the rest, at least six shown.
 */
export function copiesToOffer(copies: readonly CloudCopy[], replacing: string | null): CloudCopy[] {
  const sorted = [...copies].sort(newestFirst);
  if (replacing !== null) return sorted.filter((copy) => copy.businessId === replacing).slice(0, SHOWN_COPIES);
  const seen = new Set<string>();
  const heads: CloudCopy[] = [];
  const rest: CloudCopy[] = [];
  for (const copy of sorted) {
    if (seen.has(copy.businessId)) rest.push(copy);
    else {
      seen.add(copy.businessId);
      heads.push(copy);
    }
  }
  return [...heads, ...rest].slice(0, Math.max(SHOWN_COPIES, heads.length));
}

export function formatCopySize(bytes: number): string {
  const kilobytes = Math.max(1, Math.ceil(bytes / 1024));
  if (kilobytes < 1024) return `${kilobytes} KB`;
  return `${(bytes / (1024 * 1024)).toFixed(1)} MB`;
}

export function copiesKept(count: number): string {
  return count === 1 ? "1 copy kept" : `${count} copies kept`;
}

export function deletedCopies(count: number): string {
  if (count === 0) return "No cloud copies to delete";
  return count === 1 ? "Deleted 1 cloud copy" : `Deleted ${count} cloud copies`;
}

/** A backup's time as the cards and the restore dialog show it, on the book's clock. */
export function formatBackupTime(iso: string, clock: Pick<BookClock, "moment">): string {
  return Number.isFinite(Date.parse(iso)) ? clock.moment(iso) : iso;
}
