import { createContext, useCallback, useContext, useEffect, useRef, useState, useSyncExternalStore } from "react";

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
// The dialog or sheet each unsaved form is drawn in, when it is drawn in one.
const overlayOf = new Map<symbol, symbol>();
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
  const overlay = useContext(OverlayContext);
  useEffect(() => {
    if (!dirty || released.current) return;
    const own = Symbol(name);
    key.current = own;
    open.set(own, { name, ...(body !== undefined ? { body } : {}), ...(onClosingWindow ? { onClosingWindow } : {}) });
    if (overlay) overlayOf.set(own, overlay);
    changed();
    return () => {
      open.delete(own);
      overlayOf.delete(own);
      key.current = null;
      changed();
    };
  }, [name, dirty, body, onClosingWindow, overlay]);
  return useCallback(() => {
    released.current = true;
    if (key.current && open.delete(key.current)) {
      overlayOf.delete(key.current);
      changed();
    }
  }, []);
}

const OverlayContext = createContext<symbol | null>(null);

/** Where the forms drawn inside count themselves: the dialog or sheet they are in. */
export const UnsavedFormsOverlay = OverlayContext.Provider;

/**
 * A dialog's or side sheet's own mark for the forms drawn in it, and whether one of
 * them holds unsaved input. A dialog opened from it marks its own forms, which are
 * then not counted here: each asks for itself.
 */
export function useOverlayUnsaved(): { overlay: symbol; unsaved: boolean } {
  const [overlay] = useState(() => Symbol("overlay"));
  const unsaved = useSyncExternalStore(subscribe, () => [...overlayOf.values()].includes(overlay));
  return { overlay, unsaved };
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
