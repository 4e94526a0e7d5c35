// Opening a file the user picks: a backup through the desktop program's open
// dialog and a one-time read grant, or the browser's file picker.
import { BACKUP_EXTENSION } from "@/base/constants";
import { DbError } from "@/base/db-error";
import { bytesFromBase64 } from "@/engine/hosts/bytes";
import { invoke, isDesktopHost } from "@/host/desktop";
import { readFileGrant } from "./save";

export const FILE_UNREADABLE = "This file could not be read. Try again.";
const BACKUP_TYPE = "application/octet-stream";

/** The bytes of a shell reply: bytes, an array buffer, or an object with base64 `data`. */
export function replyBytes(value: unknown): Uint8Array | null {
  if (value instanceof Uint8Array) return value;
  if (value instanceof ArrayBuffer) return new Uint8Array(value);
  if (ArrayBuffer.isView(value)) return new Uint8Array(value.buffer, value.byteOffset, value.byteLength);
  if (typeof value === "object" && value !== null) {
    const data = (value as { data?: unknown }).data;
    if (typeof data === "string") return bytesFromBase64(data);
  }
  return null;
}

/** The chosen backup file, or null when the user cancelled (desktop program). */
export async function openBackupThroughDesktop(): Promise<File | null> {
  const grant = readFileGrant(await invoke("choose_file", { kind: "backup", access: "read" }));
  if (grant === null) return null;
  const bytes = replyBytes(await invoke("read_selected_file", { token: grant.token }));
  if (bytes === null || bytes.length === 0) throw new DbError(FILE_UNREADABLE, "INVALID_RESPONSE");
  return new File([bytes as BlobPart], grant.name, { type: BACKUP_TYPE });
}

/** The browser's file picker; null when the user closed it without a choice. */
export function pickFile(accept: string): Promise<File | null> {
  return new Promise((resolve) => {
    const input = document.createElement("input");
    input.type = "file";
    input.accept = accept;
    input.style.display = "none";
    const finish = (file: File | null) => {
      input.remove();
      resolve(file);
    };
    input.addEventListener("change", () => finish(input.files?.[0] ?? null), { once: true });
    input.addEventListener("cancel", () => finish(null), { once: true });
    document.body.append(input);
    input.click();
  });
}

/** A backup file to restore from: the desktop dialog, or the browser's picker. */
export function openBackupFile(): Promise<File | null> {
  return isDesktopHost() ? openBackupThroughDesktop() : pickFile(BACKUP_EXTENSION);
}
