// Turning an export document into a file: checks (window, spreadsheet limits), the file
// itself, the record of the export in the book, and saving through the files module.
import { db, type DbClient } from "@/engine/client";
import { saveFile } from "@/files/save";
import { core } from "@/wasm/core";
import type { MoneyFormatter } from "../format";
import { sheetRow } from "./cells";
import { buildCsv, preamble } from "./csv";
import {
  countedRows,
  exportFileNameFor,
  isListKind,
  isValidSpan,
  isWindowedKind,
  MIME_TYPES,
  REWARD_KINDS,
  SAVE_KINDS,
  type ExportDocument,
  type ExportFormat,
} from "./document";
import { renderTablesPdf } from "./pdf-tables";
import { writeWorkbook, type Sheet, type SheetCell } from "./xlsx";

// The one engine call an export makes: recording that it happened.
export type ExportRecorder = Pick<DbClient, "recordExport">;

export const WINDOW_MESSAGE = "Choose up to 12 months per file.";
export const TOO_MANY_ROWS = "Too many rows for one file: pick a shorter period.";
export const MAX_SHEET_ROWS = 50_000;
export const MAX_CELLS = 1_000_000;
const FILTERS_MAX = 500;

export type SaveFunction = (contents: Blob, suggestedName: string, kind: string) => Promise<boolean>;

export interface ExportContext {
  business: string;
  money: MoneyFormatter;
  books?: ExportRecorder;
  save?: SaveFunction;
  today?: string;
}

export function checkSpreadsheetLimits(doc: ExportDocument): void {
  let cells = 0;
  for (const table of doc.tables) {
    if (table.rows.length > MAX_SHEET_ROWS) throw new Error(TOO_MANY_ROWS);
    cells += table.rows.reduce((sum, row) => sum + row.cells.length, 0);
  }
  if (cells > MAX_CELLS) throw new Error(TOO_MANY_ROWS);
}

export function workbookSheets(doc: ExportDocument, business: string, money: MoneyFormatter): Sheet[] {
  const report = !isListKind(doc.kind);
  return doc.tables.map((table, i) => {
    const rows: SheetCell[][] = [];
    const bold = new Set<number>();
    if (i === 0) rows.push(...preamble(doc, business));
    if (report && table.subtitle) rows.push([table.subtitle]);
    bold.add(rows.length);
    rows.push(table.columns.map((column) => column.label));
    for (const row of table.rows) {
      if (row.style === "heading" || row.style === "total") bold.add(rows.length);
      rows.push(sheetRow(row, table.columns, money.currency));
    }
    return { name: table.title, rows, boldRows: bold };
  });
}

export function buildExportFile(doc: ExportDocument, format: ExportFormat, ctx: ExportContext & { today: string }): Blob {
  switch (format) {
    case "pdf":
      return new Blob([renderTablesPdf(doc, { ...ctx, locale: ctx.money.locale, today: ctx.today }) as BlobPart], { type: MIME_TYPES.pdf });
    case "xlsx":
      return new Blob([writeWorkbook(workbookSheets(doc, ctx.business, ctx.money)) as BlobPart], { type: MIME_TYPES.xlsx });
    case "csv":
      return new Blob([buildCsv(doc, ctx.business, ctx.money.currency)], { type: MIME_TYPES.csv });
  }
}

/** Saves the document in the format; true when saved, false when the person cancelled. */
export async function runExport(doc: ExportDocument, format: ExportFormat, ctx: ExportContext): Promise<boolean> {
  if (isWindowedKind(doc.kind) && !isValidSpan(doc.from, doc.to)) throw new Error(WINDOW_MESSAGE);
  if (format !== "pdf") checkSpreadsheetLimits(doc);
  const today = ctx.today ?? core.todayIso();
  const file = buildExportFile(doc, format, { ...ctx, today });
  if (!REWARD_KINDS.has(doc.kind)) {
    await (ctx.books ?? db).recordExport!({
      kind: doc.kind,
      format,
      ...(doc.recordType ? { recordType: doc.recordType } : {}),
      ...(doc.from ? { from: doc.from } : {}),
      ...(doc.to ? { to: doc.to } : {}),
      rows: countedRows(doc),
      ...(doc.filters ? { filters: doc.filters.slice(0, FILTERS_MAX) } : {}),
    });
  }
  return (ctx.save ?? saveFile)(file, exportFileNameFor(doc, format, today), SAVE_KINDS[format]);
}

export interface EngineFile {
  name: string;
  text: string;
  rows: number;
}

export interface EngineFileExport {
  label: string;
  kind: string;
  range: { from: string; to: string };
  file: (range: { from: string; to: string }) => Promise<EngineFile>;
}

export const NOTHING_TO_EXPORT = "Nothing to export.";

/** Saves a CSV the engine made itself (tax worksheets and the like); null when it is empty. */
export async function exportEngineFile(
  { kind, range, file }: EngineFileExport,
  ctx: Pick<ExportContext, "books" | "save"> = {},
): Promise<boolean | null> {
  if (isWindowedKind(kind) && !isValidSpan(range.from, range.to)) throw new Error(WINDOW_MESSAGE);
  const made = await file(range);
  if (made.rows === 0) return null;
  await (ctx.books ?? db).recordExport!({ kind, format: "csv", from: range.from, to: range.to, rows: made.rows });
  const text = made.text.startsWith("\uFEFF") ? made.text : `\uFEFF${made.text}`;
  return (ctx.save ?? saveFile)(new Blob([text], { type: MIME_TYPES.csv }), made.name, "csv");
}
