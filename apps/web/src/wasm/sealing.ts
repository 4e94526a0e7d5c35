// The backup sealing module: encrypted backup files of a whole book and the key
// slots inside them, compiled from the engine core's sealing code. Loaded on the
// first call; each call then runs in the page and answers a promise, failing with
// a DbError: WRONG_SECRET when the passphrase or recovery key does not open the
// file, INVALID_BACKUP when the file is not an intact backup. Bytes cross into
// and out of the module's memory as they are (see CompiledModule.requestBytes).
import { sealingModuleUrl } from "./asset-urls";
import { type CompiledModule, loadOnce, startModule } from "./module-loader";

/** The readable header of a backup file. */
export interface BackupMeta {
  createdAt: string;
  appVersion: string;
  packId: string;
  companyName: string;
}

let started: CompiledModule | undefined;

// The warm-up runs the hot loops briefly (a fraction of a second) so the first
// backup runs at the engine's faster tier: cold, it took two to three times as long.
const load = loadOnce(async () => {
  const module = await startModule(sealingModuleUrl, "sealing_request");
  module.requestBytes("warmUp", [], new Uint8Array());
  started = module;
});

/**
 * Starts the sealing module; once per page, and a failed start may be retried. A
 * page that will seal or open a backup may call it early (when it opens) so the
 * start is not part of the wait.
 */
export function loadSealing(): Promise<void> {
  return load();
}

async function call(name: string, args: unknown[], input: Uint8Array): Promise<Uint8Array<ArrayBuffer>> {
  await load();
  // Set by the load that just succeeded.
  const module = started as CompiledModule;
  try {
    return module.requestBytes(name, args, input);
  } finally {
    // A module that trapped (a file asking for more memory than the page could
    // get, say) is dropped with its memory; the next call starts a fresh one.
    if (module.stopped && started === module) {
      started = undefined;
      load.forget();
    }
  }
}

/** The book sealed so that either the passphrase or the recovery key opens it. */
export function encryptBackup(
  book: Uint8Array,
  meta: BackupMeta,
  passphrase: string,
  recoveryKey: string,
): Promise<Uint8Array<ArrayBuffer>> {
  const header = {
    createdAt: meta.createdAt,
    appVersion: meta.appVersion,
    packId: meta.packId,
    companyName: meta.companyName,
  };
  return call("encryptBackup", [header, passphrase, recoveryKey], book);
}

/** The book's bytes; the secret is the passphrase or the recovery key (any case). */
export function decryptBackup(file: Uint8Array, secret: string): Promise<Uint8Array<ArrayBuffer>> {
  return call("decryptBackup", [secret], file);
}

/** A key slot: the 32-byte data key sealed under an Argon2id key of the secret. */
export function wrapKey(dataKey: Uint8Array, secret: string): Promise<Uint8Array<ArrayBuffer>> {
  return call("wrapKey", [secret], dataKey);
}

/** The data key of a slot; WRONG_SECRET when the secret does not open it. */
export function unwrapKey(wrapped: Uint8Array, secret: string): Promise<Uint8Array<ArrayBuffer>> {
  return call("unwrapKey", [secret], wrapped);
}
