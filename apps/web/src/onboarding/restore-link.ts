// The set-up wizard's "Restore a backup": the backups part plugs its restore dialog
// in at start; until it does, the link is not offered.
let opener: (() => void) | null = null;

export function setRestoreOpener(open: (() => void) | null): void {
  opener = open;
}

export function restoreOpener(): (() => void) | null {
  return opener;
}
