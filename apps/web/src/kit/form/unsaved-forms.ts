// The forms of this window with changes not yet saved, by the names a person
// knows them by: when another window asks for the books, these are named
// before the books move, so nothing typed is lost without a word.
import { useEffect } from "react";

const open = new Map<symbol, string>();

/** Counts the form as unsaved while `dirty` holds and it stays on screen. */
export function useUnsavedForm(name: string, dirty: boolean): void {
  useEffect(() => {
    if (!dirty) return;
    const key = Symbol(name);
    open.set(key, name);
    return () => {
      open.delete(key);
    };
  }, [name, dirty]);
}

/** The unsaved forms' names, each once, in the order they were opened. */
export function unsavedForms(): string[] {
  return [...new Set(open.values())];
}
