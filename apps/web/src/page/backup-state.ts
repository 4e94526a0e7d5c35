// The backup nudge of the open book as the frame, the home screen and the settings
// list show it: read from the book's backup settings and its counts, snoozed per
// business on this device.
import { useCallback, useMemo, useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { BACKUP_ENTRIES_META, BACKUP_LAST_AT_META, CLOUD_BACKUP_META } from "@/base/constants";
import { activeBusinessId } from "@/device/businesses";
import { askToKeepBooks } from "@/device/storage";
import { isDesktopHost } from "@/host/desktop";
import { backupNudge, readBackupSnooze, snoozeBackup, type BackupNudge } from "./backup-nudge";
import type { FrameData } from "./frame-context";
import { useMetaValues } from "./meta";

export const BACKUP_SECRET_META = "backup.secret";
export const CHECKLIST_IMPORT_META = "checklist.import";
const BACKUP_META_KEYS = [BACKUP_LAST_AT_META, BACKUP_ENTRIES_META, BACKUP_SECRET_META, CHECKLIST_IMPORT_META, CLOUD_BACKUP_META];

/** The backup nudge of the open book; undefined until its inputs are read. */
export function useBackupNudge(frame: Omit<FrameData, "quick">): {
  nudge: BackupNudge | undefined;
  lastAt: string | null | undefined;
  snooze: () => void;
} {
  const businessId = activeBusinessId();
  // Cloud books are backed up by the service, and their server refuses this
  // device's backup keys (`backup.secret`, `cloud.*`): they have no nudge.
  const enabled = !!frame.status?.company && frame.offers("getMeta") && !frame.isCloud;
  const meta = useMetaValues(BACKUP_META_KEYS, enabled);
  const [snoozedUntil, setSnoozedUntil] = useState(() => readBackupSnooze(businessId));
  const [now, setNow] = useState(() => Date.now());
  // Asked of the browser, not the network: offline too.
  const kept = useQuery({
    queryKey: ["device", "keepsBooks"],
    queryFn: askToKeepBooks,
    enabled: enabled && !isDesktopHost() && frame.status?.storage !== "memory",
    staleTime: Infinity,
    networkMode: "always",
  }).data;
  const loaded = BACKUP_META_KEYS.every((key) => meta[key] !== undefined);
  const nudge = useMemo(() => {
    if (!frame.status || (!loaded && frame.status.storage !== "memory")) return undefined;
    if (!frame.counts && frame.status.storage !== "memory") return undefined;
    return backupNudge({
      storage: frame.status.storage,
      lastAt: meta[BACKUP_LAST_AT_META] ?? null,
      entriesAtBackup: meta[BACKUP_ENTRIES_META] ?? null,
      secretSet: !!meta[BACKUP_SECRET_META],
      importChecked: !!meta[CHECKLIST_IMPORT_META],
      entries: frame.counts?.entries ?? 0,
      pendingStatementLines: frame.counts?.pendingStatementLines ?? 0,
      snoozedUntil,
      now,
      kept: kept ?? null,
    });
  }, [frame.status, frame.counts, loaded, meta, snoozedUntil, now, kept]);
  const snooze = useCallback(() => {
    const at = Date.now();
    setNow(at);
    setSnoozedUntil(snoozeBackup(businessId, at));
  }, [businessId]);
  return { nudge, lastAt: meta[BACKUP_LAST_AT_META], snooze };
}
