// Saving a file the user asked for (exports, PDFs, backups): the desktop
// program's save dialog with a one-time grant for the chosen file, or a
// download in a browser.
import { DbError } from "@/base/db-error";
import { invoke, isDesktopHost } from "@/host/desktop";
import { FILE_TYPES, fileNameFor, type FileKind } from "./file-kinds";

export type { FileKind } from "./file-kinds";
export type FileContents = Blob | Uint8Array | ArrayBuffer | string;

export const MAX_SAVED_FILE_BYTES = 52_428_800;
export const FILE_TOO_LARGE = "This file is too large. Choose a file smaller than 50 MB.";
const DOWNLOAD_URL_LIFETIME_MS = 10_000;

/** The shell's answer to choose_file: null when the user cancelled. */
export interface FileGrant {
  token: string;
  name: string;
}

export function readFileGrant(value: unknown): FileGrant | null {
  if (typeof value !== "object" || value === null) return null;
  const { token, name } = value as Record<string, unknown>;
  return typeof token === "string" && token !== "" && typeof name === "string" ? { token, name } : null;
}

function asBlob(contents: FileContents, kind: FileKind): Blob {
  if (contents instanceof Blob) return contents;
  return new Blob([contents as BlobPart], { type: FILE_TYPES[kind] });
}

/** Saves through the desktop dialog; false when the user cancelled. */
export async function saveThroughDesktop(contents: Blob, suggestedName: string, kind: FileKind): Promise<boolean> {
  // Refused before the dialog opens: the user should not pick a place for a file that cannot be written.
  if (contents.size > MAX_SAVED_FILE_BYTES) throw new DbError(FILE_TOO_LARGE, "TOO_LARGE");
  const grant = readFileGrant(await invoke("choose_file", { kind, access: "write", suggestedName }));
  if (grant === null) return false;
  const bytes = new Uint8Array(await contents.arrayBuffer());
  await invoke("write_selected_file", bytes, { "x-file-token": grant.token });
  return true;
}

/** Offers the file as a download; the browser asks or saves as it is set to. */
export function downloadFile(contents: Blob, name: string): void {
  const address = URL.createObjectURL(contents);
  const link = document.createElement("a");
  link.href = address;
  link.download = name;
  link.rel = "noopener";
  link.style.display = "none";
  document.body.append(link);
  link.click();
  link.remove();
  // Released later: some browsers read the address after the click returns.
  setTimeout(() => URL.revokeObjectURL(address), DOWNLOAD_URL_LIFETIME_MS);
}

/**
 * Saves a file the user asked for. Answers true when saved (or handed to the
 * browser's downloads), false when the user cancelled the dialog.
 */
export async function saveFile(contents: FileContents, suggestedName: string, kind: FileKind): Promise<boolean> {
  const blob = asBlob(contents, kind);
  const name = fileNameFor(suggestedName, kind);
  if (isDesktopHost()) return saveThroughDesktop(blob, name, kind);
  downloadFile(blob, name);
  return true;
}
