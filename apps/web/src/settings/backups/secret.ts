// The backup protection of a book (`backup.secret`): the passphrase and recovery key
// that let backups and cloud copies run without asking. The book keeps them sealed
// with a key only this device holds; a plain value of an older book is read and
// sealed again, and one sealed elsewhere (a restored or moved book) reads as not set
// up here, so the page asks to protect the books again.
import { openSecret, sealSecret, type Sealer } from "@/device/secret-sealer";
import { db } from "@/engine/client";
import { BACKUP_SECRET_META } from "@/page/backup-state";

export interface BackupSecret {
  passphrase: string;
  recoveryKey: string;
}

export type SecretState = { kind: "none" } | { kind: "elsewhere" } | { kind: "set"; secret: BackupSecret };

export interface SecretDeps {
  getMeta: (key: string) => Promise<unknown>;
  setMeta: (key: string, value: string) => Promise<unknown>;
  /** The device's sealer; the page's own when absent. */
  sealer?: Sealer;
}

const engineMeta: SecretDeps = {
  getMeta: (key) => db.getMeta(key),
  setMeta: (key, value) => db.setMeta(key, value),
};

function parseSecret(text: string): BackupSecret | null {
  try {
    const value = JSON.parse(text) as Partial<BackupSecret> | null;
    if (typeof value?.passphrase !== "string" || typeof value.recoveryKey !== "string") return null;
    if (value.passphrase === "" || value.recoveryKey === "") return null;
    return { passphrase: value.passphrase, recoveryKey: value.recoveryKey };
  } catch {
    return null;
  }
}

export async function readBackupSecret(businessId: string, deps: SecretDeps = engineMeta): Promise<SecretState> {
  const stored = await deps.getMeta(BACKUP_SECRET_META);
  if (typeof stored !== "string" || stored === "") return { kind: "none" };
  const opened = await openSecret(businessId, BACKUP_SECRET_META, stored, deps.sealer);
  const secret = opened ? parseSecret(opened.plain) : null;
  if (!opened || !secret) return { kind: "elsewhere" };
  if (opened.needsReseal) await writeBackupSecret(businessId, secret, deps);
  return { kind: "set", secret };
}

export async function writeBackupSecret(businessId: string, secret: BackupSecret, deps: SecretDeps = engineMeta): Promise<void> {
  const sealed = await sealSecret(businessId, BACKUP_SECRET_META, JSON.stringify(secret), deps.sealer);
  await deps.setMeta(BACKUP_SECRET_META, sealed);
}
