import { describe, expect, it } from "vitest";
import { BACKUP_SNOOZED_UNTIL_KEY } from "@/base/constants";
import { backupBannerText, backupBannerTitle, backupChipText, backupNudge, readBackupSnooze, snoozeBackup, SNOOZE_MS, type BackupInputs } from "./backup-nudge";

describe("backup nudge", () => {
  const NOW = Date.UTC(2026, 11, 17, 12);
  const base: BackupInputs = {
    storage: "native",
    lastAt: null,
    entriesAtBackup: null,
    secretSet: false,
    importChecked: false,
    entries: 0,
    pendingStatementLines: 0,
    snoozedUntil: null,
    now: NOW,
  };
  const daysAgo = (days: number) => new Date(NOW - days * 86_400_000).toISOString();

  it.each<[string, Partial<BackupInputs>, string, boolean]>([
    ["private window", { storage: "memory", entries: 50 }, "unsafe-storage", true],
    ["9 entries, no import", { entries: 9 }, "quiet", false],
    ["10 entries", { entries: 10 }, "first", true],
    ["an imported statement", { importChecked: true }, "first", true],
    ["statement lines waiting", { pendingStatementLines: 1 }, "first", true],
    ["an unreadable backup time", { lastAt: "soon", entries: 10 }, "first", true],
    ["stale, entries added since", { lastAt: daysAgo(7), entriesAtBackup: "4", entries: 5 }, "stale", true],
    ["stale, no entries since", { lastAt: daysAgo(30), entriesAtBackup: "5", entries: 5 }, "ok", false],
    ["stale, count at backup unknown", { lastAt: daysAgo(8), entries: 5 }, "stale", true],
    ["six days old", { lastAt: daysAgo(6), entriesAtBackup: "1", entries: 5 }, "ok", false],
    ["snoozed first", { entries: 10, snoozedUntil: NOW + 1 }, "first", false],
  ])("%s → %s", (_, over, kind, banner) => {
    const nudge = backupNudge({ ...base, ...over });
    expect([nudge.kind, nudge.banner]).toEqual([kind, banner]);
  });

  it.each<[string, Partial<BackupInputs>, boolean, string | null]>([
    ["a new book", { kept: false }, true, "Not backed up"],
    ["one due its first backup", { kept: false, entries: 10 }, true, "Not backed up"],
    ["a stale one", { kept: false, lastAt: daysAgo(8), entries: 5 }, true, "Backed up 8 days ago"],
    ["one backed up lately", { kept: false, lastAt: daysAgo(1), entriesAtBackup: "1", entries: 2 }, false, "Backed up yesterday"],
    ["a snoozed one", { kept: false, snoozedUntil: NOW + 1 }, false, "Not backed up"],
  ])("a browser that won't keep %s says so, with the backup as the way to keep it", (_, over, banner, chip) => {
    const nudge = backupNudge({ ...base, storage: "opfs-sahpool", ...over });
    expect([nudge.banner, backupChipText(nudge)]).toEqual([banner, chip]);
    if (banner) expect([backupBannerTitle(nudge), backupBannerText(nudge)]).toEqual([
      "Your browser may clear these books",
      "It didn't promise to keep them on this device. A backup is how you keep them.",
    ]);
  });

  it("a browser that promised to keep the books adds nothing to the reminder", () => {
    for (const over of [{ entries: 3 }, { entries: 10 }, { lastAt: daysAgo(1), entriesAtBackup: "1", entries: 2 }]) {
      const kept = backupNudge({ ...base, storage: "opfs-sahpool", kept: true, ...over });
      expect(kept).toEqual(backupNudge({ ...base, storage: "opfs-sahpool", ...over }));
      expect(kept.evictable).toBeUndefined();
    }
  });

  it("'Later' keeps the banner away for three days", () => {
    localStorage.clear();
    const until = snoozeBackup("biz00001", NOW);
    expect(until).toBe(NOW + SNOOZE_MS);
    expect(localStorage.getItem(`${BACKUP_SNOOZED_UNTIL_KEY}:biz00001`)).toBe(String(until));
    const snoozedUntil = readBackupSnooze("biz00001");
    const at = (now: number) => backupNudge({ ...base, entries: 10, snoozedUntil, now }).banner;
    expect([at(NOW + SNOOZE_MS - 1), at(NOW + SNOOZE_MS + 1)]).toEqual([false, true]);
    expect(readBackupSnooze("other0001")).toBeNull();
  });

  it.each<[Partial<BackupInputs>, string | null]>([
    [{ entries: 3 }, null],
    [{ storage: "memory" }, null],
    [{ entries: 10 }, "Not backed up"],
    [{ lastAt: daysAgo(0), entriesAtBackup: "1", entries: 1 }, "Backed up today"],
    [{ lastAt: daysAgo(1), entriesAtBackup: "1", entries: 1 }, "Backed up yesterday"],
    [{ lastAt: daysAgo(9), entriesAtBackup: "1", entries: 2 }, "Backed up 9 days ago"],
  ])("chip for %j reads %s", (over, text) => {
    expect(backupChipText(backupNudge({ ...base, ...over }))).toBe(text);
  });
});
