// "Restore your books": a backup file (or a cloud copy fetched as one), the
// passphrase or recovery key, and the restore into the open book. In replace mode
// it says plainly that the books here are replaced.
import { useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { PRODUCT_NAME } from "@/base/constants";
import { DbError } from "@/base/db-error";
import { openBackupFile } from "@/files/open";
import { Alert, AlertDescription, AlertTitle, Button, FieldError, ResponsiveDialog } from "@/kit";
import { errorMessage } from "@/notify/errors";
import { useSession } from "@/signin/session";
import { readBackupMeta } from "@/wasm/core";
import type { BackupMeta } from "@/wasm/sealing";
import { BACKUP_QUERY_ROOT, restoreBackup } from "./backup-actions";
import { CloudBackupError, cloudBackups, failureText } from "./cloud-api";
import { cloudCopyFileName, copiesToOffer, formatBackupTime, formatCopySize, type CloudCopy } from "./rules";
import { SecretField } from "./secret-field";
import { useBookClock } from "@/page/book-today";

const NOT_A_BACKUP = `This isn't a ${PRODUCT_NAME} backup file. Pick the .tavoro file.`;
const TYPE_SECRET = "Type your passphrase or recovery key";

interface ChosenBackup {
  bytes: Uint8Array;
  name: string;
  meta: BackupMeta;
}

export interface RestoreDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  /** The business whose books are replaced; absent when restoring into new books. */
  replacing?: string | null;
  onRestored?: () => void;
}

function chosenFrom(bytes: Uint8Array, name: string): ChosenBackup {
  try {
    return { bytes, name, meta: readBackupMeta(bytes) };
  } catch {
    throw new DbError(NOT_A_BACKUP, "INVALID_BACKUP");
  }
}

function CloudCopies({ replacing, onChosen }: { replacing: string | null; onChosen: (chosen: ChosenBackup) => void }) {
  const clock = useBookClock();
  const [fetching, setFetching] = useState<string | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const copies = useQuery({
    queryKey: [...BACKUP_QUERY_ROOT, "cloud", "all"],
    queryFn: () => cloudBackups.list(),
    retry: false,
    meta: { inlineError: true },
  });
  // A session that ended since it was read: no copies to offer.
  if (copies.error instanceof CloudBackupError && copies.error.code === "signed_out") return null;

  const use = async (copy: CloudCopy) => {
    setFetching(copy.name);
    setFailure(null);
    try {
      onChosen(chosenFrom(await cloudBackups.download(copy), cloudCopyFileName(copy.name)));
    } catch (error) {
      setFailure(failureText(error));
    } finally {
      setFetching(null);
    }
  };

  let list;
  if (copies.isPending) list = <p className="text-sm text-muted-foreground">Looking for cloud backups…</p>;
  else if (copies.error) list = <p className="text-sm text-destructive">{`Couldn't open your cloud backups. ${failureText(copies.error)}`}</p>;
  else {
    const offered = copiesToOffer(copies.data, replacing);
    list =
      offered.length === 0 ? (
        <p className="text-sm text-muted-foreground">No cloud backups yet.</p>
      ) : (
        <ul className="flex flex-col divide-y rounded-md border" aria-label="Cloud backups">
          {offered.map((copy) => (
            <li key={`${copy.businessId}/${copy.name}`} className="flex items-center justify-between gap-3 p-3">
              <div className="min-w-0">
                <p className="truncate text-sm font-medium">{copy.companyName || "Your books"}</p>
                <p className="text-xs text-muted-foreground">{`Made ${formatBackupTime(copy.createdAt, clock)} · ${formatCopySize(copy.size)}`}</p>
              </div>
              <Button size="sm" variant="outline" disabled={fetching !== null} onClick={() => void use(copy)}>
                Use this
              </Button>
            </li>
          ))}
        </ul>
      );
  }
  return (
    <section className="flex flex-col gap-2">
      <p className="text-center text-sm text-muted-foreground">or</p>
      <h3 className="text-sm font-medium">Choose a cloud backup</h3>
      {list}
      {failure && <p className="text-sm text-destructive">{failure}</p>}
    </section>
  );
}

export function RestoreDialog({ open, onOpenChange, replacing = null, onRestored }: RestoreDialogProps) {
  const clock = useBookClock();
  const [chosen, setChosen] = useState<ChosenBackup | null>(null);
  const [fileError, setFileError] = useState<string | null>(null);
  const [secret, setSecret] = useState("");
  const [shown, setShown] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [restoring, setRestoring] = useState(false);
  // Cloud copies are the signed-in account's; signed out there are none to offer.
  const { session } = useSession(open);

  const close = (next: boolean) => {
    if (restoring && !next) return;
    if (!next) {
      setChosen(null);
      setSecret("");
      setError(null);
      setFileError(null);
    }
    onOpenChange(next);
  };

  const pick = async () => {
    setFileError(null);
    setError(null);
    try {
      const file = await openBackupFile();
      if (!file) return;
      setChosen(chosenFrom(new Uint8Array(await file.arrayBuffer()), file.name));
    } catch (failure) {
      setChosen(null);
      setFileError(failure instanceof DbError && failure.message === NOT_A_BACKUP ? NOT_A_BACKUP : errorMessage(failure));
    }
  };

  const restore = async () => {
    if (!chosen) return;
    if (secret.trim() === "") {
      setError(TYPE_SECRET);
      return;
    }
    setError(null);
    setRestoring(true);
    try {
      await restoreBackup(chosen.bytes, secret, chosen.meta.companyName);
      setRestoring(false);
      close(false);
      onRestored?.();
    } catch (failure) {
      setError(errorMessage(failure));
      setRestoring(false);
    }
  };

  const replace = replacing !== null;
  const footer = (
    <Button variant={replace ? "destructive" : "default"} disabled={!chosen || restoring} onClick={() => void restore()}>
      {restoring ? "Restoring…" : replace ? "Replace my books" : "Restore my books"}
    </Button>
  );

  return (
    <ResponsiveDialog
      open={open}
      onOpenChange={close}
      title="Restore your books"
      description={`Open a .tavoro backup file, or a cloud backup, made with ${PRODUCT_NAME}.`}
      footer={footer}
      dismissible={!restoring}
    >
      <div className="flex flex-col gap-4">
        <section className="flex flex-col gap-2">
          <h3 className="text-sm font-medium">Backup file</h3>
          <p className="text-sm text-muted-foreground">Usually in Downloads, WhatsApp or Google Drive, named like tavoro-shop-2026-10-21.tavoro.</p>
          {chosen ? (
            <div className="rounded-md border p-3" data-slot="backup-found">
              <p className="text-sm font-medium">Backup found</p>
              <p className="text-sm">{chosen.meta.companyName || "Your books"}</p>
              <p className="text-xs text-muted-foreground">{`Made ${formatBackupTime(chosen.meta.createdAt, clock)}`}</p>
            </div>
          ) : null}
          <div>
            <Button variant="outline" disabled={restoring} onClick={() => void pick()}>
              {chosen ? "Choose another file" : "Choose a backup file"}
            </Button>
          </div>
          {fileError && <FieldError messages={[fileError]} />}
        </section>
        {!chosen && open && session && <CloudCopies replacing={replacing} onChosen={setChosen} />}
        {chosen && (
          <SecretField
            label="Passphrase or recovery key"
            value={secret}
            onChange={(next) => {
              setSecret(next);
              setError(null);
            }}
            shown={shown}
            onShownChange={setShown}
            error={error}
            autoComplete="off"
            autoFocus
          />
        )}
        {replace && chosen && (
          <Alert variant="destructive">
            <AlertTitle>This replaces the books on this phone</AlertTitle>
            <AlertDescription>
              {`Anything recorded here after ${formatBackupTime(chosen.meta.createdAt, clock)} will be gone. If you're not sure, back up these books first.`}
            </AlertDescription>
          </Alert>
        )}
      </div>
    </ResponsiveDialog>
  );
}
