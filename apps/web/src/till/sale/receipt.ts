// The till receipt as fixed-width text (32 characters a line on 58 mm paper, 48 on
// 80 mm), laid out from a recorded sale, and its PDF copy in a monospaced font.
import { formatDayText, PdfWriter } from "@/kit";
import { RECEIPT_WORDS as W } from "../till-words";

export type PaperWidth = 58 | 80;
export const PAPER_CHARACTERS: Record<PaperWidth, number> = { 58: 32, 80: 48 };

/** Words wrapped at `width`; a word longer than the width is cut into pieces of the width. */
export function wrapWords(text: string, width: number): string[] {
  const lines: string[] = [];
  let line = "";
  for (const word of text.split(/\s+/).filter(Boolean)) {
    const pieces: string[] = [];
    for (let start = 0; start < word.length; start += width) pieces.push(word.slice(start, start + width));
    for (const piece of pieces) {
      if (line === "") line = piece;
      else if (line.length + 1 + piece.length <= width) line = `${line} ${piece}`;
      else {
        lines.push(line);
        line = piece;
      }
    }
  }
  if (line !== "") lines.push(line);
  return lines;
}

/** The label wrapped, its value right-aligned on the last line when it fits with a space, else on a line of its own. */
export function labelLine(label: string, value: string, width: number): string[] {
  const lines = wrapWords(label, width);
  const last = lines.pop() ?? "";
  if (last.length + 1 + value.length <= width) return [...lines, last + value.padStart(width - last.length)];
  return [...lines, ...(last ? [last] : []), value.padStart(width)];
}

export function centred(text: string, width: number): string[] {
  return wrapWords(text, width).map((line) => " ".repeat(Math.floor((width - line.length) / 2)) + line);
}

export const rule = (width: number) => "-".repeat(width);

/** A long code without its dashes, in groups of four joined by dashes, cut into lines of the width. */
export function codeLines(code: string, width: number): string[] {
  const bare = code.replace(/-/g, "");
  const groups = bare.match(/.{1,4}/g) ?? [];
  const joined = groups.join("-");
  const lines: string[] = [];
  for (let start = 0; start < joined.length; start += width) lines.push(joined.slice(start, start + width));
  return lines;
}

export interface ReceiptBusiness {
  name: string;
  address?: string | null;
  phone?: string | null;
  pin?: string | null;
  /** The M-PESA till number customers pay into. */
  tillNumber?: string | null;
}

/** The business as its receipts name it, from the company's name and the profile Settings keeps. */
export function receiptBusiness(name: string, profile: { address?: string | null; phone?: string | null; taxId?: string | null; tillNumber?: string | null } | undefined): ReceiptBusiness {
  return { name, address: profile?.address ?? null, phone: profile?.phone ?? null, pin: profile?.taxId ?? null, tillNumber: profile?.tillNumber ?? null };
}

export interface ReceiptLine {
  description: string;
  quantity: number;
  unitPrice: number;
  discount: number;
  amount: number;
  batches: { batchNo: string; expiryDate: string | null }[];
}

export interface ReceiptSale {
  number: string;
  /** The sale's day, "YYYY-MM-DD". */
  date: string;
  /** Hours and minutes of recording in the book's zone. */
  time: string;
  till: string;
  cashier: string;
  customerName: string;
  lines: ReceiptLine[];
  discount: number;
  total: number;
  vat: number;
  tenders: { kind: string; reference?: string | null; amount: number }[];
  change: number;
}

export interface ReceiptFormat {
  money: (minor: number) => string;
  quantity: (value: number) => string;
}

const WALK_IN = "Walk-in customer";

/** The receipt's lines at `width`, with the signed sale's fiscal part; a reprint starts and ends with the asterisked copy line. */
export function receiptLines(business: ReceiptBusiness, sale: ReceiptSale, width: number, format: ReceiptFormat, copy = false, fiscal: readonly string[] = []): string[] {
  const out: string[] = [];
  const push = (lines: string[]) => out.push(...lines);
  const label = (text: string, value: string) => push(labelLine(text, value, width));
  if (copy) push(["", ...centred(W.copy, width), ""]);
  const till = business.tillNumber?.trim();
  for (const part of [business.name, business.address, business.phone, business.pin ? W.pin(business.pin) : null, till ? W.mpesaTill(till) : null]) if (part?.trim()) push(centred(part.trim(), width));
  out.push(rule(width));
  label(W.receipt, sale.number);
  label(W.date, [formatDayText(sale.date), sale.time].filter(Boolean).join(", "));
  label(W.till, sale.till);
  label(W.cashier, sale.cashier);
  if (sale.customerName.trim() && sale.customerName !== WALK_IN) label(W.customer, sale.customerName);
  out.push(rule(width));
  for (const line of sale.lines) {
    label(line.description, format.money(line.amount));
    push(wrapWords(`${format.quantity(line.quantity)} x ${format.money(line.unitPrice)}`, width - 2).map((text) => `  ${text}`));
    if (line.discount > 0) push(labelLine(W.discount, format.money(-line.discount), width - 2).map((text) => `  ${text}`));
    for (const batch of line.batches) push(wrapWords(W.batch(batch.batchNo, batch.expiryDate), width - 2).map((text) => `  ${text}`));
  }
  out.push(rule(width));
  if (sale.discount > 0) label(W.discount, format.money(-sale.discount));
  label(W.total, format.money(sale.total));
  label(W.vat, format.money(sale.vat));
  for (const tender of sale.tenders) label([W.tender[tender.kind] ?? tender.kind, tender.reference ?? ""].join(" ").trim(), format.money(tender.amount));
  if (sale.change > 0) label(W.change, format.money(sale.change));
  out.push(...fiscal);
  out.push(rule(width));
  push(centred(W.pricesIncludeVat, width));
  push(centred(W.thankYou, width));
  if (copy) push(["", ...centred(W.copy, width), ""]);
  return out;
}

const PT_PER_MM = 72 / 25.4;
const PDF_FONT_SIZE = 8;
const PDF_LINE_PT = 10;
const PDF_MARGIN_PT = 2 * PT_PER_MM;

/** The receipt's lines on one page as wide as the paper, in Courier, with the QR code below when there is one. */
export function receiptPdf(lines: readonly string[], info: { title: string; author: string; paper: PaperWidth; qr?: boolean[][] | null }): Uint8Array {
  const width = info.paper * PT_PER_MM;
  const qrSize = info.qr ? width * 0.6 : 0;
  const height = PDF_MARGIN_PT * 2 + lines.length * PDF_LINE_PT + (qrSize ? qrSize + PDF_LINE_PT : 0);
  const pdf = new PdfWriter({ width, height });
  // Courier's advance is 0.6 of its size; the font is sized so the paper's line fits.
  const size = Math.min(PDF_FONT_SIZE, (width - PDF_MARGIN_PT * 2) / (PAPER_CHARACTERS[info.paper] * 0.6));
  let y = height - PDF_MARGIN_PT - PDF_LINE_PT + 2;
  for (const line of lines) {
    pdf.text(PDF_MARGIN_PT, y, line, { font: "F3", size });
    y -= PDF_LINE_PT;
  }
  if (info.qr && qrSize) pdf.bitmap((width - qrSize) / 2, PDF_MARGIN_PT, qrSize, info.qr);
  return pdf.toBytes({ title: info.title, author: info.author });
}

/** The height of the printed page in millimetres for `lines` lines, with room for the QR code when there is one. */
export function printedHeightMm(lines: number, qr: boolean): number {
  return Math.ceil((lines * 8.6 + (qr ? 120 : 0)) * 0.3528 + 12);
}
