// Reading a chosen item file on this device into rows of cell texts, through the
// engine's own spreadsheet and CSV readers.
import { decodeText } from "@/bank/import/read-file";
import { importersParseCsvAway, importersReadSpreadsheetAway, loadImporters, MAX_FILE_BYTES } from "@/wasm/importers";
import { IMPORT_WORDS as W } from "@/stock-common/stock-words";

export const ITEM_FILES = ".xlsx,.xls,.csv";

// The reader module's own refusal of a workbook beyond its limit.
const MODULE_TOO_BIG = "This file is larger than 20 MB. Export a shorter period and try again.";

/** A file this import can't take, in a sentence for the user. */
export class ItemFileError extends Error {}

const hasText = (row: readonly string[]) => row.some((cell) => cell.trim() !== "");

function extension(name: string): string {
  const dot = name.lastIndexOf(".");
  return dot < 0 ? "" : name.slice(dot + 1).toLowerCase();
}

// Read in the readers' worker: a large file leaves the page free while it is read.
async function firstFilledSheet(bytes: Uint8Array): Promise<string[][]> {
  let sheets: { rows: string[][] }[];
  try {
    sheets = await importersReadSpreadsheetAway(bytes);
  } catch (error) {
    if (error instanceof Error && error.message === MODULE_TOO_BIG) throw new ItemFileError(W.tooLarge, { cause: error });
    throw error;
  }
  return sheets.find((sheet) => sheet.rows.some(hasText))?.rows ?? [];
}

/** The rows of the file, blank cells kept; throws an ItemFileError whose message is for the user, or the reader's own error. */
export async function readItemFile(name: string, bytes: Uint8Array): Promise<string[][]> {
  const kind = extension(name);
  let rows: string[][];
  if (kind === "xlsx" || kind === "xls") {
    await loadImporters();
    rows = await firstFilledSheet(bytes);
  } else if (kind === "csv" || kind === "txt") {
    if (bytes.length > MAX_FILE_BYTES) throw new ItemFileError(W.tooLarge);
    await loadImporters();
    rows = await importersParseCsvAway(decodeText(bytes));
  } else {
    throw new ItemFileError(W.wrongKind);
  }
  if (!rows.some(hasText)) throw new ItemFileError(W.noRows);
  return rows;
}
