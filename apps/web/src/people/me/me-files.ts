// A file the engine made for the employee (a payslip, a P9, a letter, their data), saved
// under the name the engine gave it, and a document HR stored. The bytes are only ever
// downloaded, never shown.
import { attachmentBlob, attachmentBytes } from "@/files/attachment-view";
import { downloadFile } from "@/files/save";
import { attempt } from "../people-write";
import type { HrFile } from "./me-types";

export async function saveHrFile(make: () => Promise<unknown>): Promise<void> {
  const file = (await attempt(make)) as HrFile;
  downloadFile(attachmentBlob(attachmentBytes(file.bytes)).blob, file.name);
}

// A stored document is handed over as its own bytes say, never as the type it was stored
// with: a picture keeps its kind, anything else is only ever saved.
const EXTENSIONS: Record<string, string> = { "image/png": ".png", "image/jpeg": ".jpg", "image/gif": ".gif", "image/webp": ".webp" };

/** A document someone uploaded (an ID copy, a certificate), saved under its title. */
export async function saveDocumentFile(read: () => Promise<unknown>): Promise<void> {
  const file = (await attempt(read)) as HrFile;
  const { view, blob } = attachmentBlob(attachmentBytes(file.bytes));
  downloadFile(blob, `${file.name}${view.opens === "image" ? EXTENSIONS[view.type] : ""}`);
}

/** A button's handler: the refusal is already told in a toast. */
export const saveQuietly = (make: () => Promise<unknown>) => () => void saveHrFile(make).catch(() => undefined);
