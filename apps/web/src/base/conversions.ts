// Conversion measurement: registration and activation, each reported once per
// install and only with the user's measurement consent. The ids are hashes, so
// neither the device nor the business can be read back from them.
import { WEB_SERVICE_ORIGIN } from "./constants";

export const CONSENT_KEY = "tavoro.measurementConsent";
export const SENT_PREFIX = "tavoro.sent.";
export const ACTIVATION_WINDOW_MS = 7 * 24 * 3_600_000;
const EVENTS_PATH = "/api/events";

async function hashHead(text: string): Promise<string> {
  const digest = await crypto.subtle.digest("SHA-256", new TextEncoder().encode(text));
  return Array.from(new Uint8Array(digest).slice(0, 16), (byte) => byte.toString(16).padStart(2, "0")).join("");
}

export async function registrationEventId(deviceId: string): Promise<string> {
  return `reg-${await hashHead(`event:${deviceId}`)}`;
}

export async function activationEventId(packId: string, companyCreatedAt: string): Promise<string> {
  return `act-${await hashHead(`business:${packId}:${companyCreatedAt}`)}`;
}

/**
 * The counts of a book's use, each read only when the ones before did not suffice.
 * `since` is the day the book was set up: entries and invoices dated before it are
 * history brought in, not use, and the journal before it is never read.
 */
export interface ActivationCounts {
  /** Journal entries from `since` on that are not opening balances, reversals or reversed. */
  entries: (since: string) => Promise<number>;
  /** Invoices issued from `since` on that are issued, partly paid or paid. */
  invoices: (since: string) => Promise<number>;
  /** Posted statement lines, whatever the day the bank gave them. */
  statementLines: () => Promise<number>;
}

export type ActivationVerdict = "active" | "not_yet" | "too_late";

/** Whether a book set up at `setUpAt` has become active, reading each count only when needed. */
export async function activationVerdict(
  setUpAt: number,
  now: number,
  counts: ActivationCounts,
): Promise<ActivationVerdict> {
  if (now - setUpAt > ACTIVATION_WINDOW_MS) return "too_late";
  const since = new Date(setUpAt).toISOString().slice(0, 10);
  if ((await counts.entries(since)) >= 20) return "active";
  if ((await counts.invoices(since)) >= 3) return "active";
  if ((await counts.statementLines()) >= 1) return "active";
  return "not_yet";
}

export interface ConversionDeps {
  storage: Pick<Storage, "getItem" | "setItem">;
  fetch: (url: string, init: RequestInit) => Promise<Response>;
  origin: string;
  page: () => string;
}

export function browserConversionDeps(): ConversionDeps {
  return {
    storage: window.localStorage,
    fetch: (url, init) => window.fetch(url, init),
    origin: WEB_SERVICE_ORIGIN,
    page: () => window.location.pathname,
  };
}

export interface ConversionReport {
  name: "CompleteRegistration" | "Activated";
  eventId: string;
  deviceId: string;
  country: string;
  currency: string;
}

function read(storage: ConversionDeps["storage"], key: string): string | null {
  try {
    return storage.getItem(key);
  } catch {
    return null;
  }
}

/** Measurement consent is granted only when the stored answer says so. */
export function measurementGranted(deps: Pick<ConversionDeps, "storage">): boolean {
  return read(deps.storage, CONSENT_KEY) === "granted";
}

/**
 * Reports a conversion once per install (`once` names the remembered key), only
 * with consent; the post outlives the page, and a failure is ignored.
 */
export async function reportConversion(deps: ConversionDeps, once: string, report: ConversionReport): Promise<boolean> {
  if (!measurementGranted(deps) || read(deps.storage, SENT_PREFIX + once) !== null) return false;
  try {
    deps.storage.setItem(SENT_PREFIX + once, "true");
  } catch {
    return false;
  }
  const body = {
    events: [{ name: report.name, eventId: report.eventId }],
    consent: true,
    deviceId: report.deviceId,
    country: report.country,
    currency: report.currency,
    page: deps.page(),
  };
  try {
    await deps.fetch(`${deps.origin}${EVENTS_PATH}`, {
      method: "POST",
      headers: { "content-type": "application/json" },
      body: JSON.stringify(body),
      credentials: "omit",
      referrerPolicy: "no-referrer",
      keepalive: true,
    });
  } catch {
    // Measurement never troubles the user.
  }
  return true;
}

/** An entry as `listEntries` answers it, as far as activation reads it. */
export interface ListedEntry {
  id: string;
  source: string;
  reversesId?: string | null;
}

const NOT_ACTIVITY = new Set(["opening", "reversal"]);
const ACTIVE_INVOICE = new Set(["issued", "partially_paid", "paid"]);

/** The invoices that show the book in use: issued, partly paid or paid. */
export function activityInvoices(invoices: readonly { status: string }[]): number {
  return invoices.filter((invoice) => ACTIVE_INVOICE.has(invoice.status)).length;
}

/** The entries that show the book in use: not opening balances, reversals or reversed. */
export function activityEntries(entries: readonly ListedEntry[]): number {
  const reversed = new Set(entries.flatMap((entry) => (entry.reversesId ? [entry.reversesId] : [])));
  return entries.filter((entry) => !NOT_ACTIVITY.has(entry.source) && !reversed.has(entry.id)).length;
}

export const ACTIVATION_SENT = "activated";
export const ACTIVATION_DELAY_MS = 1_500;

/** The open book as activation needs it: null while it is not open, locked elsewhere or failing. */
export interface ActivationBook {
  packId: string;
  currency: string;
  /** The company's creation time, as the book keeps it. */
  createdAt: string;
}

export interface ActivationDeps {
  conversions: ConversionDeps;
  now: () => number;
  book: () => ActivationBook | null;
  counts: ActivationCounts;
  deviceId: () => string;
  setTimeout: (run: () => void, ms: number) => unknown;
  clearTimeout: (handle: unknown) => void;
}

/**
 * Watches for activation: each refresh of the book's counts (re)starts a short
 * wait, then the book is checked once. A book set up more than 7 days ago, or a
 * report made, ends the watch; without consent nothing is read.
 */
export class ActivationWatch {
  private timer: unknown = null;
  private done = false;
  private checking: Promise<void> | null = null;

  constructor(private readonly deps: ActivationDeps) {}

  get finished(): boolean {
    return this.done;
  }

  /** Settles once the check under way, if any, has ended. */
  get settled(): Promise<void> {
    return this.checking ?? Promise.resolve();
  }

  countsRefreshed(): void {
    if (this.done) return;
    if (this.timer !== null) this.deps.clearTimeout(this.timer);
    this.timer = this.deps.setTimeout(() => {
      this.timer = null;
      void this.check();
    }, ACTIVATION_DELAY_MS);
  }

  stop(): void {
    this.done = true;
    if (this.timer !== null) this.deps.clearTimeout(this.timer);
    this.timer = null;
  }

  /** One check; a check still running is not started twice. */
  check(): Promise<void> {
    this.checking ??= this.checkOnce().finally(() => (this.checking = null));
    return this.checking;
  }

  private async checkOnce(): Promise<void> {
    const { conversions } = this.deps;
    if (this.done) return;
    if (read(conversions.storage, SENT_PREFIX + ACTIVATION_SENT) !== null) return this.stop();
    if (!measurementGranted(conversions)) return;
    const book = this.deps.book();
    if (book === null) return;
    const setUpAt = Date.parse(book.createdAt);
    if (!Number.isFinite(setUpAt)) return;
    let verdict: ActivationVerdict;
    try {
      verdict = await activationVerdict(setUpAt, this.deps.now(), this.deps.counts);
    } catch {
      // A read that failed is tried again at the next refresh.
      return;
    }
    if (verdict === "too_late") return this.stop();
    if (verdict !== "active") return;
    this.stop();
    const country = book.packId.toUpperCase();
    await reportConversion(conversions, ACTIVATION_SENT, {
      name: "Activated",
      eventId: await activationEventId(book.packId, book.createdAt),
      deviceId: this.deps.deviceId(),
      country,
      currency: book.currency,
    });
  }
}
