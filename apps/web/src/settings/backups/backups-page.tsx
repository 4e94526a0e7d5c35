// /settings/backups: the book's backups (protection, files), its cloud copies and
// restoring a backup over it. Cloud books are backed up by the service: their page
// says so and offers nothing of this device's.
import { useEffect, useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { useNavigate, useSearch } from "@tanstack/react-router";
import { BACKUP_LAST_AT_META, CLOUD_BACKUP_META } from "@/base/constants";
import { AccountantPackCard } from "@/pack";
import { DbError } from "@/base/db-error";
import { activeBusinessId } from "@/device/businesses";
import { isDesktopHost } from "@/host/desktop";
import { storageInfo } from "@/device/storage";
import { useFrame } from "@/page/frame-context";
import { useMetaValues } from "@/page/meta";
import { Badge, Button, Card, CardAction, CardContent, CardDescription, CardFooter, CardHeader, CardTitle, useConfirm } from "@/kit";
import { errorMessage } from "@/notify/errors";
import { toast } from "@/notify/notify";
import { SettingsFrame } from "@/settings/frame/settings-frame";
import { useSession } from "@/signin/session";
import { canShareBackup } from "./backup-file";
import {
  BACKUP_QUERY_ROOT,
  backUpToCloud,
  deleteCloudCopies,
  reportBackupFailure,
  runBackup,
  setCloudCopies,
  useBackupBusy,
} from "./backup-actions";
import { CloudBackupError, SIGNED_OUT_WAIT, cloudBackups } from "./cloud-api";
import { cloudCopiesOn, readCloudState, type CloudBackupState } from "./cloud-state";
import { ProtectDialog } from "./protect-dialog";
import { RestoreDialog } from "./restore-dialog";
import { copiesKept, deletedCopies, formatBackupTime } from "./rules";
import { useProtection } from "./use-protection";
import { useBookClock } from "@/page/book-today";

const MB = 1024 * 1024;

function StorageLine({ storage }: { storage: string }) {
  const info = useQuery({ queryKey: [...BACKUP_QUERY_ROOT, "storage"], queryFn: storageInfo, enabled: !isDesktopHost() });
  if (isDesktopHost()) return null;
  if (storage === "memory") return <p className="text-sm text-destructive">This browser can't store your books. Use Chrome, not a private tab.</p>;
  const lines: string[] = [];
  if (info.data && !info.data.persisted) lines.push("Your browser may clear these books when space runs low. Install the app.");
  if (info.data?.usageBytes != null) lines.push(`${Math.max(1, Math.round(info.data.usageBytes / MB))} MB used`);
  return (
    <>
      {lines.map((line) => (
        <p key={line} className="text-sm text-muted-foreground">
          {line}
        </p>
      ))}
    </>
  );
}

// A locked keyring, or a browser that keeps no keys, says so in its own words.
function protectionFailure(error: unknown): string {
  return error instanceof DbError && error.code === "KEYCHAIN_UNAVAILABLE" ? error.message : errorMessage(error);
}

interface YourBackupsProps {
  protection: string | undefined;
  /** Reading the protection failed: its reason, and reading it again. */
  failure: { error: unknown; retry: () => void } | null;
  lastAt: string | null | undefined;
  storage: string;
  /** The engine exports the book (a backup can be made at all). */
  exports: boolean;
  onProtect: () => void;
}

function YourBackupsCard({ protection, failure, lastAt, storage, exports, onProtect }: YourBackupsProps) {
  const busy = useBackupBusy();
  const clock = useBookClock();
  const setUp = protection === "set";
  return (
    <Card data-slot="your-backups">
      <CardHeader>
        <CardTitle>Your backups</CardTitle>
        <CardDescription>{lastAt ? `Last backup: ${formatBackupTime(lastAt, clock)}` : "No backup yet"}</CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-1">
        {protection === "elsewhere" && (
          <p className="text-sm">These books were protected on another device. Protect them again to back them up here.</p>
        )}
        {failure && <p className="text-sm text-destructive">{protectionFailure(failure.error)}</p>}
        <StorageLine storage={storage} />
      </CardContent>
      <CardFooter className="flex flex-wrap gap-2">
        {failure ? (
          <Button variant="outline" onClick={failure.retry}>
            Try again
          </Button>
        ) : protection === undefined || !exports ? null : setUp ? (
          <>
            {canShareBackup() && (
              <Button variant="outline" disabled={busy} onClick={() => void runBackup("share")}>
                Back up to my WhatsApp or Google Drive
              </Button>
            )}
            <Button disabled={busy} onClick={() => void runBackup("save")}>
              Save a backup file
            </Button>
          </>
        ) : (
          <Button onClick={onProtect}>Protect your books</Button>
        )}
      </CardFooter>
    </Card>
  );
}

interface CloudCardProps {
  /** Backups are protected here; undefined while that is not known (read, or failed to read). */
  setUp: boolean | undefined;
  state: CloudBackupState | null;
}

function CloudCard({ setUp, state }: CloudCardProps) {
  const businessId = activeBusinessId();
  const busy = useBackupBusy();
  const clock = useBookClock();
  const [working, setWorking] = useState(false);
  const { ask, element } = useConfirm();
  const on = setUp === true && cloudCopiesOn(state);
  const { session, loading } = useSession(on);
  const copies = useQuery({
    queryKey: [...BACKUP_QUERY_ROOT, "cloud", "business", state?.businessId ?? businessId],
    queryFn: () => cloudBackups.list(state?.businessId ?? businessId),
    enabled: on && !!session,
    retry: false,
    meta: { inlineError: true },
  });
  const act = async (work: () => Promise<void>) => {
    setWorking(true);
    try {
      await work();
    } catch (error) {
      reportBackupFailure(error);
    } finally {
      setWorking(false);
    }
  };
  const confirmDelete = async () => {
    const yes = await ask({
      title: "Delete your cloud backups?",
      description: "Every cloud copy is deleted and cloud backup switches off.",
      confirmLabel: "Delete cloud backups",
      destructive: true,
    });
    if (yes) {
      await act(async () => {
        toast.success(deletedCopies(await deleteCloudCopies()));
      });
    }
  };

  // Switched off, the badge says it all.
  let line: string | null = null;
  if (setUp === false) line = "Protect your books first.";
  else if (on) {
    line = state?.lastAt ? `Last cloud backup ${formatBackupTime(state.lastAt, clock)}` : "No cloud backup yet";
    if (copies.data) line += ` · ${copiesKept(copies.data.length)}`;
  }
  const signedOut =
    on && !loading && (!session || (copies.error instanceof CloudBackupError && copies.error.code === "signed_out"))
      ? SIGNED_OUT_WAIT
      : null;
  return (
    <Card data-slot="cloud-backup">
      <CardHeader>
        <CardTitle>Cloud backup</CardTitle>
        {line && <CardDescription>{line}</CardDescription>}
        {setUp && (
          <CardAction>
            <Badge variant={on ? "success" : "secondary"}>{on ? "On" : "Off"}</Badge>
          </CardAction>
        )}
      </CardHeader>
      {signedOut && (
        <CardContent>
          <p className="text-sm text-muted-foreground">{signedOut}</p>
        </CardContent>
      )}
      {setUp && (
        <CardFooter className="flex flex-wrap gap-2">
          {on && (
            <Button disabled={busy || working} onClick={() => void backUpToCloud()}>
              Back up now
            </Button>
          )}
          <Button variant="outline" disabled={working} onClick={() => void act(() => setCloudCopies(!on))}>
            {on ? "Switch off" : "Switch on"}
          </Button>
          <Button variant="ghost" disabled={working} onClick={() => void confirmDelete()}>
            Delete my cloud backups
          </Button>
        </CardFooter>
      )}
      {element}
    </Card>
  );
}

function RestoreCard({ onRestore }: { onRestore: () => void }) {
  return (
    <Card data-slot="restore">
      <CardHeader>
        <CardTitle>Restore from a backup</CardTitle>
        <CardDescription>Replace the books on this device with a backup file or a cloud backup.</CardDescription>
      </CardHeader>
      <CardFooter>
        <Button variant="outline" onClick={onRestore}>
          Restore from a backup
        </Button>
      </CardFooter>
    </Card>
  );
}

export function BackupsPage() {
  const frame = useFrame();
  const navigate = useNavigate();
  const search = useSearch({ strict: false }) as { protect?: boolean };
  const device = !frame.isCloud;
  const protection = useProtection(device && frame.offers("getMeta"));
  const meta = useMetaValues([BACKUP_LAST_AT_META, CLOUD_BACKUP_META], device);
  const cloudState = readCloudState(meta[CLOUD_BACKUP_META]);
  // Opened whenever the address asks, also on a page already showing; the address
  // then drops it, so a reload or Back does not open it again.
  const asked = device && search.protect === true;
  const [protecting, setProtecting] = useState(asked);
  const [answered, setAnswered] = useState(asked);
  if (asked !== answered) {
    setAnswered(asked);
    if (asked) setProtecting(true);
  }
  useEffect(() => {
    if (search.protect) void navigate({ to: "/settings/backups", search: {}, replace: true });
  }, [search.protect, navigate]);
  const [restoring, setRestoring] = useState(false);

  return (
    <SettingsFrame title="Backups" description="Keep a copy of your books somewhere safe">
      {device ? (
        <>
          <YourBackupsCard
            protection={protection.data}
            failure={protection.error ? { error: protection.error, retry: () => void protection.refetch() } : null}
            lastAt={meta[BACKUP_LAST_AT_META]}
            storage={frame.status?.storage ?? ""}
            exports={frame.offers("exportDatabase") && frame.offers("setMeta")}
            onProtect={() => setProtecting(true)}
          />
          <CloudCard
            setUp={protection.data === undefined ? undefined : protection.data === "set" && frame.offers("exportDatabase")}
            state={cloudState}
          />
          <AccountantPackCard />
          {frame.offers("importDatabase") && <RestoreCard onRestore={() => setRestoring(true)} />}
          <ProtectDialog open={protecting} onOpenChange={setProtecting} />
          <RestoreDialog
            open={restoring}
            onOpenChange={setRestoring}
            // The business the cloud copies were made under, which may be an earlier id of these books.
            replacing={cloudState?.businessId ?? activeBusinessId()}
            onRestored={() => void navigate({ to: "/" })}
          />
        </>
      ) : (
        <Card>
          <CardHeader>
            <CardTitle>Your backups</CardTitle>
            <CardDescription>Cloud books are backed up for you by Tavoro Cloud.</CardDescription>
          </CardHeader>
        </Card>
      )}
    </SettingsFrame>
  );
}
