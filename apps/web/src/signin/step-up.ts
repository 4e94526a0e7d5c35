// The step-up guard: a call to the web service that answers STEP_UP_REQUIRED
// waits while "Confirm it's you" asks for proof, then runs once more and its
// result goes to the caller. Closing the dialog fails the call with the error
// it first got, which callers leave unshown. One guarded call waits at a time.
import { useSyncExternalStore } from "react";
import { authCode } from "./auth-client";

export const STEP_UP_REQUIRED = "STEP_UP_REQUIRED";

interface Waiting {
  repeat: () => Promise<unknown>;
  resolve: (value: unknown) => void;
  reject: (error: unknown) => void;
  error: unknown;
}

let waiting: Waiting | null = null;
const listeners = new Set<() => void>();
const cancelled = new WeakSet<object>();

function publish(next: Waiting | null) {
  waiting = next;
  for (const listener of listeners) listener();
}

/** The step-up error the user chose not to answer: quiet for every caller. */
export function isStepUpCancelled(error: unknown): boolean {
  return typeof error === "object" && error !== null && cancelled.has(error);
}

export async function guarded<T>(call: () => Promise<T>): Promise<T> {
  try {
    return await call();
  } catch (error) {
    if (authCode(error) !== STEP_UP_REQUIRED) throw error;
    return new Promise<T>((resolve, reject) => {
      if (waiting) dismissStepUp();
      publish({ repeat: call, resolve: resolve as (value: unknown) => void, reject, error });
    });
  }
}

/** Closing the dialog: the waiting call fails with its first error. */
export function dismissStepUp(): void {
  const current = waiting;
  if (!current) return;
  if (typeof current.error === "object" && current.error !== null) cancelled.add(current.error);
  publish(null);
  current.reject(current.error);
}

/** After proof was accepted: the waiting call runs again and its outcome goes to its caller. */
export async function repeatStepUp(): Promise<void> {
  const current = waiting;
  if (!current) return;
  publish(null);
  try {
    current.resolve(await current.repeat());
  } catch (error) {
    current.reject(error);
  }
}

export function useStepUpWaiting(): boolean {
  return useSyncExternalStore(
    (listener) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    () => waiting !== null,
  );
}
