// Named doors into screens that other parts of the interface own: the frame and the
// screens open them by name, and the owning part plugs its opener in when it
// loads. An entry point nobody has plugged in is not offered.
import { useSyncExternalStore, type ComponentType } from "react";

export type MoneyDirection = "in" | "out";

/** A record the assistant is asked about: its kind as the assistant reads it, and its id. */
export interface AssistantSubject {
  kind: string;
  id: string;
  /** The period a report is asked about. */
  from?: string;
  to?: string;
}

/** A tax return due soon, or missed a few days ago and not yet filed. */
export interface TaxDeadline {
  name: string;
  due: string;
  /** Negative once the due date has passed. */
  days: number;
}

export interface EntryPoints {
  /** The record-money sheet, with its direction. */
  recordMoney: (direction: MoneyDirection) => void;
  /** The month-end close dialog for the month ending on `periodEnd`. */
  closeDialog: (periodEnd: string) => void;
  /** The opening balances dialog. */
  openingBalances: () => void;
  /** A backup of the open book now, where backups are set up. */
  backupNow: () => void;
  /**
   * The assistant bar, opened with a prepared question or toggled without one; plugged in
   * while the assistant is on. With `send` the question is asked at once, as the person
   * asked it; without, it waits in the box. `about` names the record the question is
   * about, which the turns asked from there carry.
   */
  askAssistant: (prompt?: string, send?: boolean, about?: AssistantSubject) => void;
  /**
   * The tax returns due from `today` to `horizonDays` on, and those whose due date passed
   * as many days ago without a filing, soonest first; plugged in by the tax screens.
   */
  taxDeadlines: (today: string, horizonDays: number) => Promise<TaxDeadline[]>;
}

export type EntryPointName = keyof EntryPoints;

const openers: Partial<EntryPoints> = {};
const listeners = new Set<() => void>();
let version = 0;

function changed() {
  version += 1;
  for (const listener of listeners) listener();
}

export function registerEntryPoint<K extends EntryPointName>(name: K, open: EntryPoints[K]): () => void {
  openers[name] = open;
  changed();
  return () => {
    if (openers[name] === open) {
      delete openers[name];
      changed();
    }
  };
}

export function entryPoint<K extends EntryPointName>(name: K): EntryPoints[K] | undefined {
  return openers[name];
}

/** The opener, re-read when one is plugged in or out. */
export function useEntryPoint<K extends EntryPointName>(name: K): EntryPoints[K] | undefined {
  useSyncExternalStore(
    (listener) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    () => version,
  );
  return openers[name];
}

// Sheets and dialogs that open over the frame (the record-money sheet, the close dialogs) mount
// here, inside the frame's router, cache and gate, and plug their opener in from
// there. A part registers once, at load, from a module the page imports at start.
const overlays = new Map<string, ComponentType>();

export function registerFrameOverlay(id: string, overlay: ComponentType): () => void {
  overlays.set(id, overlay);
  changed();
  return () => {
    if (overlays.get(id) === overlay) {
      overlays.delete(id);
      changed();
    }
  };
}

export function useFrameOverlays(): [string, ComponentType][] {
  useSyncExternalStore(
    (listener) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    () => version,
  );
  return [...overlays];
}
