// The export document every list and report builds (a title and tables of typed cells),
// the formats it can be saved as, the 12-month window of transaction exports and the
// names of export files.
import { EXPORT_KINDS } from "@/engine/catalogue";
import { core } from "@/wasm/core";
import { exportFileName, slug } from "../format";

export type ExportCell = string | number | null;
export type ExportColumnKind = "text" | "money" | "number" | "date";
export type ExportRowStyle = "heading" | "total" | "note";

export interface ExportColumn {
  label: string;
  kind: ExportColumnKind;
  weight?: number;
}

export interface ExportRow {
  cells: ExportCell[];
  style?: ExportRowStyle;
}

export interface ExportTable {
  title: string;
  subtitle?: string;
  columns: ExportColumn[];
  rows: ExportRow[];
}

export interface ExportDocument {
  kind: string;
  /** The extension list an export of its records is of. */
  recordType?: string;
  title: string;
  subtitle?: string;
  from?: string;
  to?: string;
  filters?: string;
  tables: ExportTable[];
}

export type ExportFormat = "pdf" | "xlsx" | "csv";

/** A list's document: one table under the document's own title. */
export function oneTableDocument(head: Omit<ExportDocument, "tables">, columns: ExportColumn[], rows: ExportRow[]): ExportDocument {
  return { ...head, tables: [{ title: head.title, columns, rows }] };
}

export const ALL_FORMATS: readonly ExportFormat[] = ["pdf", "xlsx", "csv"];
export const DIALOG_FORMATS: readonly ExportFormat[] = ["xlsx", "csv"];

export const FORMAT_LABELS: Record<ExportFormat, string> = { pdf: "PDF", xlsx: "Excel", csv: "CSV" };

export const MIME_TYPES: Record<ExportFormat, string> = {
  pdf: "application/pdf",
  xlsx: "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
  csv: "text/csv;charset=utf-8",
};

export const SAVE_KINDS: Record<ExportFormat, "pdf" | "spreadsheet" | "csv"> = { pdf: "pdf", xlsx: "spreadsheet", csv: "csv" };

// The rewards programme's own documents are neither windowed nor recorded in the book.
export const REWARD_KINDS: ReadonlySet<string> = new Set(["list.rewardReferrals", "list.rewardPayouts", "report.rewardGuardrails"]);

export function isListKind(kind: string): boolean {
  return kind.startsWith("list.");
}

export function isWindowedKind(kind: string): boolean {
  if (REWARD_KINDS.has(kind)) return false;
  const scope = EXPORT_KINDS[kind]?.scope;
  return scope === "transactions" || scope === "pack" || scope === "records";
}

export function isSpacer(row: ExportRow): boolean {
  return row.cells.length === 0;
}

/** Rows that hold data: plain rows and totals (headings, notes and spacers are layout). */
export function countedRows(doc: ExportDocument): number {
  return doc.tables.reduce(
    (sum, table) => sum + table.rows.filter((row) => !isSpacer(row) && (!row.style || row.style === "total")).length,
    0,
  );
}

// The same calendar date a year away; 29 February falls on 1 March in a common year.
function sameDateYearsAway(date: string, years: number): string {
  const year = String(Number(date.slice(0, 4)) + years).padStart(4, "0");
  const candidate = `${year}${date.slice(4)}`;
  return core.isIsoDate(candidate) ? candidate : `${year}-03-01`;
}

/** The last day a file starting on `from` may reach (a start on 29 February ends on 28 February). */
export function windowEnd(from: string): string {
  return core.addDays(sameDateYearsAway(from, 1), -1);
}

export function isValidSpan(from: string | null | undefined, to: string | null | undefined): boolean {
  if (!from || !to) return false;
  return to >= from && to < sameDateYearsAway(from, 1);
}

/** The range a dialog opens with: the period, cut to end by today and to fit the window. */
export function initialExportRange(period: { from?: string | null; to?: string | null } | undefined, today: string) {
  const to = period?.to && period.to < today ? period.to : today;
  if (period?.from && isValidSpan(period.from, to)) return { from: period.from, to };
  return { from: core.addDays(sameDateYearsAway(to, -1), 1), to };
}

export const TITLE_SLUG_MAX = 60;

export function exportFileNameFor(doc: Pick<ExportDocument, "title" | "from" | "to">, format: ExportFormat, today: string): string {
  const dates = doc.from && doc.to ? `${doc.from}-to-${doc.to}` : (doc.to ?? today);
  return `${exportFileName(slug(doc.title, TITLE_SLUG_MAX), dates)}.${format}`;
}
