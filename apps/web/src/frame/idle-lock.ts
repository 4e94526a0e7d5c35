// The idle lock of a cloud book: on a shared computer a session left untouched for
// the team's "Lock after no use" time is signed out. Every tab of the session shares
// one last-input time through local storage, so work in one tab keeps the others open.

export const IDLE_LAST_INPUT_KEY = "tavoro.idle.lastInput";
export const IDLE_MINUTES_KEY = "tavoro.idle.minutes";
/** Input between writes is remembered in memory only: storage events reach every tab. */
export const INPUT_WRITE_MS = 5_000;
export const ACTIVE_PING_MS = 60_000;
export const IDLE_CHECK_MS = 60_000;
export const MINUTES_REFRESH_MS = 15 * 60_000;
export const INPUT_EVENTS = ["pointerdown", "pointermove", "keydown", "wheel", "touchstart", "scroll"] as const;

export interface IdleLockDeps {
  bookId: string;
  sessionId: string;
  storage: Pick<Storage, "getItem" | "setItem">;
  /** Where input and visibility changes are heard (the document; capture, so scrolls of inner panes count). */
  target: Pick<EventTarget, "addEventListener" | "removeEventListener">;
  visible: () => boolean;
  /** The team's idle minutes as the service has them now. */
  loadMinutes: () => Promise<number>;
  /** Tells the service the session is in use. */
  markActive: () => Promise<unknown>;
  lock: () => void;
  now?: () => number;
}

function storedNumber(storage: IdleLockDeps["storage"], key: string): number | null {
  let text: string | null;
  try {
    text = storage.getItem(key);
  } catch {
    return null;
  }
  if (text === null || text.trim() === "") return null;
  const value = Number(text);
  return Number.isFinite(value) && value >= 0 ? value : null;
}

function store(storage: IdleLockDeps["storage"], key: string, value: number): void {
  try {
    storage.setItem(key, String(value));
  } catch {
    // Storage that refuses writes leaves this tab to count its own input.
  }
}

/** Starts watching; the result stops every listener and timer. */
export function startIdleLock(deps: IdleLockDeps): () => void {
  const now = deps.now ?? (() => Date.now());
  const minutesKey = `${IDLE_MINUTES_KEY}:${deps.bookId}`;
  const inputKey = `${IDLE_LAST_INPUT_KEY}:${deps.sessionId}`;
  let minutes = storedNumber(deps.storage, minutesKey) ?? 0;
  let lastInput = storedNumber(deps.storage, inputKey) ?? now();
  let lastWrite = Number.NEGATIVE_INFINITY;
  let lastPing = Number.NEGATIVE_INFINITY;
  let stopped = false;

  const record = (at: number) => {
    if (at - lastWrite < INPUT_WRITE_MS) return;
    lastWrite = at;
    store(deps.storage, inputKey, at);
  };
  // A first visit of this session starts its clock now rather than at the epoch.
  if (storedNumber(deps.storage, inputKey) === null) record(lastInput);

  const onInput = () => {
    if (stopped || minutes === 0) return;
    const at = now();
    lastInput = Math.max(lastInput, at);
    record(at);
    if (at - lastPing >= ACTIVE_PING_MS) {
      lastPing = at;
      void deps.markActive().catch(() => undefined);
    }
  };

  const check = () => {
    if (stopped || minutes === 0 || !deps.visible()) return;
    const shared = storedNumber(deps.storage, inputKey) ?? 0;
    lastInput = Math.max(lastInput, shared);
    if (now() - lastInput < minutes * 60_000) return;
    stop();
    deps.lock();
  };

  const refresh = () => {
    void deps.loadMinutes().then(
      (fresh) => {
        if (stopped || !Number.isFinite(fresh) || fresh < 0) return;
        // Turning the lock on starts the clock then, not at input ignored while it was off.
        if (minutes === 0 && fresh > 0) {
          lastInput = Math.max(lastInput, now());
          record(lastInput);
        }
        minutes = fresh;
        store(deps.storage, minutesKey, fresh);
        check();
      },
      // Unreachable service: the cached minutes stand until the next refresh.
      () => undefined,
    );
  };

  const onVisible = () => check();
  for (const name of INPUT_EVENTS) deps.target.addEventListener(name, onInput, { capture: true, passive: true });
  deps.target.addEventListener("visibilitychange", onVisible);
  const checkTimer = setInterval(check, IDLE_CHECK_MS);
  const refreshTimer = setInterval(refresh, MINUTES_REFRESH_MS);
  refresh();

  function stop() {
    if (stopped) return;
    stopped = true;
    clearInterval(checkTimer);
    clearInterval(refreshTimer);
    for (const name of INPUT_EVENTS) deps.target.removeEventListener(name, onInput, { capture: true });
    deps.target.removeEventListener("visibilitychange", onVisible);
  }
  return stop;
}
