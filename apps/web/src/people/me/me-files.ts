// A file the engine made for the employee (a payslip, a P9, a letter, their data), saved
// under the name the engine gave it. The bytes are only ever downloaded, never shown.
import { attachmentBlob, attachmentBytes } from "@/files/attachment-view";
import { downloadFile } from "@/files/save";
import { attempt } from "../people-write";
import type { HrFile } from "./me-types";

export async function saveHrFile(make: () => Promise<unknown>): Promise<void> {
  const file = (await attempt(make)) as HrFile;
  downloadFile(attachmentBlob(attachmentBytes(file.bytes)).blob, file.name);
}

/** A button's handler: the refusal is already told in a toast. */
export const saveQuietly = (make: () => Promise<unknown>) => () => void saveHrFile(make).catch(() => undefined);
