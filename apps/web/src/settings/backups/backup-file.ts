// Making a backup file of the open book (the whole book sealed with the backup
// passphrase and recovery key under a readable header), handing it to the user
// (saved, or shared through the system share sheet), and noting it was made.
import { APP_VERSION, BACKUP_ENTRIES_META, BACKUP_LAST_AT_META, PRODUCT_NAME } from "@/base/constants";
import { DbError } from "@/base/db-error";
import { recordEvent } from "@/base/telemetry";
import { activeBusinessId } from "@/device/businesses";
import { db } from "@/engine/client";
import { isDesktopHost } from "@/host/desktop";
import { saveFile } from "@/files/save";
import { encryptBackup, type BackupMeta } from "@/wasm/sealing";
import { backupFileName } from "./rules";
import { readBackupSecret } from "./secret";

export const SET_UP_FIRST = "Set up backups first";
const SHARE_TITLE = `${PRODUCT_NAME} backup`;
const SHARE_TEXT = `My ${PRODUCT_NAME} backup (encrypted). Keep it safe.`;
const BACKUP_TYPE = "application/octet-stream";

export interface BackupFile {
  bytes: Uint8Array;
  name: string;
  meta: BackupMeta;
}

export type BackupTarget = "file" | "share" | "cloud";

interface OpenCompany {
  name: string;
  packId: string;
}

async function openCompany(): Promise<OpenCompany> {
  const status = (await db.status()) as { company?: OpenCompany | null };
  const company = status.company;
  if (!company) throw new DbError("Set up your business first", "INVALID_INPUT");
  return company;
}

/** The sealed book, its header and the name it is saved under. */
export async function makeBackupFile(now: () => Date = () => new Date()): Promise<BackupFile> {
  const protection = await readBackupSecret(activeBusinessId());
  if (protection.kind !== "set") throw new DbError(SET_UP_FIRST, "INVALID_INPUT");
  const company = await openCompany();
  const book = (await db.exportDatabase()) as Uint8Array;
  const meta: BackupMeta = {
    createdAt: now().toISOString(),
    appVersion: APP_VERSION,
    packId: company.packId,
    companyName: company.name,
  };
  const bytes = await encryptBackup(book, meta, protection.secret.passphrase, protection.secret.recoveryKey);
  return { bytes, name: backupFileName(company.name, meta.createdAt), meta };
}

function asFile(backup: BackupFile): File {
  return new File([backup.bytes as BlobPart], backup.name, { type: BACKUP_TYPE });
}

/** The device can hand files to other apps (phones, some desktops); never inside the desktop program. */
export function canShareBackup(): boolean {
  if (isDesktopHost() || typeof navigator.canShare !== "function") return false;
  try {
    return navigator.canShare({ files: [new File([new Uint8Array(1)], "backup.tavoro", { type: BACKUP_TYPE })] });
  } catch {
    return false;
  }
}

/** Saves the file; false when the user cancelled the dialog. */
export function saveBackupFile(backup: BackupFile): Promise<boolean> {
  return saveFile(backup.bytes, backup.name, "backup");
}

export type ShareOutcome = "shared" | "saved" | "cancelled";

/** Shares the file; where sharing is refused, saves it instead. */
export async function shareBackupFile(backup: BackupFile): Promise<ShareOutcome> {
  const file = asFile(backup);
  if (!canShareBackup() || !navigator.canShare({ files: [file] })) {
    return (await saveBackupFile(backup)) ? "saved" : "cancelled";
  }
  try {
    await navigator.share({ files: [file], title: SHARE_TITLE, text: SHARE_TEXT });
    return "shared";
  } catch (error) {
    const name = (error as { name?: unknown } | null)?.name;
    if (name === "AbortError") return "cancelled";
    if (name === "NotAllowedError") return (await saveBackupFile(backup)) ? "saved" : "cancelled";
    throw error;
  }
}

function localToday(at: Date): string {
  const pad = (n: number) => String(n).padStart(2, "0");
  return `${at.getFullYear()}-${pad(at.getMonth() + 1)}-${pad(at.getDate())}`;
}

/** Notes the backup in the book: its time and the entry count then. */
export async function noteBackupMade(target: BackupTarget, at: Date = new Date()): Promise<void> {
  const counts = (await db.counts({ today: localToday(at) })) as { entries?: number };
  await db.setMeta(BACKUP_LAST_AT_META, at.toISOString());
  await db.setMeta(BACKUP_ENTRIES_META, String(counts.entries ?? 0));
  recordEvent("backup_created", { target });
}
