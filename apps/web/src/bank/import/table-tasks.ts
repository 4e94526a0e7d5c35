// The statement import's steps over a table's rows, run where the readers' module is
// (the statement tables' worker, else the page): the file split into rows and held
// there, the pack's readers tried, the mapping saved, given or guessed, and the rows
// read with it. The page is answered the reader's result and, for the mapper, the
// table's first rows, never every row.
import { importersParseCsv, importersReadSpreadsheet, type ColumnMapping, type Currency, type DateOrder, type ReaderResult } from "@/wasm/importers";
import { decodeText } from "./decode-text";
import type { SavedMapping } from "./mappings";
import { importable, nonBlankRows, packReaders, readTable, type StatementReadersData } from "./readers";
import { TOO_BIG } from "./texts";

/** The rows of a table the mapper is given: its column count, header choice and preview. */
export const MAPPER_ROWS = 60;

/** What a table is read with: the book's pack and readers, and what the user picked or gave. */
export interface TableAsk {
  readersData: StatementReadersData | null;
  packId: string | null;
  pickedId: string | null;
  currency: Currency;
  saved: readonly SavedMapping[];
  dateOrder?: DateOrder;
  /** The mapping the user has just given for the rows held. */
  given?: ColumnMapping;
}

export type TableAnswer =
  /** `rows`: the table's rows down to the mapping's header, to remember the mapping by. */
  | { done: { readerId: string; result: ReaderResult; shownAs: string; mapping?: ColumnMapping; rows?: string[][] } }
  | {
      askMapping: ColumnMapping | null;
      rows: string[][];
      message?: string;
      dateQuestion?: DateOrder;
      signQuestion?: true;
      dateColumnQuestion?: number[];
      balanceRowsQuestion?: string[];
    };

// The reader module's own size refusal of a workbook says the same as ours.
const MODULE_TOO_BIG = "This file is larger than 20 MB. Export a shorter period and try again.";

// The last table read, its blank rows dropped: a mapping given next reads it.
let held: string[][] = [];

function largestSheet(bytes: Uint8Array): string[][] {
  let sheets: { rows: string[][] }[];
  try {
    sheets = importersReadSpreadsheet(bytes);
  } catch (error) {
    if (error instanceof Error && error.message === MODULE_TOO_BIG) throw new Error(TOO_BIG, { cause: error });
    throw error;
  }
  let best: string[][] = [];
  for (const sheet of sheets) if (sheet.rows.length > best.length) best = sheet.rows;
  return best;
}

function answer(ask: TableAsk): TableAnswer {
  const readers = packReaders(ask.packId, ask.readersData);
  const outcome = readTable({
    rows: held,
    picked: readers.find((reader) => reader.id === ask.pickedId) ?? null,
    readers,
    currency: ask.currency,
    saved: ask.saved,
    ...(ask.dateOrder ? { dateOrder: ask.dateOrder } : {}),
    ...(ask.given ? { given: ask.given } : {}),
  });
  if ("askMapping" in outcome) return { ...outcome, rows: held.slice(0, MAPPER_ROWS) };
  const { reader, result, shownAs, mapping } = importable(outcome.done);
  return { done: { readerId: reader.id, result, shownAs, ...(mapping ? { mapping, rows: held.slice(0, mapping.headerRow + 1) } : {}) } };
}

/** A table file (CSV text, or a workbook's sheet with the most rows) read and held. */
function readTableFile(file: { kind: "csv" | "spreadsheet"; bytes: Uint8Array }, ask: TableAsk): TableAnswer {
  held = nonBlankRows(file.kind === "spreadsheet" ? largestSheet(file.bytes) : importersParseCsv(decodeText(file.bytes)));
  return answer(ask);
}

/** The table held read again with the mapping the user gave. */
function readHeldTable(ask: TableAsk): TableAnswer {
  held = nonBlankRows(held);
  return answer(ask);
}

export const tableTasks = { readTableFile, readHeldTable };
