// Whether the book asks to be backed up, and how loudly: the banner of the frame, the
// header chip and the home screen's queue all read this one answer.
import { BACKUP_SNOOZED_UNTIL_KEY } from "@/base/constants";

export type BackupKind = "unsafe-storage" | "first" | "quiet" | "stale" | "ok";

export interface BackupInputs {
  storage: string;
  lastAt: string | null;
  /** The entry count at the last backup, as stored. */
  entriesAtBackup: string | null;
  secretSet: boolean;
  importChecked: boolean;
  entries: number;
  pendingStatementLines: number;
  snoozedUntil: number | null;
  now: number;
  /** The browser's answer to keeping this site's data; null where it was not asked (the desktop, cloud books). */
  kept?: boolean | null;
}

export interface BackupNudge {
  kind: BackupKind;
  /** Whole days since the last backup (`stale` and `ok`). */
  days?: number;
  /** The banner shows now. */
  banner: boolean;
  setUp: boolean;
  /** The browser would not promise to keep the books: a backup is the way to keep them. */
  evictable?: boolean;
}

export const FIRST_BACKUP_ENTRIES = 10;
export const STALE_BACKUP_DAYS = 7;
export const SNOOZE_MS = 3 * 24 * 60 * 60 * 1000;
const DAY_MS = 24 * 60 * 60 * 1000;

function backupTime(text: string | null): number | null {
  if (!text) return null;
  const time = Date.parse(text);
  return Number.isFinite(time) ? time : null;
}

export function backupNudge(inputs: BackupInputs): BackupNudge {
  const nudge = backupDue(inputs);
  if (inputs.kept !== false || nudge.kind === "unsafe-storage" || nudge.kind === "ok") return nudge;
  const snoozed = inputs.snoozedUntil !== null && inputs.snoozedUntil > inputs.now;
  return { ...nudge, evictable: true, banner: !snoozed };
}

function backupDue(inputs: BackupInputs): BackupNudge {
  const setUp = inputs.secretSet;
  const snoozed = inputs.snoozedUntil !== null && inputs.snoozedUntil > inputs.now;
  if (inputs.storage === "memory") return { kind: "unsafe-storage", banner: true, setUp };
  const last = backupTime(inputs.lastAt);
  if (last === null) {
    const imported = inputs.importChecked || inputs.pendingStatementLines > 0;
    const wanted = inputs.entries >= FIRST_BACKUP_ENTRIES || imported;
    return wanted ? { kind: "first", banner: !snoozed, setUp } : { kind: "quiet", banner: false, setUp };
  }
  const days = Math.max(0, Math.floor((inputs.now - last) / DAY_MS));
  const atBackup = inputs.entriesAtBackup === null ? NaN : Number(inputs.entriesAtBackup);
  const addedSince = !Number.isFinite(atBackup) || atBackup < inputs.entries;
  if (days >= STALE_BACKUP_DAYS && addedSince) return { kind: "stale", days, banner: !snoozed, setUp };
  return { kind: "ok", days, banner: false, setUp };
}

export function backupBannerTitle(nudge: BackupNudge): string {
  if (nudge.evictable) return "Your browser may clear these books";
  switch (nudge.kind) {
    case "unsafe-storage":
      return "This browser won't keep your books";
    case "first":
      return "Protect your books";
    case "stale":
      return `Your last backup is ${nudge.days ?? 0} days old`;
    default:
      return "";
  }
}

export function backupBannerText(nudge: BackupNudge): string {
  if (nudge.evictable) return "It didn't promise to keep them on this device. A backup is how you keep them.";
  if (nudge.kind === "unsafe-storage") return "Private windows don't keep data. Open the app in a normal Chrome tab.";
  return nudge.kind === "first" ? "Save a copy off this device." : "";
}

/** The header chip's words; null where the chip hides. */
export function backupChipText(nudge: BackupNudge): string | null {
  if ((nudge.kind === "quiet" && !nudge.evictable) || nudge.kind === "unsafe-storage") return null;
  if (nudge.days === undefined) return "Not backed up";
  const age = nudge.days === 0 ? "today" : nudge.days === 1 ? "yesterday" : `${nudge.days} days ago`;
  return `Backed up ${age}`;
}

function snoozeKey(businessId: string): string {
  return `${BACKUP_SNOOZED_UNTIL_KEY}:${businessId}`;
}

export function readBackupSnooze(businessId: string): number | null {
  try {
    const value = Number(localStorage.getItem(snoozeKey(businessId)));
    return Number.isFinite(value) && value > 0 ? value : null;
  } catch {
    return null;
  }
}

export function snoozeBackup(businessId: string, now: number = Date.now()): number {
  const until = now + SNOOZE_MS;
  try {
    localStorage.setItem(snoozeKey(businessId), String(until));
  } catch {
    // Storage refused: the banner comes back on the next load, nothing else is lost.
  }
  return until;
}
