// Error reporting and notifications: every failure the user should hear of goes
// through reportError, which rate-limits, de-duplicates and words it as a toast
// with at most one action; `toast` is the plain notification API.
import { counted } from "@/base/counted";
import { recordError, recordEvent, type ErrorSource } from "@/base/telemetry";
import {
  classify,
  errorMessage,
  OPERATION_TITLES,
  offersRetry,
  retryAfterSeconds,
  type ErrorCode,
  type Operation,
} from "@/notify/errors";
import { dismissToast, showToast, type ToastKind, type ToastOptions } from "@/notify/toasts";

export interface ReportContext {
  source: ErrorSource;
  operation?: Operation | string;
  retry?: () => unknown;
}

export const SAME_CODE_QUIET_MS = 10_000;
export const REPORT_WINDOW_MS = 30_000;
export const REPORTS_PER_WINDOW = 3;
const REMEMBERED_CODES_LIMIT = 64;
const MAX_RETRY_AFTER_S = 3_600;
const RATE_LIMITED_WAIT_S = 60;

let reported = new WeakSet<object>();
let lastShownByCode = new Map<string, number>();
let windowStart = -Infinity;
let shownInWindow = 0;

type Navigate = (to: string) => void;
let navigate: Navigate = (to) => window.location.assign(to);

// The boot hands over the router's navigation so toast actions stay in the page.
export function setNavigate(fn: Navigate): void {
  navigate = fn;
}

/** Goes to a path of the page (with its search, if any), as a toast's action does. */
export function openPage(to: string): void {
  navigate(to);
}

function seenBefore(error: unknown): boolean {
  if (typeof error !== "object" || error === null) return false;
  if (reported.has(error)) return true;
  reported.add(error);
  return false;
}

function admitted(code: ErrorCode, now: number): boolean {
  const last = lastShownByCode.get(code);
  if (last !== undefined && now - last < SAME_CODE_QUIET_MS) return false;
  if (now - windowStart >= REPORT_WINDOW_MS) {
    windowStart = now;
    shownInWindow = 0;
  }
  if (shownInWindow >= REPORTS_PER_WINDOW) return false;
  shownInWindow += 1;
  if (lastShownByCode.size >= REMEMBERED_CODES_LIMIT) lastShownByCode.clear();
  lastShownByCode.set(code, now);
  return true;
}

function retryAt(error: unknown, code: ErrorCode, now: number): number {
  const given = retryAfterSeconds(error);
  if (given !== undefined) return now + Math.min(MAX_RETRY_AFTER_S, Math.max(0, given)) * 1000;
  return code === "RATE_LIMITED" ? now + RATE_LIMITED_WAIT_S * 1000 : now;
}

function wording(message: string, operation: string | undefined) {
  const title = operation ? OPERATION_TITLES[operation as Operation] : undefined;
  if (title) return { title, description: message };
  const stop = message.indexOf(". ");
  if (stop < 0) return { title: message, description: undefined };
  return { title: message.slice(0, stop), description: message.slice(stop + 2) };
}

function runRetry(retry: () => unknown, context: ReportContext) {
  try {
    const outcome = retry();
    if (outcome instanceof Promise) outcome.catch((e: unknown) => reportError(e, context));
  } catch (e) {
    reportError(e, context);
  }
}

function actionFor(error: unknown, code: ErrorCode, context: ReportContext, notBefore: number) {
  const id = `error-${code}`;
  if (code === "PERIOD_LOCKED") {
    return { label: "Open Settings", onClick: () => navigate("/settings/business") };
  }
  if (code === "MODULE_OFF") {
    return { label: "Open features", onClick: () => navigate("/settings/blocks") };
  }
  if (code === "UNAUTHORIZED") return { label: "Sign in", onClick: () => navigate("/signin") };
  const retry = context.retry;
  if (!retry || !offersRetry(error, code)) return undefined;
  return {
    label: "Retry",
    onClick: () => {
      const waitMs = notBefore - Date.now();
      if (waitMs > 0) {
        showToast("info", `Try again in ${counted(Math.ceil(waitMs / 1000), "second", "seconds")}.`, { id });
        return;
      }
      dismissToast(id);
      // The user asked for this attempt, so its failure is heard even within the quiet time.
      lastShownByCode.delete(code);
      runRetry(retry, context);
    },
  };
}

export function reportError(error: unknown, context: ReportContext): void {
  const code = classify(error);
  if (code === "CANCELLED") return;
  if (seenBefore(error)) return;
  const now = Date.now();
  if (!admitted(code, now)) return;
  recordError(error, code, context.source);
  recordEvent("error_shown", { code });
  const { title, description } = wording(errorMessage(error), context.operation);
  const action = actionFor(error, code, context, retryAt(error, code, now));
  showToast("error", title, { id: `error-${code}`, description, action });
}

type Title<T> = string | ((value: T) => string);

function titleOf<T>(title: Title<T>, value: T): string {
  return typeof title === "function" ? title(value) : title;
}

function kindOf(kind: ToastKind) {
  return (title: string, options?: ToastOptions) => showToast(kind, title, options);
}

export const toast = {
  success: kindOf("success"),
  error: kindOf("error"),
  info: kindOf("info"),
  warning: kindOf("warning"),
  loading: kindOf("loading"),
  dismiss: (id: string) => dismissToast(id),
  // A loading toast replaced by the outcome under the same id.
  promise<T>(
    promise: Promise<T>,
    titles: { loading: string; success: Title<T>; error: Title<unknown> },
    options: ToastOptions = {},
  ): Promise<T> {
    const id = showToast("loading", titles.loading, options);
    promise.then(
      (value) => showToast("success", titleOf(titles.success, value), { ...options, id }),
      (error: unknown) => showToast("error", titleOf(titles.error, error), { ...options, id }),
    );
    return promise;
  },
};

// Failures nobody caught still reach the user once, worded like any other.
export function installGlobalErrorListeners(target: Window = window): () => void {
  const onError = (event: ErrorEvent) => {
    reportError(event.error ?? new Error("Application error"), { source: "global" });
  };
  const onRejection = (event: PromiseRejectionEvent) => {
    event.preventDefault();
    reportError(event.reason, { source: "global" });
  };
  target.addEventListener("error", onError);
  target.addEventListener("unhandledrejection", onRejection);
  return () => {
    target.removeEventListener("error", onError);
    target.removeEventListener("unhandledrejection", onRejection);
  };
}

export function resetReporterForTests(): void {
  reported = new WeakSet();
  lastShownByCode = new Map();
  windowStart = -Infinity;
  shownInWindow = 0;
}
