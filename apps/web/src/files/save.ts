// stand-in until its owner's module lands
// Saving files: the desktop save dialog, or a browser download.

export type SaveKind = "pdf" | "spreadsheet" | "csv" | "backup" | (string & {});

export function saveFile(_contents: Blob, _suggestedName: string, _kind: SaveKind): Promise<boolean> {
  return Promise.reject(new Error("Saving files is not available."));
}
