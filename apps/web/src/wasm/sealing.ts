// The backup sealing module: encrypted backup files of a whole book and the key
// slots inside them, compiled from the engine core's sealing code. Loaded on the
// first call; each call then runs in the page and answers a promise, failing with
// a DbError: WRONG_SECRET when the passphrase or recovery key does not open the
// file, INVALID_BACKUP when the file is not an intact backup.
import { DbError } from "@/base/db-error";
import { ENGINE_NOT_STARTED, loadOnce } from "./module-loader";

/** The readable header of a backup file. */
export interface BackupMeta {
  createdAt: string;
  appVersion: string;
  packId: string;
  companyName: string;
}

const load = loadOnce<void>(async () => {
  throw new DbError(ENGINE_NOT_STARTED, "ENGINE_NOT_STARTED");
});

/** Starts the sealing module; once per page, and a failed start may be retried. */
export function loadSealing(): Promise<void> {
  return load();
}

/** The book sealed so that either the passphrase or the recovery key opens it. */
export async function encryptBackup(
  book: Uint8Array,
  meta: BackupMeta,
  passphrase: string,
  recoveryKey: string,
): Promise<Uint8Array> {
  await load();
  void [book, meta, passphrase, recoveryKey];
  throw new DbError(ENGINE_NOT_STARTED, "ENGINE_NOT_STARTED");
}

/** The book's bytes; the secret is the passphrase or the recovery key (any case). */
export async function decryptBackup(file: Uint8Array, secret: string): Promise<Uint8Array> {
  await load();
  void [file, secret];
  throw new DbError(ENGINE_NOT_STARTED, "ENGINE_NOT_STARTED");
}

/** A key slot: the 32-byte data key sealed under an Argon2id key of the secret. */
export async function wrapKey(dataKey: Uint8Array, secret: string): Promise<Uint8Array> {
  await load();
  void [dataKey, secret];
  throw new DbError(ENGINE_NOT_STARTED, "ENGINE_NOT_STARTED");
}

/** The data key of a slot; WRONG_SECRET when the secret does not open it. */
export async function unwrapKey(wrapped: Uint8Array, secret: string): Promise<Uint8Array> {
  await load();
  void [wrapped, secret];
  throw new DbError(ENGINE_NOT_STARTED, "ENGINE_NOT_STARTED");
}
