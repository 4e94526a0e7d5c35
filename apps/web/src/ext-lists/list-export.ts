// An extension list's records as an export document: every record whose export date
// (the list's date field, else the day it was made on the book's clock) falls in the
// chosen period, newest first, with the list's own columns as the screen shows them.
import type { ExportDef, Manifest, RecordType } from "@/ext-common/manifest";
import type { XrPage, XrRecord } from "@/ext-common/summary";
import type { ExportDocument } from "@/kit";
import { listColumns, stageName } from "./list-rules";
import { displayValue, EMPTY, type DisplayContext } from "./value-display";

export const EXPORT_KIND = "ext_records";
const PAGE = 100;

export type PageReader = (query: { type: string; limit: number; cursor?: string }) => Promise<XrPage>;

/** The day a record is exported by; null when its date field holds none. */
export function exportDay(record: XrRecord, def: ExportDef, bookDay: (at: string) => string): string | null {
  const field = def.dateField && def.dateField !== "created_at" ? def.dateField : null;
  if (!field) return bookDay(record.createdAt);
  const value = record.fields[field];
  return typeof value === "string" && /^\d{4}-\d{2}-\d{2}$/.test(value) ? value : null;
}

/** Every record of the type, page after page, newest first. */
export async function allRecords(type: string, read: PageReader): Promise<XrRecord[]> {
  const records: XrRecord[] = [];
  let cursor: string | undefined;
  do {
    const page = await read({ type, limit: PAGE, ...(cursor ? { cursor } : {}) });
    records.push(...page.rows);
    cursor = page.nextCursor ?? undefined;
  } while (cursor);
  return records;
}

export function listDocument(
  manifest: Manifest,
  type: RecordType,
  def: ExportDef,
  records: readonly XrRecord[],
  range: { from: string; to: string },
  context: DisplayContext & { bookDay: (at: string) => string },
): ExportDocument {
  const columns = listColumns(manifest, type);
  const kept = records.filter((record) => {
    const day = exportDay(record, def, context.bookDay);
    return day !== null && day >= range.from && day <= range.to;
  });
  const cell = (record: XrRecord, id: string) => {
    if (id === "number") return record.number ?? EMPTY;
    if (id === "state") return record.state ? stageName(record.state) : EMPTY;
    const column = columns.find((each) => each.id === id);
    return column && "field" in column ? displayValue(column.field, record.fields[id], context) : EMPTY;
  };
  return {
    kind: EXPORT_KIND,
    recordType: type.type,
    title: type.label.many,
    from: range.from,
    to: range.to,
    tables: [
      {
        title: type.label.many,
        columns: columns.map((column) => ({ label: column.label, kind: "text" as const })),
        rows: kept.map((record) => ({ cells: columns.map((column) => cell(record, column.id)) })),
      },
    ],
  };
}
