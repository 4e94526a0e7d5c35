// Asks the cloud backup to run after an import that added lines. The backups part
// plugs its runner in at start; until it does, nothing is asked.
type ImportListener = (added: number) => void;

let listener: ImportListener | null = null;

/** Plugs in what hears of imports; returns the unplugging. */
export function listenForImports(next: ImportListener): () => void {
  listener = next;
  return () => {
    if (listener === next) listener = null;
  };
}

export function cloudBackupAfterImport(added: number): void {
  listener?.(added);
}
