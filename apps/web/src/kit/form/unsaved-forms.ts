// The forms of this window with changes not yet saved, by the names a person
// knows them by: when another window asks for the books, these are named
// before the books move, so nothing typed is lost without a word; and leaving
// the screen that holds one asks first (the page's leave question reads them).
import { useCallback, useEffect, useRef, useSyncExternalStore } from "react";

export interface UnsavedFormOptions {
  /** What the leave question says is lost, when not the usual words. */
  body?: string;
  /** Closing or reloading the window asks too. */
  onClosingWindow?: boolean;
}

interface Unsaved extends UnsavedFormOptions {
  name: string;
}

const open = new Map<symbol, Unsaved>();
const listeners = new Set<() => void>();

function changed(): void {
  for (const listener of listeners) listener();
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

/** Whether some form on screen holds unsaved input, re-read as that changes. */
export function useAnyUnsavedForm(): boolean {
  return useSyncExternalStore(subscribe, () => open.size > 0);
}

/**
 * Counts the form as unsaved while `dirty` holds and it stays on screen. The answer
 * releases it at once, for a form that saved and goes on by itself: its next step
 * leaves without asking.
 */
export function useUnsavedForm(name: string, dirty: boolean, { body, onClosingWindow }: UnsavedFormOptions = {}): () => void {
  const key = useRef<symbol | null>(null);
  const released = useRef(false);
  useEffect(() => {
    if (!dirty || released.current) return;
    const own = Symbol(name);
    key.current = own;
    open.set(own, { name, ...(body !== undefined ? { body } : {}), ...(onClosingWindow ? { onClosingWindow } : {}) });
    changed();
    return () => {
      open.delete(own);
      key.current = null;
      changed();
    };
  }, [name, dirty, body, onClosingWindow]);
  return useCallback(() => {
    released.current = true;
    if (key.current && open.delete(key.current)) changed();
  }, []);
}

/** The unsaved forms' names, each once, in the order they were opened. */
export function unsavedForms(): string[] {
  return [...new Set([...open.values()].map((form) => form.name).filter(Boolean))];
}

/** The first unsaved form on screen, named or not, with what leaving it says. */
export function firstUnsavedForm(): Readonly<Unsaved> | null {
  return open.values().next().value ?? null;
}

/** Whether closing the window should ask: some unsaved form wants it to. */
export function unsavedAsksOnClosing(): boolean {
  return [...open.values()].some((form) => form.onClosingWindow === true);
}
