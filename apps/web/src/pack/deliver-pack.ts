// Handing the pack over: the system share sheet where the device shares files, else
// the desktop's save dialog or a browser download through the files module.
import { DbError } from "@/base/db-error";
import { saveFile } from "@/files/save";
import { isDesktopHost } from "@/host/desktop";
import { errorMessage, formMessage } from "@/notify/errors";
import { toast } from "@/notify/notify";
import { TOO_MANY_ROWS } from "@/kit/export/run-export";
import { FILE_TOO_LARGE_FOR_ZIP, TOO_MANY_FILES } from "@/kit/export/zip";
import { NO_BOOKS_OPEN, PACK_MIME } from "./build-pack";

export const SHARE_TITLE = "Send to my accountant";
export const PACK_FAILED = "Couldn't make the pack. Try again.";

export type PackOutcome = "shared" | "downloaded" | "cancelled";

/** The device can hand a zip to other apps (phones, some desktops); never inside the desktop program. */
export function canSharePack(): boolean {
  if (isDesktopHost() || typeof navigator.canShare !== "function") return false;
  try {
    return navigator.canShare({ files: [new File([new Uint8Array(1)], "pack.zip", { type: PACK_MIME })] });
  } catch {
    return false;
  }
}

async function download(file: File): Promise<PackOutcome> {
  if (!(await saveFile(file, file.name, "archive"))) return "cancelled";
  toast.success(`Saved ${file.name}`);
  return "downloaded";
}

export async function deliverPack(file: File, canShare: boolean): Promise<PackOutcome> {
  if (canShare) {
    try {
      await navigator.share({ files: [file], title: SHARE_TITLE });
      return "shared";
    } catch (error) {
      if ((error as { name?: unknown } | null)?.name === "AbortError") return "cancelled";
      // Any other refusal of the share sheet: the file is still saved.
    }
  }
  return download(file);
}

const OWN_MESSAGES: ReadonlySet<string> = new Set([TOO_MANY_ROWS, TOO_MANY_FILES, FILE_TOO_LARGE_FOR_ZIP, NO_BOOKS_OPEN]);

/** The words of a failed pack: the pack's own reasons and the engine's sentences as they are, else the pack's message. */
export function packFailureMessage(error: unknown): string {
  const own = error instanceof Error ? error.message : "";
  if (OWN_MESSAGES.has(own)) return own;
  if (error instanceof DbError && error.code === "INVALID_INPUT") return formMessage(error);
  return errorMessage(error, PACK_FAILED);
}
