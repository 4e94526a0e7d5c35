// The engine's purchase CSV files as the bill screens handle them. The engine writes
// every bill (or every order line) in one file; an export of a period keeps the rows
// dated within it exactly as the engine wrote them, and an import is told back to the
// user as the documents its rows make before the engine reads it.
import { csvRecords } from "@/kit";

/** Where the date that places a row in a period stands: "Issue date" of the bills file, "Date" of the lines file. */
export const DATE_COLUMN = 3;

/** The header and the rows whose date lies within the range, each ended by CR LF as the engine ends its rows. */
export function csvWithin(text: string, range: { from: string; to: string }, column = DATE_COLUMN): { text: string; rows: number } {
  const [header, ...rows] = csvRecords(text);
  if (!header) return { text: "", rows: 0 };
  const kept = rows.filter((row) => {
    const date = row.cells[column] ?? "";
    return date >= range.from && date <= range.to;
  });
  return { text: [header, ...kept].map((row) => `${row.raw}\r\n`).join(""), rows: kept.length };
}

/** The header row alone: the blank layout an import starts from. */
export function csvHeader(text: string): string {
  const [header] = csvRecords(text);
  return header ? `${header.raw}\r\n` : "";
}

export interface ImportSummary {
  rows: number;
  /** Documents in the order the rows first name them, with their supplier and number of rows. */
  documents: { reference: string; supplier: string; lines: number }[];
}

/** What a purchase lines file would make: its rows grouped by their first cell, the grouping reference. */
export function linesSummary(text: string): ImportSummary {
  const [, ...rows] = csvRecords(text);
  const documents = new Map<string, { reference: string; supplier: string; lines: number }>();
  for (const row of rows) {
    const reference = (row.cells[0] ?? "").trim();
    const known = documents.get(reference);
    if (known) known.lines += 1;
    else documents.set(reference, { reference, supplier: (row.cells[1] ?? "").trim(), lines: 1 });
  }
  return { rows: rows.length, documents: [...documents.values()] };
}
