// Cell values as spreadsheets and CSV files receive them: money in major units, and text
// that a spreadsheet would run as a formula made inert.
import type { Currency } from "../format";
import type { ExportCell, ExportColumn, ExportRow } from "./document";

// Spreadsheets run a cell that starts with one of these as a formula; a leading
// apostrophe makes it text (the engine's CSV writer does the same).
const FORMULA_START = /^[=+\-@\t\r]/;

export function guardFormula(text: string): string {
  return FORMULA_START.test(text) ? `'${text}` : text;
}

export function majorUnits(minor: number, currency: Currency): number {
  return Number((minor / 10 ** currency.exponent).toFixed(currency.exponent));
}

export function sheetCell(cell: ExportCell, column: ExportColumn | undefined, asText: boolean, currency: Currency): string | number | null {
  if (cell === null || cell === undefined) return null;
  if (typeof cell === "number" && !asText) return column?.kind === "money" ? majorUnits(cell, currency) : cell;
  return guardFormula(String(cell));
}

export function sheetRow(row: ExportRow, columns: ExportColumn[], currency: Currency): (string | number | null)[] {
  const asText = row.style === "heading" || row.style === "note";
  return row.cells.map((cell, i) => sheetCell(cell, columns[i], asText, currency));
}
