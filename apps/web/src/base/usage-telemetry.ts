// Usage telemetry at run time: events wait in a stored queue under an hourly
// budget and leave in batches to the web service, by beacon when the page is
// being left. Switching it off in any window stops every window at once and
// leaves nothing behind.
import { WEB_SERVICE_ORIGIN } from "./constants";
import {
  BUDGET_EVENTS,
  QUEUE_LIMIT,
  appVersion,
  budgetAllows,
  budgetWithin,
  errorProps,
  matchesSchema,
  nextBatch,
  normaliseRoute,
  osOf,
  restoredBudget,
  restoredQueue,
  sampledIn,
  type UsageEvent,
} from "./usage-rules";

export const QUEUE_KEY = "tavoro.analyticsQueue";
export const BUDGET_KEY = "tavoro.analyticsBudget";
export const INSTALL_ID_KEY = "tavoro.analyticsInstallId";
export const DISABLED_KEY = "tavoro.analyticsDisabled";

const FLUSH_EVERY_MS = 30_000;
const SEND_TIMEOUT_MS = 5_000;
const TELEMETRY_PATH = "/api/telemetry";

export interface UsageDeps {
  storage: Pick<Storage, "getItem" | "setItem" | "removeItem">;
  fetch: (url: string, init: RequestInit) => Promise<Response>;
  beacon: (url: string, body: Blob) => boolean;
  now: () => number;
  uuid: () => string;
  online: () => boolean;
  platform: () => string;
  userAgent: string;
  /** Where page events are listened for; absent in tests that drive flushes by hand. */
  target?: Pick<Window, "addEventListener" | "removeEventListener">;
  visibility?: () => DocumentVisibilityState;
  setInterval: (run: () => void, ms: number) => unknown;
  clearInterval: (handle: unknown) => void;
  origin: string;
}

function browserPlatform(desktop: boolean): string {
  if (desktop) return "desktop";
  return window.matchMedia?.("(display-mode: standalone)").matches ? "pwa" : "web";
}

/** The page's own storage, network and clock; `desktop` when inside the desktop host. */
export function browserUsageDeps(desktop: () => boolean): UsageDeps {
  return {
    storage: window.localStorage,
    fetch: (url, init) => window.fetch(url, init),
    beacon: (url, body) => navigator.sendBeacon?.(url, body) ?? false,
    now: () => Date.now(),
    uuid: () => crypto.randomUUID(),
    online: () => navigator.onLine,
    platform: () => browserPlatform(desktop()),
    userAgent: navigator.userAgent,
    target: window,
    visibility: () => document.visibilityState,
    setInterval: (run, ms) => window.setInterval(run, ms),
    clearInterval: (handle) => window.clearInterval(handle as number),
    origin: WEB_SERVICE_ORIGIN,
  };
}

const PACK_LOCALES: Record<string, string> = { KE: "en-KE", ZA: "en-ZA", NG: "en-NG" };

export class UsageTelemetry {
  private queue: UsageEvent[] = [];
  private budget: number[] = [];
  private installId: string | null = null;
  private started = false;
  private disabled: boolean;
  private inFlight = false;
  private timer: unknown = null;
  private route = "/";
  private countryPack = "unknown";
  private locale = "en";
  private readonly removers: (() => void)[] = [];

  constructor(private readonly deps: UsageDeps) {
    this.disabled = this.readDisabled();
  }

  private readDisabled(): boolean {
    try {
      return this.deps.storage.getItem(DISABLED_KEY) === "true";
    } catch {
      return false;
    }
  }

  get enabled(): boolean {
    return !this.disabled;
  }

  /** The unsent events, oldest first (for the settings card and tests). */
  get pending(): readonly UsageEvent[] {
    return this.queue;
  }

  start(): void {
    if (this.started) return;
    this.disabled = this.disabled || this.readDisabled();
    if (this.disabled) {
      this.queue = [];
      this.removeStored();
      return;
    }
    const now = this.deps.now();
    this.installId = this.stored(INSTALL_ID_KEY);
    if (!this.installId || !/^[0-9a-f-]{36}$/i.test(this.installId)) {
      this.installId = this.deps.uuid();
      this.save(INSTALL_ID_KEY, this.installId);
    }
    this.queue = restoredQueue(this.stored(QUEUE_KEY), this.queue);
    this.budget = budgetWithin([...restoredBudget(this.stored(BUDGET_KEY), now), ...this.budget], now);
    this.started = true;
    this.listen("online", () => void this.flush());
    this.listen("pagehide", () => void this.flush(true));
    this.listen("visibilitychange", () => {
      if (this.deps.visibility?.() === "hidden") void this.flush(true);
    });
    this.listen("storage", (event) => {
      const change = event as StorageEvent;
      if (change.key === DISABLED_KEY && change.newValue === "true") this.switchOff();
    });
    this.timer = this.deps.setInterval(() => void this.flush(), FLUSH_EVERY_MS);
    this.record("app_opened");
  }

  private listen(type: string, run: (event: Event) => void): void {
    const target = this.deps.target;
    if (!target) return;
    target.addEventListener(type, run);
    this.removers.push(() => target.removeEventListener(type, run));
  }

  private stored(key: string): string | null {
    try {
      return this.deps.storage.getItem(key);
    } catch {
      return null;
    }
  }

  private save(key: string, value: string): void {
    try {
      this.deps.storage.setItem(key, value);
    } catch {
      // A full or refused storage keeps the events in memory only.
    }
  }

  private removeStored(): void {
    for (const key of [QUEUE_KEY, BUDGET_KEY, INSTALL_ID_KEY]) {
      try {
        this.deps.storage.removeItem(key);
      } catch {
        // Nothing more can be done about a storage that refuses.
      }
    }
  }

  private persist(): void {
    if (!this.started) return;
    this.save(QUEUE_KEY, JSON.stringify(this.queue));
    this.save(BUDGET_KEY, JSON.stringify(this.budget));
  }

  /** The country pack last told (`unknown` until then). */
  get country(): string {
    return this.countryPack;
  }

  setContext(countryPack: string, locale: string): void {
    if (Object.hasOwn(PACK_LOCALES, countryPack)) this.countryPack = countryPack;
    if (locale === "en" || Object.values(PACK_LOCALES).includes(locale)) this.locale = locale;
  }

  pageView(routeId: string): void {
    this.route = normaliseRoute(routeId.replace(/\$[^/]*/g, ":id"));
    this.record("page_viewed");
  }

  record(event: string, props: Record<string, string> = {}): boolean {
    if (this.disabled || this.readDisabled()) {
      if (!this.disabled) this.switchOff();
      return false;
    }
    if (!matchesSchema(event, props)) return false;
    const id = this.deps.uuid();
    if (!sampledIn(event, id)) return false;
    const now = this.deps.now();
    if (!budgetAllows(this.budget, now)) return false;
    this.budget = [...budgetWithin(this.budget, now), now].slice(-BUDGET_EVENTS);
    const common = {
      app_version: appVersion(),
      platform: this.deps.platform(),
      os: osOf(this.deps.userAgent),
      route: this.route,
      country_pack: this.countryPack,
      locale: this.locale,
    };
    this.queue = [...this.queue, { id, at: now, event, props: { ...props, ...common } }].slice(-QUEUE_LIMIT);
    this.persist();
    return true;
  }

  recordError(error: unknown, code: string, source: string): boolean {
    return this.record("error", errorProps(error, code, source));
  }

  async flush(leaving = false): Promise<void> {
    if (!this.started || this.disabled || this.inFlight || this.queue.length === 0) return;
    if (!this.deps.online() || !this.installId) return;
    const { body, count } = nextBatch(this.installId, this.queue);
    const url = `${this.deps.origin}${TELEMETRY_PATH}`;
    if (leaving) {
      try {
        this.deps.beacon(url, new Blob([body], { type: "text/plain;charset=UTF-8" }));
      } catch {
        // The queue stays for the next visit.
      }
      return;
    }
    this.inFlight = true;
    const sent = this.queue.slice(0, count);
    try {
      const response = await this.deps.fetch(url, {
        method: "POST",
        headers: { "content-type": "application/json" },
        body,
        credentials: "omit",
        referrerPolicy: "no-referrer",
        signal: AbortSignal.timeout(SEND_TIMEOUT_MS),
      });
      if (response.ok || response.status === 400 || response.status === 413) {
        this.queue = this.queue.filter((event) => !sent.includes(event));
        this.persist();
      }
    } catch {
      // Offline, timed out or refused: the events wait for the next flush.
    } finally {
      this.inFlight = false;
    }
  }

  switchOff(): void {
    this.disabled = true;
    this.save(DISABLED_KEY, "true");
    this.queue = [];
    this.budget = [];
    this.installId = null;
    if (this.timer !== null) this.deps.clearInterval(this.timer);
    this.timer = null;
    for (const remove of this.removers.splice(0)) remove();
    this.started = false;
    this.removeStored();
  }
}
