// The cash book's steps over a file's rows, run where the readers' module is (the
// cash book's worker, else the page): the file read into its tabs and held there,
// its main tab found, guessed and tried as a monthly summary, the chosen tabs read as
// a cash book held in the readers module with its categories grouped, and the held
// rows written there as the save's lines, made into the import's request without
// being parsed. The page is answered only what its steps show: each tab's first rows
// and count, the read rows' count, days, totals by category and the rows left out,
// never every row. Whatever is held is let go when the page leaves the reading.
import { decodeText } from "@/bank/import/decode-text";
import { oneObjectArgText } from "@/base/value-encoding";
import {
  importersCashBookLines,
  importersCashBookRowsBefore,
  importersCategoryKey,
  importersDropCashBook,
  importersGuessSheetMapping,
  importersHoldCashBook,
  importersParseCsv,
  importersReadMonthlySummary,
  importersReadSpreadsheet,
  importersSheetSignature,
  type CashBookMapping,
  type CashBookSkipped,
  type CashBookTab,
  type CashBookTabRows,
  type Currency,
  type DateOrder,
  type MonthlySummary,
  rowsTextOf,
  type RowsText,
  type TableRows,
  withHeldRows,
} from "@/wasm/importers";
import { inShownOrder, type Plans, type SheetCategoryGroup } from "./category-plan";
import type { ImportFields } from "./save-cashbook";
import { savedSheetMappingFor, type SavedSheetMapping } from "./sheet-memory";
import { filledRows, HEADER_SEARCH_ROWS, headerIndexOf, mainTab, tabChoices, type TabChoice } from "./tabs";
import { NO_ROWS, ROWS_GONE, UNSUPPORTED } from "./texts";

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

/** What the steps after the columns show of the read rows, which stay where they were read. */
export interface BookRead {
  count: number;
  range: { from: string; to: string } | null;
  /** Whether any row names a category. */
  hasCategory: boolean;
  skipped: CashBookSkipped[];
  signFromCategory: boolean;
  opening: number | null;
  otherLayout: string[];
  /** The balance moves against the mapped sides on every row: asked before the rows go on. */
  sidesAgainstBalance: boolean;
}

// The last file read, each tab's rows kept as the text the module reads (a fraction of
// a million rows' arrays), and the handle of its chosen tabs as read, which the module
// holds: the next steps read from them.
let held: (CashBookTabRows & { rows: RowsText })[] = [];
let book: number | null = null;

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
function summaryOf(rows: TableRows, currency: Currency): MonthlySummary | null {
  const summary = importersReadMonthlySummary(rows, currency);
  return summary && summary.rows.length > 0 ? summary : null;
}

const preview = (tab: CashBookTab): CashBookTab => ({
  name: tab.name,
  rows: tab.rows.slice(0, PREVIEW_ROWS),
  firstRow: tab.firstRow,
  ...(tab.rowNumbers ? { rowNumbers: tab.rowNumbers.slice(0, PREVIEW_ROWS) } : {}),
});

function readSheet(file: { name: string; bytes: Uint8Array }, currency: Currency, saved: readonly SavedSheetMapping[]): SheetRead {
  leave();
  const tabs = readTabs(file.name, file.bytes);
  // A tab is guessed and tried as a summary with its rows handed to the module once for both.
  const looks = new Map<CashBookTab, { mapping: CashBookMapping | null; monthly: MonthlySummary | null }>();
  const lookAt = (tab: CashBookTab) => {
    let look = looks.get(tab);
    if (!look) {
      const savedMapping = savedSheetMappingFor(tab.rows.slice(0, PREVIEW_ROWS), saved, importersSheetSignature);
      look = withHeldRows(rowsTextOf(tab.rows), {}, (rows) => ({ mapping: savedMapping ?? importersGuessSheetMapping(rows), monthly: summaryOf(rows, currency) }));
      looks.set(tab, look);
    }
    return look;
  };
  const found = mainTab(tabs, (tab) => lookAt(tab).mapping);
  if (!found) throw new Error(NO_ROWS);
  const main = tabs[found.index]!;
  // A tab of transactions is never taken for a summary; with none, any tab may be one.
  let monthly = lookAt(main).monthly;
  if (!monthly && !found.mapping) {
    for (const tab of tabs) if (!monthly && tab !== main && filledRows(tab) > 0) monthly = lookAt(tab).monthly;
  }
  const headerRow = headerIndexOf(main, found.mapping);
  const signature = importersSheetSignature(main.rows[headerRow] ?? []);
  held = tabs.map((tab) => ({ ...tab, rows: rowsTextOf(tab.rows) }));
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
): { book: BookRead; groups: SheetCategoryGroup[] } {
  if (held.length === 0) throw new Error(ROWS_GONE);
  dropBook();
  const tabs = chosen.map((index) => held[index]).filter((tab) => tab !== undefined);
  const { held: handle, groups, count, range, hasCategory, skipped, signFromCategory, opening, otherLayout, sidesAgainstBalance } = importersHoldCashBook(tabs, mapping, currency, options);
  book = handle;
  return { book: { count, range, hasCategory, skipped, signFromCategory, opening, otherLayout, sidesAgainstBalance: sidesAgainstBalance === true }, groups: inShownOrder(groups) };
}

function heldBook(): number {
  if (book === null) throw new Error(ROWS_GONE);
  return book;
}

/** How many of the read rows fall before the day. */
function rowsBefore(day: string): number {
  return importersCashBookRowsBefore(heldBook(), day);
}

/**
 * The import's request of the read rows, each line booked to its group's account:
 * the JSON text of its arguments, with the lines as the module wrote them, which the
 * page hands on to the engine unread.
 */
function importRequest(resolved: Readonly<Record<string, string | null>>, plans: Plans, fields: ImportFields): Uint8Array<ArrayBuffer> {
  const keys = new Set([...Object.keys(resolved), ...Object.keys(plans)]);
  const groupPlans = [...keys].map((key) => ({ key, account: resolved[key] ?? null, moneyIn: plans[key]?.direction === "in" }));
  return oneObjectArgText({ ...fields }, "lines", importersCashBookLines(heldBook(), groupPlans));
}

function dropBook(): void {
  const handle = book;
  book = null;
  if (handle !== null) importersDropCashBook(handle);
}

/** Lets the file's rows go: the reading was saved, left or failed. */
function leave(): void {
  held = [];
  dropBook();
}

export const sheetTasks = { readSheet, readBook, rowsBefore, importRequest, leave };
