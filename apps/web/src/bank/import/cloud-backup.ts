// Asks the cloud backup to run after an import that added lines; nothing to ask until the
// backups screen brings its runner.
export function cloudBackupAfterImport(_added: number): void {}
