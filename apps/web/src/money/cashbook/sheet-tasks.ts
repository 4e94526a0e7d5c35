// The cash book's steps over a file's rows, run where the readers' module is (the
// cash book's worker, else the page): the file read into its tabs and held there,
// its main tab found, guessed and tried as a monthly summary, and the chosen tabs
// read as a cash book with its categories grouped. The page is answered only what
// its steps show: each tab's first rows and count, never every row.
import { decodeText } from "@/bank/import/decode-text";
import {
  importersCategoryKey,
  importersGuessSheetMapping,
  importersParseCsv,
  importersReadCashBook,
  importersReadMonthlySummary,
  importersReadSpreadsheet,
  importersSheetSignature,
  type CashBook,
  type CashBookMapping,
  type CashBookTab,
  type Currency,
  type DateOrder,
  type MonthlySummary,
} from "@/wasm/importers";
import { categoryGroups, type SheetCategoryGroup } from "./category-plan";
import { savedSheetMappingFor, type SavedSheetMapping } from "./sheet-memory";
import { HEADER_SEARCH_ROWS, headerIndexOf, mainTab, tabChoices, type TabChoice } from "./tabs";
import { NO_ROWS, UNSUPPORTED } from "./texts";

/** The rows of a tab the page is given: the header's search and the mapper's preview below it. */
export const PREVIEW_ROWS = HEADER_SEARCH_ROWS + 30;

/** A file as read, its tabs cut to their first rows; the whole tabs stay where they were read. */
export interface SheetRead {
  name: string;
  tabs: CashBookTab[];
  main: number;
  mapping: CashBookMapping | null;
  headerRow: number;
  choices: TabChoice[];
  monthly: MonthlySummary | null;
}

// The last file read, whole: the next step reads its chosen tabs.
let held: CashBookTab[] = [];

const extensionOf = (name: string) => (name.includes(".") ? (name.split(".").pop() ?? "").toLowerCase() : "");
const baseName = (name: string) => (name.includes(".") ? name.slice(0, name.lastIndexOf(".")) : name);

function readTabs(name: string, bytes: Uint8Array): CashBookTab[] {
  const extension = extensionOf(name);
  if (extension === "xlsx" || extension === "xls") {
    // Only the rows the file holds: a sheet's empty rows cost nothing to read.
    return importersReadSpreadsheet(bytes, { rowNumbers: true }).map((tab) => ({
      name: tab.name,
      rows: tab.rows,
      firstRow: 1,
      ...(tab.rowNumbers ? { rowNumbers: tab.rowNumbers } : {}),
    }));
  }
  if (extension === "csv" || extension === "txt") return [{ name: baseName(name), rows: importersParseCsv(decodeText(bytes)), firstRow: 1 }];
  throw new Error(UNSUPPORTED);
}

/** A monthly summary with at least one amount, or null. */
function summaryOf(tab: CashBookTab, currency: Currency): MonthlySummary | null {
  const summary = importersReadMonthlySummary(tab.rows, currency);
  return summary && summary.rows.length > 0 ? summary : null;
}

const preview = (tab: CashBookTab): CashBookTab => ({
  name: tab.name,
  rows: tab.rows.slice(0, PREVIEW_ROWS),
  firstRow: tab.firstRow,
  ...(tab.rowNumbers ? { rowNumbers: tab.rowNumbers.slice(0, PREVIEW_ROWS) } : {}),
});

function readSheet(file: { name: string; bytes: Uint8Array }, currency: Currency, saved: readonly SavedSheetMapping[]): SheetRead {
  const tabs = readTabs(file.name, file.bytes);
  const mappingOf = (tab: CashBookTab) => savedSheetMappingFor(tab.rows.slice(0, PREVIEW_ROWS), saved, importersSheetSignature) ?? importersGuessSheetMapping(tab.rows);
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
  held = tabs;
  return {
    name: file.name,
    tabs: tabs.map(preview),
    main: found.index,
    mapping: found.mapping,
    headerRow,
    choices: tabChoices(tabs, found.index, signature, importersSheetSignature),
    monthly,
  };
}

/** A category's key, asked of the module once per name however many rows carry it. */
export function rememberingKeys(): (text: string) => string {
  const keys = new Map<string, string>();
  return (text) => {
    let key = keys.get(text);
    if (key === undefined) {
      key = importersCategoryKey(text);
      keys.set(text, key);
    }
    return key;
  };
}

function readBook(
  chosen: number[],
  mapping: CashBookMapping,
  currency: Currency,
  options: { mainTab: string; dateOrder: DateOrder },
): { book: CashBook; groups: SheetCategoryGroup[] } {
  const tabs = chosen.map((index) => held[index]).filter((tab): tab is CashBookTab => tab !== undefined);
  const book = importersReadCashBook(tabs, mapping, currency, options);
  return { book, groups: categoryGroups(book.rows, rememberingKeys()) };
}

export const sheetTasks = { readSheet, readBook };
