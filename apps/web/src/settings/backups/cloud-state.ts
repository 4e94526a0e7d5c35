// The book's cloud copy settings (`cloud.backup`): whose copies these are, whether
// copies are switched off, and the time and fingerprint of the last copy.
import { CLOUD_BACKUP_META } from "@/base/constants";
import { db } from "@/engine/client";
import { parseJsonObject } from "@/page/meta";

export interface CloudBackupState {
  /** The business the copies belong to; set to the open one on the first write. */
  businessId: string | null;
  off: boolean;
  lastAt: string | null;
  fingerprint: string | null;
}

export function readCloudState(text: string | null | undefined): CloudBackupState | null {
  const value = parseJsonObject(text);
  if (!value) return null;
  const text_ = (key: string) => (typeof value[key] === "string" && value[key] !== "" ? (value[key] as string) : null);
  return { businessId: text_("businessId"), off: value.off === true, lastAt: text_("lastAt"), fingerprint: text_("fingerprint") };
}

/**
 * Cloud copies run unless switched off: a book protected before it had these
 * settings (none stored) makes them too.
 */
export function cloudCopiesOn(state: CloudBackupState | null): boolean {
  return state?.off !== true;
}

export async function loadCloudState(): Promise<CloudBackupState | null> {
  const stored = await db.getMeta(CLOUD_BACKUP_META);
  return readCloudState(typeof stored === "string" ? stored : null);
}

export async function saveCloudState(state: CloudBackupState, businessId: string): Promise<void> {
  const value = { ...state, businessId: state.businessId ?? businessId };
  await db.setMeta(CLOUD_BACKUP_META, JSON.stringify(value));
}
