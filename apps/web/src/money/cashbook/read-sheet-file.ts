// A chosen cash book file read into its tabs on this device, the main tab found, and
// whether it is a monthly summary rather than a list of transactions.
import { decodeText } from "@/bank/import/read-file";
import {
  importersGuessSheetMapping,
  importersParseCsvAway,
  importersReadMonthlySummary,
  importersReadSpreadsheetAway,
  importersSheetSignature,
  loadImporters,
  MAX_FILE_BYTES,
  type CashBookMapping,
  type CashBookTab,
  type Currency,
  type MonthlySummary,
} from "@/wasm/importers";
import { savedSheetMappingFor, type SavedSheetMapping } from "./sheet-memory";
import { headerIndexOf, mainTab, tabChoices, type TabChoice } from "./tabs";
import { NO_ROWS, TOO_BIG, UNSUPPORTED } from "./texts";

/** The file picker's accept list. */
export const SHEET_ACCEPT = ".xlsx,.xls,.csv,.txt,text/csv";

export interface SheetFile {
  name: string;
  bytes: Uint8Array;
  tabs: CashBookTab[];
  main: number;
  /** The saved mapping whose header the main tab has, else the guessed one. */
  mapping: CashBookMapping | null;
  /** The main tab's header row. */
  headerRow: number;
  choices: TabChoice[];
  /** The main tab read as a monthly summary in the book's currency. */
  monthly: MonthlySummary | null;
}

const extensionOf = (name: string) => (name.includes(".") ? (name.split(".").pop() ?? "").toLowerCase() : "");
const baseName = (name: string) => (name.includes(".") ? name.slice(0, name.lastIndexOf(".")) : name);

// Read in the readers' worker: a large file leaves the page free while it is read.
async function readTabs(name: string, bytes: Uint8Array): Promise<CashBookTab[]> {
  const extension = extensionOf(name);
  if (extension === "xlsx" || extension === "xls") {
    // Only the rows the file holds: a sheet's empty rows cost nothing to read.
    return (await importersReadSpreadsheetAway(bytes, { rowNumbers: true })).map((tab) => ({
      name: tab.name,
      rows: tab.rows,
      firstRow: 1,
      ...(tab.rowNumbers ? { rowNumbers: tab.rowNumbers } : {}),
    }));
  }
  if (extension === "csv" || extension === "txt") return [{ name: baseName(name), rows: await importersParseCsvAway(decodeText(bytes)), firstRow: 1 }];
  throw new Error(UNSUPPORTED);
}

/** A monthly summary with at least one amount, or null. */
function summaryOf(tab: CashBookTab, currency: Currency): MonthlySummary | null {
  const summary = importersReadMonthlySummary(tab.rows, currency);
  return summary && summary.rows.length > 0 ? summary : null;
}

export async function readSheetFile(file: { name: string; bytes: Uint8Array }, currency: Currency, saved: readonly SavedSheetMapping[]): Promise<SheetFile> {
  const extension = extensionOf(file.name);
  if (!["xlsx", "xls", "csv", "txt"].includes(extension)) throw new Error(UNSUPPORTED);
  if (file.bytes.length > MAX_FILE_BYTES) throw new Error(TOO_BIG);
  await loadImporters();
  const tabs = await readTabs(file.name, file.bytes);
  const mappingOf = (tab: CashBookTab) => savedSheetMappingFor(tab.rows, saved, importersSheetSignature) ?? importersGuessSheetMapping(tab.rows);
  const found = mainTab(tabs, mappingOf);
  if (!found) throw new Error(NO_ROWS);
  const main = tabs[found.index]!;
  // A tab of transactions is never taken for a summary; with none, any tab may be one.
  let monthly = summaryOf(main, currency);
  if (!monthly && !found.mapping) {
    for (const tab of tabs) if (!monthly && tab !== main) monthly = summaryOf(tab, currency);
  }
  const headerRow = headerIndexOf(main, found.mapping);
  const signature = importersSheetSignature(main.rows[headerRow] ?? []);
  return {
    name: file.name,
    bytes: file.bytes,
    tabs,
    main: found.index,
    mapping: found.mapping,
    headerRow,
    choices: tabChoices(tabs, found.index, signature, importersSheetSignature),
    monthly,
  };
}
