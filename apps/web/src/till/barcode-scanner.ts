// A keyboard-emulating barcode scanner types a code far faster than a person and
// ends it with Enter. The listener watches every key on the window, ahead of the
// page's own handlers, and hands on a burst of four or more characters that ends in
// Enter within 50 ms of its last character; keys typed by hand never form a code.
import { useEffect, useRef } from "react";

/** Keys more than this apart start a new code. */
export const SCAN_GAP_MS = 50;
/** A code has at least this many characters. */
export const SCAN_MIN_LENGTH = 4;

export interface ScanState {
  buffer: string;
  /** When the last key came, in milliseconds; 0 when nothing is held. */
  last: number;
}

export const EMPTY_SCAN: ScanState = { buffer: "", last: 0 };

export interface ScanKey {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
}

export interface ScanStep {
  state: ScanState;
  /** A whole code, when this key ended one. */
  code?: string;
}

/** The scanner's state after one key at `now`; keys it must ignore leave it as it was. */
export function scanKey(state: ScanState, event: ScanKey, now: number): ScanStep {
  if (event.ctrlKey || event.metaKey || event.altKey) return { state };
  const gap = now - state.last;
  if (event.key === "Enter") {
    if (gap <= SCAN_GAP_MS && state.buffer.length >= SCAN_MIN_LENGTH) return { state: EMPTY_SCAN, code: state.buffer };
    return { state: EMPTY_SCAN };
  }
  if (event.key.length === 1) {
    return { state: { buffer: gap > SCAN_GAP_MS ? event.key : state.buffer + event.key, last: now } };
  }
  return { state: EMPTY_SCAN };
}

/** Keys typed into a field belong to it, unless the field takes scans (the till's search). */
export function typedIntoField(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  if (target.hasAttribute("data-scan-target")) return false;
  const tag = target.tagName;
  return tag === "INPUT" || tag === "TEXTAREA" || tag === "SELECT" || target.isContentEditable;
}

/** Listens for scanned codes on the whole window while `enabled`. */
export function useBarcodeScanner(onCode: (code: string) => void, enabled: boolean): void {
  const callback = useRef(onCode);
  useEffect(() => {
    callback.current = onCode;
  }, [onCode]);
  useEffect(() => {
    if (!enabled) return;
    let state = EMPTY_SCAN;
    const listener = (event: KeyboardEvent) => {
      if (!event.ctrlKey && !event.metaKey && !event.altKey && typedIntoField(event.target)) return;
      const step = scanKey(state, event, Date.now());
      state = step.state;
      if (step.code === undefined) return;
      // The Enter that ends a scan is the scanner's, not the focused element's.
      event.preventDefault();
      event.stopPropagation();
      callback.current(step.code);
    };
    window.addEventListener("keydown", listener, true);
    return () => window.removeEventListener("keydown", listener, true);
  }, [enabled]);
}
