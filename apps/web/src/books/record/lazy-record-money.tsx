// The record form's code loads on first use, and in advance once the page is idle (or
// after three seconds), so the quick add opens it at once without weighing on start-up.
import { lazy, Suspense, useEffect } from "react";
import type { RecordMoneyDialogProps } from "./record-money-dialog";

const PRELOAD_FALLBACK_MS = 3_000;

const load = () => import("./record-money-dialog");
const LazyDialog = lazy(() => load().then((module) => ({ default: module.RecordMoneyDialog })));

export function preloadRecordMoney(): void {
  void load();
}

/** Fetches the form's code when the browser is idle, or after three seconds at the latest. */
export function useRecordMoneyPreload(): void {
  useEffect(() => {
    const idle = typeof window.requestIdleCallback === "function" ? window.requestIdleCallback(preloadRecordMoney, { timeout: PRELOAD_FALLBACK_MS }) : null;
    const timer = idle === null ? window.setTimeout(preloadRecordMoney, PRELOAD_FALLBACK_MS) : null;
    return () => {
      if (idle !== null) window.cancelIdleCallback(idle);
      if (timer !== null) window.clearTimeout(timer);
    };
  }, []);
}

/** The record form as the frame and screens open it; nothing loads until it first opens. */
export function RecordMoneyDialog(props: RecordMoneyDialogProps) {
  if (!props.open) return null;
  return (
    <Suspense fallback={null}>
      <LazyDialog {...props} />
    </Suspense>
  );
}
