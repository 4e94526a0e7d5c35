// CSV files of export documents, written by the core's CSV writer with a byte-order mark
// so spreadsheets read the text as UTF-8.
import { core } from "@/wasm/core";
import type { Currency } from "../format";
import { guardFormula, sheetRow } from "./cells";
import { isListKind, type ExportDocument } from "./document";

type Line = (string | number | null)[];

export const BYTE_ORDER_MARK = "\uFEFF";

export function preamble(doc: ExportDocument, business: string): Line[] {
  if (isListKind(doc.kind)) return [];
  const lines = [doc.title, business, doc.subtitle, doc.filters].filter((text): text is string => !!text);
  return [...lines.map((text) => [guardFormula(text)]), []];
}

export function csvLines(doc: ExportDocument, business: string, currency: Currency): Line[] {
  const lines = preamble(doc, business);
  if (doc.tables.length === 1) {
    const table = doc.tables[0]!;
    lines.push(table.columns.map((column) => guardFormula(column.label)));
    for (const row of table.rows) lines.push(sheetRow(row, table.columns, currency));
    return lines;
  }
  for (const table of doc.tables) {
    lines.push([guardFormula(table.title)]);
    for (const row of table.rows) lines.push(sheetRow(row, table.columns, currency));
    lines.push([]);
  }
  return lines;
}

export function numericColumns(lines: Line[]): number[] {
  const numeric = new Set<number>();
  for (const line of lines) line.forEach((cell, i) => typeof cell === "number" && numeric.add(i));
  return [...numeric].sort((a, b) => a - b);
}

export function buildCsv(doc: ExportDocument, business: string, currency: Currency): string {
  const lines = csvLines(doc, business, currency);
  return BYTE_ORDER_MARK + core.toCsv(lines, numericColumns(lines));
}
