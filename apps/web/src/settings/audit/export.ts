// The audit log as an export document: every row of the person and dates (within the
// 12 months a dated list may cover), read in pages of 500.
import type { BookClock } from "@/books";
import { formatDayText, type ExportDocument } from "@/kit";
import { actionLabel } from "@/page/audit/labels";
import { auditQuery, rowDetails, whoOf, withinRange, type AuditQuery, type AuditReply, type AuditRow, type DetailContext } from "@/page/audit/rows";

export const AUDIT_EXPORT_KIND = "list.audit";
export const EXPORT_PAGE_ROWS = 500;
/** Reading stops once more than this many rows were read. */
export const EXPORT_MAX_ROWS = 50_000;

export type AuditReader = (query: AuditQuery) => Promise<AuditReply>;

export async function readExportRows(
  read: AuditReader,
  range: { from: string; to: string },
  actorId: string | null,
  clock: BookClock,
): Promise<AuditRow[]> {
  const kept: AuditRow[] = [];
  let readCount = 0;
  let cursor: string | undefined;
  do {
    const page = await read(auditQuery(EXPORT_PAGE_ROWS, range, actorId, cursor));
    readCount += page.rows.length;
    for (const row of page.rows) if (withinRange(row, range, clock)) kept.push(row);
    cursor = page.nextCursor ?? undefined;
  } while (cursor && readCount <= EXPORT_MAX_ROWS);
  return kept;
}

export function auditExportDocument(
  rows: readonly AuditRow[],
  range: { from: string; to: string },
  personLabel: string | null,
  ctx: DetailContext,
): ExportDocument {
  return {
    kind: AUDIT_EXPORT_KIND,
    title: "Audit log",
    from: range.from,
    to: range.to,
    ...(personLabel ? { filters: personLabel } : {}),
    tables: [
      {
        title: "Audit log",
        columns: [
          { label: "When", kind: "text", weight: 1.2 },
          { label: "Who", kind: "text" },
          { label: "What", kind: "text", weight: 1.5 },
          { label: "Details", kind: "text", weight: 2 },
        ],
        rows: rows.map((row) => ({
          cells: [
            `${formatDayText(ctx.clock.day(row.at), ctx.locale)} ${ctx.clock.time(row.at)}`,
            whoOf(row).label,
            actionLabel(row.action),
            rowDetails(row, ctx),
          ],
        })),
      },
    ],
  };
}
