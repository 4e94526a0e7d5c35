// The entry module: tells the desktop shell the splash has painted, starts what
// the boot waits for first, then loads the main module; when that fails, lets the
// shell roll back the interface bundle or leaves a sentence on the splash.
import { startBootLoads } from "@/boot/early-start";
import { afterTwoFrames, documentParsed } from "@/boot/frames";
import { ENTRY_MARK, MAIN_IMPORT_MARK } from "@/boot/timings";
import { invoke } from "@/host/desktop";

export const ENTRY_FAILURE_TEXT =
  "Tavoro couldn't start. Close the app and open it again. Your books are still on this device.";

export interface EntryDeps {
  loadMain: () => Promise<unknown>;
  reload: () => void;
  startEarly: () => void;
}

const defaults: EntryDeps = {
  loadMain: () => import("./main"),
  reload: () => window.location.reload(),
  startEarly: startBootLoads,
};

export async function runEntry({ loadMain, reload, startEarly }: EntryDeps = defaults): Promise<void> {
  performance.mark(ENTRY_MARK);
  await documentParsed();
  await afterTwoFrames();
  await invoke("first_paint").catch(() => {});
  startEarly();
  performance.mark(MAIN_IMPORT_MARK);
  try {
    await loadMain();
  } catch {
    // True: the shell went back to another bundle, which a reload picks up.
    const rolledBack = await invoke("screens_failed").then(Boolean, () => false);
    if (rolledBack) {
      reload();
      return;
    }
    const text = document.getElementById("boot-text");
    if (text) text.textContent = ENTRY_FAILURE_TEXT;
  }
}

if (import.meta.env.MODE !== "test") void runEntry();
