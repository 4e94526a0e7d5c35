// A chosen cash book file read into its tabs on this device, the main tab found, and
// whether it is a monthly summary rather than a list of transactions: every step over
// its rows runs in the cash book's worker, which holds the rows for the next step.
import { loadImporters, MAX_FILE_BYTES, type Currency } from "@/wasm/importers";
import { taskClient } from "@/wasm/task-worker";
import type { SavedSheetMapping } from "./sheet-memory";
import { sheetTasks, type SheetRead } from "./sheet-tasks";
import { TOO_BIG, UNSUPPORTED } from "./texts";

/** The file picker's accept list. */
export const SHEET_ACCEPT = ".xlsx,.xls,.csv,.txt,text/csv";

/** A file as read (each tab's first rows; the whole tabs stay in the worker) and its bytes. */
export interface SheetFile extends SheetRead {
  bytes: Uint8Array;
}

/** A task of the cash book over the rows held in its worker. */
export const sheetCall = taskClient(() => new Worker(new URL("./sheet-worker.ts", import.meta.url), { type: "module", name: "cash-book" }), sheetTasks, loadImporters);

const extensionOf = (name: string) => (name.includes(".") ? (name.split(".").pop() ?? "").toLowerCase() : "");

/** Lets the file's rows go where they are held: the reading was saved, left or failed. */
export const leaveReading = () => void sheetCall("leave").catch(() => {});

export async function readSheetFile(file: { name: string; bytes: Uint8Array }, currency: Currency, saved: readonly SavedSheetMapping[]): Promise<SheetFile> {
  const extension = extensionOf(file.name);
  if (!["xlsx", "xls", "csv", "txt"].includes(extension)) throw new Error(UNSUPPORTED);
  if (file.bytes.length > MAX_FILE_BYTES) throw new Error(TOO_BIG);
  // The page asks the module too, of the few rows and names its steps show.
  await loadImporters();
  return { ...(await sheetCall("readSheet", file, currency, saved)), bytes: file.bytes };
}
