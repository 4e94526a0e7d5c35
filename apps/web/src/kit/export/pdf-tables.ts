// Export documents as PDF: each table on its pages with a repeated header row, money in
// the exact money form, and a footer on every page naming the product, date and page.
import { formatLongDate, MADE_WITH, type MoneyFormatter } from "../format";
import type { ExportCell, ExportColumn, ExportDocument, ExportRow } from "./document";
import { isSpacer } from "./document";
import { A4, measure, PdfWriter, truncate, wrap, type PdfFont } from "./pdf-writer";

const MARGIN = 40;
const LINE = 14;
const BODY_SIZE = 9;
const FOOTER_SPACE = 24;
const CELL_PAD = 4;
const LANDSCAPE_FROM_COLUMNS = 6;

export interface PdfContext {
  business: string;
  money: MoneyFormatter;
  locale: string;
  today: string;
}

function columnWeight(column: ExportColumn): number {
  return column.weight ?? (column.kind === "text" ? 2 : 1);
}

const rightAligned = (column: ExportColumn | undefined) => column?.kind === "money" || column?.kind === "number";

export function pdfCellText(cell: ExportCell, column: ExportColumn | undefined, ctx: PdfContext): string {
  if (cell === null || cell === undefined) return "";
  if (typeof cell === "number" && column?.kind === "money") return ctx.money.exact(cell);
  if (typeof cell === "number") return new Intl.NumberFormat(ctx.locale).format(cell);
  if (column?.kind === "date") return formatLongDate(cell, ctx.locale);
  return cell;
}

/**
 * The text size of a table's cells: the body size, or less when a figure would overflow its
 * column, so that no amount is ever cut; the whole table is set alike to keep its rows even.
 */
function tableTextSize(rows: readonly ExportRow[], columns: readonly ExportColumn[], widths: readonly number[], ctx: PdfContext): number {
  let size = BODY_SIZE;
  for (const row of rows) {
    if (isSpacer(row) || row.style === "heading" || row.style === "note") continue;
    const font: PdfFont = row.style === "total" ? "F2" : "F1";
    row.cells.forEach((cell, i) => {
      if (!rightAligned(columns[i])) return;
      const needed = measure(pdfCellText(cell, columns[i], ctx), font, BODY_SIZE);
      const room = Math.max(0, (widths[i] ?? 0) - 2 * CELL_PAD);
      // Rounded down, so the measure at the smaller size never lands a hair over the room.
      if (needed > room) size = Math.min(size, Math.floor((BODY_SIZE * room * 100) / needed) / 100);
    });
  }
  return size;
}

export function renderTablesPdf(doc: ExportDocument, ctx: PdfContext): Uint8Array {
  const landscape = doc.tables.some((table) => table.columns.length >= LANDSCAPE_FROM_COLUMNS);
  const pdf = new PdfWriter(landscape ? { width: A4.height, height: A4.width } : A4);
  const usable = pdf.width - 2 * MARGIN;
  const bottom = MARGIN + FOOTER_SPACE;
  let y = pdf.height - MARGIN;

  const newPage = () => {
    pdf.addPage();
    y = pdf.height - MARGIN;
  };

  newPage();
  y -= 14;
  pdf.text(MARGIN, y, ctx.business, { font: "F2", size: 14 });
  y -= LINE * 1.5;

  doc.tables.forEach((table, tableIndex) => {
    if (tableIndex > 0) newPage();
    const total = table.columns.reduce((sum, column) => sum + columnWeight(column), 0) || 1;
    const widths = table.columns.map((column) => (columnWeight(column) / total) * usable);
    const lefts = widths.map((_, i) => MARGIN + widths.slice(0, i).reduce((sum, w) => sum + w, 0));
    const size = tableTextSize(table.rows, table.columns, widths, ctx);

    const drawCells = (texts: string[], font: PdfFont, color: "dark" | "grey" = "dark") => {
      texts.forEach((text, i) => {
        const width = widths[i] ?? 0;
        const fitted = truncate(text, font, size, Math.max(0, width - 2 * CELL_PAD));
        const x = rightAligned(table.columns[i])
          ? lefts[i]! + width - CELL_PAD - measure(fitted, font, size)
          : lefts[i]!;
        pdf.text(x, y, fitted, { font, size, color });
      });
    };
    const drawHeader = () => {
      y -= LINE;
      drawCells(table.columns.map((column) => column.label), "F2");
      pdf.line(MARGIN, y - 4, MARGIN + usable, y - 4, 0.6);
      y -= 4;
    };
    const ensureRoom = (height: number) => {
      if (y - height < bottom) {
        newPage();
        drawHeader();
      }
    };

    y -= 11;
    pdf.text(MARGIN, y, tableIndex === 0 ? doc.title : table.title, { font: "F2", size: 11 });
    const sub = [table.subtitle ?? (tableIndex === 0 ? doc.subtitle : undefined), tableIndex === 0 ? doc.filters : undefined]
      .filter(Boolean)
      .join(" · ");
    for (const line of sub ? wrap(sub, "F1", BODY_SIZE, usable) : []) {
      y -= LINE - 2;
      pdf.text(MARGIN, y, line, { size: BODY_SIZE, color: "grey" });
    }
    y -= 6;
    drawHeader();

    for (const row of table.rows) drawRow(row);

    function drawRow(row: ExportRow) {
      if (isSpacer(row)) {
        y -= LINE / 2;
        return;
      }
      const texts = row.cells.map((cell, i) => pdfCellText(cell, table.columns[i], ctx));
      if (row.style === "heading" || row.style === "note") {
        const font: PdfFont = row.style === "heading" ? "F2" : "F1";
        const lines = wrap(texts.filter(Boolean).join(" · "), font, BODY_SIZE, usable);
        for (const line of lines) {
          ensureRoom(LINE);
          y -= LINE;
          pdf.text(MARGIN, y, line, { font, size: BODY_SIZE, color: row.style === "note" ? "grey" : "dark" });
        }
        return;
      }
      ensureRoom(LINE);
      if (row.style === "total") pdf.line(MARGIN, y - 3, MARGIN + usable, y - 3, 0.4);
      y -= LINE;
      drawCells(texts, row.style === "total" ? "F2" : "F1");
    }
  });

  const pages = pdf.pageCount;
  const date = formatLongDate(ctx.today, ctx.locale);
  for (let page = 0; page < pages; page += 1) {
    pdf.text(MARGIN, MARGIN - 16, `${MADE_WITH} on ${date} · Page ${page + 1} of ${pages}`, { size: 8, color: "grey" }, page);
  }
  const first = doc.tables[0];
  const title = first ? [first.title, first.subtitle].filter(Boolean).join(" · ") : doc.title;
  return pdf.toBytes({ title, author: ctx.business });
}
