// Update checks of the desktop program: looks for a newer program, else a newer
// interface bundle, at start, on coming online, on focus and every six hours, offers
// a restart once one is staged and the page is idle, and applies it after the books
// have closed: a program by installing it and starting it again, a bundle by
// reloading the page.
import { APP_VERSION } from "@/base/constants";
import { recordEvent } from "@/base/telemetry";
import { watchIdle, type IdleWatch } from "@/boot/idle";
import { closeBooks } from "@/engine/client";
import { invoke, isDesktopHost } from "@/host/desktop";
import { reportError, toast } from "@/notify/notify";

export const PENDING_UPDATE_KEY = "tavoro.pendingUpdate";
export const CHECK_EVERY_MS = 21_600_000;
export const MIN_CHECK_GAP_MS = 60_000;
export const PROMPT_POLL_MS = 1_000;
export const UPDATE_TOAST_ID = "pwa-update";

const VERSION_PATTERN = /^\d{1,3}\.\d{1,3}\.\d{1,3}(-(alpha|beta|rc)\.\d{1,3})?$/;

export interface UpdateDeps {
  invoke: (command: string) => Promise<unknown>;
  desktop: boolean;
  closeBooks: () => Promise<boolean>;
  reload: () => void;
  now: () => number;
  online: () => boolean;
  idle: IdleWatch;
  storage: () => Storage | undefined;
}

function storageOf(desktop: boolean): Storage | undefined {
  try {
    return desktop ? window.localStorage : window.sessionStorage;
  } catch {
    return undefined;
  }
}

export function defaultUpdateDeps(): UpdateDeps {
  const desktop = isDesktopHost();
  return {
    invoke: (command) => invoke(command),
    desktop,
    closeBooks: () => closeBooks(),
    reload: () => window.location.reload(),
    now: Date.now,
    online: () => navigator.onLine,
    idle: watchIdle(),
    storage: () => storageOf(desktop),
  };
}

export const PROGRAM_CHECK = "plugin:updater|check";
export const PROGRAM_DOWNLOAD = "plugin:updater|download";
export const PROGRAM_INSTALL = "plugin:updater|install";
export const PROGRAM_RESTART = "plugin:process|restart";

/** Whether the desktop's updater found a newer program and staged its verified download. */
async function newerProgram(invoke: UpdateDeps["invoke"]): Promise<boolean> {
  let offered: unknown;
  try {
    offered = await invoke(PROGRAM_CHECK);
  } catch {
    // No program update to be had (a store install, the service unreachable): a
    // newer interface bundle may still be.
    return false;
  }
  if (!offered) return false;
  await invoke(PROGRAM_DOWNLOAD);
  return true;
}

export class UpdateChecks {
  private checking = false;
  private lastCheckAt = -Infinity;
  private staged = false;
  // What is staged is a new program, not only a new interface bundle.
  private program = false;
  private prompting = false;
  private stops: (() => void)[] = [];

  constructor(private readonly deps: UpdateDeps) {}

  get waitingForRefresh(): boolean {
    return this.staged;
  }

  // Reports the update this page was reloaded into, once.
  notePreviousUpdate(): void {
    const store = this.deps.storage();
    try {
      const text = store?.getItem(PENDING_UPDATE_KEY);
      store?.removeItem(PENDING_UPDATE_KEY);
      if (!text) return;
      const from = (JSON.parse(text) as { from?: unknown }).from;
      if (typeof from === "string" && VERSION_PATTERN.test(from) && from !== APP_VERSION) {
        recordEvent("update_installed", { from, to: APP_VERSION });
      }
    } catch {
      // An unreadable note is dropped with nothing to report.
    }
  }

  async check(): Promise<void> {
    const now = this.deps.now();
    if (this.checking || this.staged || !this.deps.online()) return;
    if (now - this.lastCheckAt < MIN_CHECK_GAP_MS) return;
    this.checking = true;
    this.lastCheckAt = now;
    try {
      if (this.deps.desktop && (await newerProgram(this.deps.invoke))) {
        this.program = true;
        this.staged = true;
        return;
      }
      if (await this.deps.invoke("screens_check")) this.staged = true;
    } catch {
      // A background check that fails is tried again at the next occasion.
    } finally {
      this.checking = false;
    }
  }

  // Applies the staged update when the page is idle and the books closed; false
  // when it did nothing and the prompt should come back.
  async apply(): Promise<boolean> {
    if (!this.staged || !this.deps.idle.isIdle()) return false;
    if (!(await this.deps.closeBooks())) return false;
    const store = this.deps.storage();
    const forget = () => {
      try {
        store?.removeItem(PENDING_UPDATE_KEY);
      } catch {
        // Nothing to forget without storage.
      }
    };
    try {
      store?.setItem(PENDING_UPDATE_KEY, JSON.stringify({ from: APP_VERSION }));
      if (this.program) {
        await this.deps.invoke(PROGRAM_INSTALL);
        // Answers only when the new program could not take this one's place.
        await this.deps.invoke(PROGRAM_RESTART);
      } else if (!(await this.deps.invoke("screens_apply"))) {
        forget();
      }
    } catch (error) {
      forget();
      reportError(error, { source: "operation", operation: "update" });
    }
    // The books are closed: only a reload opens them again.
    this.deps.reload();
    return true;
  }

  private prompt(): void {
    if (!this.staged || this.prompting || !this.deps.idle.isIdle()) return;
    this.prompting = true;
    toast.info("An update to Tavoro is ready", {
      id: UPDATE_TOAST_ID,
      timeout: 0,
      action: {
        label: this.deps.desktop ? "Restart to update" : "Restart",
        onClick: () => {
          toast.dismiss(UPDATE_TOAST_ID);
          this.apply().then(
            (applied) => {
              if (!applied) this.prompting = false;
            },
            (error: unknown) => {
              this.prompting = false;
              reportError(error, { source: "operation", operation: "update" });
            },
          );
        },
      },
    });
  }

  start(): () => void {
    this.notePreviousUpdate();
    const check = () => void this.check();
    window.addEventListener("online", check);
    window.addEventListener("focus", check);
    const every = setInterval(check, CHECK_EVERY_MS);
    const poll = setInterval(() => this.prompt(), PROMPT_POLL_MS);
    this.stops.push(
      () => window.removeEventListener("online", check),
      () => window.removeEventListener("focus", check),
      () => clearInterval(every),
      () => clearInterval(poll),
      () => this.deps.idle.stop(),
    );
    check();
    return () => this.stops.splice(0).forEach((stop) => stop());
  }
}
