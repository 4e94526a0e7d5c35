// The toast queue: what is on screen, for how long, and what waits for the toaster
// to mount. A toast with an id already shown replaces it in place.
export type ToastKind = "success" | "error" | "info" | "warning" | "loading";

export interface ToastAction {
  label: string;
  onClick: () => void;
}

export interface ToastOptions {
  id?: string;
  description?: string;
  action?: ToastAction;
  // Milliseconds on screen; 0 keeps the toast until it is dismissed.
  timeout?: number;
}

export interface Toast {
  id: string;
  kind: ToastKind;
  title: string;
  description?: string;
  action?: ToastAction;
  timeout: number;
}

export const TOAST_TIMEOUT_MS = 5_000;
export const TOAST_WITH_ACTION_TIMEOUT_MS = 8_000;
export const TOAST_QUEUE_LIMIT = 100;

type Listener = (toasts: readonly Toast[]) => void;

let counter = 0;
let mounts = 0;
let shown: Toast[] = [];
let waiting: Toast[] = [];
const timers = new Map<string, ReturnType<typeof setTimeout>>();
const listeners = new Set<Listener>();

function publish() {
  for (const listener of listeners) listener(shown);
}

function timeoutOf(kind: ToastKind, options: ToastOptions): number {
  if (kind === "loading") return 0;
  if (options.timeout !== undefined) return options.timeout;
  return options.action ? TOAST_WITH_ACTION_TIMEOUT_MS : TOAST_TIMEOUT_MS;
}

function arm(toast: Toast) {
  clearTimeout(timers.get(toast.id));
  timers.delete(toast.id);
  if (toast.timeout > 0) {
    timers.set(
      toast.id,
      setTimeout(() => dismissToast(toast.id), toast.timeout),
    );
  }
}

function place(toast: Toast) {
  const at = shown.findIndex((t) => t.id === toast.id);
  shown = at >= 0 ? shown.map((t, i) => (i === at ? toast : t)) : [...shown, toast];
  arm(toast);
}

export function showToast(kind: ToastKind, title: string, options: ToastOptions = {}): string {
  const toast: Toast = {
    id: options.id ?? `toast-${++counter}`,
    kind,
    title,
    description: options.description,
    action: options.action,
    timeout: timeoutOf(kind, options),
  };
  if (mounts === 0) {
    waiting = [...waiting.filter((t) => t.id !== toast.id), toast].slice(-TOAST_QUEUE_LIMIT);
    return toast.id;
  }
  place(toast);
  publish();
  return toast.id;
}

export function dismissToast(id: string): void {
  clearTimeout(timers.get(id));
  timers.delete(id);
  waiting = waiting.filter((t) => t.id !== id);
  if (!shown.some((t) => t.id === id)) return;
  shown = shown.filter((t) => t.id !== id);
  publish();
}

export function subscribeToasts(listener: Listener): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function currentToasts(): readonly Toast[] {
  return shown;
}

// The toaster mounts: what waited is shown in the order it was made.
export function mountToaster(): () => void {
  mounts += 1;
  if (mounts === 1 && waiting.length > 0) {
    const flushed = waiting;
    waiting = [];
    for (const toast of flushed) place(toast);
    publish();
  }
  return () => {
    mounts -= 1;
  };
}

export function resetToastsForTests(): void {
  for (const timer of timers.values()) clearTimeout(timer);
  timers.clear();
  shown = [];
  waiting = [];
  counter = 0;
  mounts = 0;
  publish();
}
