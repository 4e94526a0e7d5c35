// Reading a chosen budget file on this device into rows of cell texts: a CSV (its
// byte-order mark dropped) or the first sheet of a workbook, through the engine's readers.
import { decodeText } from "@/bank/import/read-file";
import { importersParseCsvAway, importersReadSpreadsheetAway, loadImporters } from "@/wasm/importers";
import { WORDS } from "../budget-words";
import { BudgetFileError, MAX_IMPORT_BYTES } from "./budget-files";

const isWorkbook = (name: string) => /\.xlsx?$/i.test(name);

export async function readBudgetFile(name: string, bytes: Uint8Array): Promise<string[][]> {
  if (bytes.length > MAX_IMPORT_BYTES) throw new BudgetFileError(WORDS.fileTooLarge);
  await loadImporters();
  // Read in the readers' worker: a large file leaves the page free while it is read.
  if (isWorkbook(name)) return (await importersReadSpreadsheetAway(bytes))[0]?.rows ?? [];
  return importersParseCsvAway(decodeText(bytes).replace(/^\uFEFF/, ""));
}
