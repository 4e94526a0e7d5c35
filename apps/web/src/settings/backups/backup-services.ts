// What the backups part plugs into the rest of the page at start: the cloud copy
// runner's slot, the frame's "Back up now", the import that wakes the runner, and
// the restore dialog of the set-up wizard and of books that cannot be opened. The
// work itself loads when first used.
import { setBookContext } from "@/page/book-context";
import { listenForImports } from "@/bank/import/cloud-backup";
import { registerEntryPoint } from "@/page/entry-points";
import { registerRunner } from "@/page/runners";
import { toast } from "@/notify/notify";
import { setRestoreOpener } from "@/onboarding/restore-link";

const loadActions = () => import("./backup-actions");
const loadLauncher = () => import("./restore-launcher");

function startRunner(): () => void {
  let stop: (() => void) | null = null;
  let stopped = false;
  void loadActions().then((actions) => {
    if (!stopped) stop = actions.startCloudCopies();
  });
  return () => {
    stopped = true;
    stop?.();
  };
}

async function backUpNow(): Promise<void> {
  const { runBackup } = await loadActions();
  if ((await runBackup("auto")) === "not-set-up") {
    toast.warning("Set up backups first", { description: "Protect your books on this device in Settings → Backups." });
  }
}

function openRestore(): void {
  void loadLauncher().then(({ launchRestore }) => launchRestore());
}

export function installBackupServices(): void {
  registerRunner("cloudBackups", startRunner);
  registerEntryPoint("backupNow", () => void backUpNow());
  listenForImports((added) => void loadActions().then((actions) => actions.cloudCopiesImported(added)));
  setBookContext({ openRestore });
  setRestoreOpener(openRestore);
}
