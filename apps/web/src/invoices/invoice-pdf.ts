// The invoice on paper: one A4 document drawn with the kit's PDF writer, with the
// business, the customer, the lines, the engine's totals, what is paid and what is
// left, the notes and KRA's receipt (numbers, signature, QR code) where eTIMS signed it.
import { A4, PRODUCT_NAME, PdfWriter, exportFileName, measure, qrModules, slug, truncate, wrap, type MoneyFormatter } from "@/kit";
import { core } from "@/wasm/core";
import { storedLineAmounts } from "./sales-rules";
import type { Invoice, SaleLine } from "./sales-types";

export interface InvoicePaper {
  business: string;
  businessTaxId?: string | null;
  businessPhone?: string | null;
  /** The M-PESA till number customers pay into. */
  tillNumber?: string | null;
  vatRegistered: boolean;
  customerTaxId?: string | null;
  money: MoneyFormatter;
  formatDate: (date: string) => string;
  /** A stored time of day, such as when KRA signed, as a person reads it. */
  formatStamp: (stamp: string) => string;
}

const MARGIN = 48;
const ROW = 15;
// About 34 mm: large enough for a phone to read a receipt link's code off paper.
const QR_SIZE = 96;

function text(value: unknown): string | null {
  return typeof value === "string" && value.trim() ? value : null;
}

function receiptCounter(receipt: unknown, total: unknown): string | null {
  const current = text(receipt);
  const running = text(total);
  return current && running ? `${current}/${running}` : current;
}

/** The link's QR code with the border scanners expect, or null when it cannot be encoded. */
function qrOf(url: string | null | undefined): boolean[][] | null {
  if (!url) return null;
  try {
    return qrModules(url, "M", 4);
  } catch {
    return null;
  }
}

export function invoiceFileName(invoice: Pick<Invoice, "number" | "customerName">): string {
  return `${exportFileName(slug(`invoice ${invoice.number}`), slug(invoice.customerName) || "customer")}.pdf`;
}

export function vatText(line: SaleLine): string {
  const rate = `${Number((line.taxRateBps / 100).toFixed(2))}%`;
  const word =
    line.taxClass === "zero_rated" ? "Zero-rated" : line.taxClass === "exempt" ? "Exempt" : line.taxClass === "non_vat" ? "No VAT" : rate;
  return line.priceIncludesVat && line.taxRateBps > 0 ? `${word} incl.` : word;
}

export function invoicePdf(invoice: Invoice, paper: InvoicePaper): Uint8Array {
  const { money } = paper;
  const pdf = new PdfWriter(A4);
  const right = pdf.width - MARGIN;
  let y = pdf.height - MARGIN;
  const rightText = (x: number, at: number, text: string, font: "F1" | "F2" = "F1", size = 9, color: "dark" | "grey" = "dark") =>
    pdf.text(x - measure(text, font, size), at, text, { font, size, color });
  const room = (needed: number) => {
    if (y - needed >= MARGIN) return;
    pdf.addPage();
    y = pdf.height - MARGIN;
  };

  pdf.addPage();
  pdf.text(MARGIN, y, paper.business, { font: "F2", size: 16 });
  const title = invoice.status === "void" ? "VOID INVOICE" : paper.vatRegistered ? "TAX INVOICE" : "INVOICE";
  rightText(right, y, title, "F2", 16);
  y -= 16;
  rightText(right, y, invoice.number, "F2", 11);
  const reach = [
    paper.businessTaxId?.trim() ? `PIN ${paper.businessTaxId.trim()}` : null,
    paper.businessPhone?.trim() ? `Tel ${paper.businessPhone.trim()}` : null,
    paper.tillNumber?.trim() ? `M-PESA till ${paper.tillNumber.trim()}` : null,
  ].filter((line): line is string => line !== null);
  for (const line of reach) {
    pdf.text(MARGIN, y, truncate(line, "F1", 9, right - 180 - MARGIN), { color: "grey" });
    y -= 12;
  }
  y -= reach.length > 0 ? 16 : 28;

  pdf.text(MARGIN, y, "Bill to", { color: "grey" });
  const facts: [string, string][] = [
    ["Issue date", paper.formatDate(invoice.issueDate)],
    ["Due date", paper.formatDate(invoice.dueDate)],
  ];
  let factsY = y;
  for (const [label, value] of facts) {
    pdf.text(right - 180, factsY, label, { color: "grey" });
    rightText(right, factsY, value);
    factsY -= ROW;
  }
  y -= ROW;
  pdf.text(MARGIN, y, invoice.customerName, { font: "F2", size: 11 });
  if (paper.customerTaxId) {
    y -= ROW;
    pdf.text(MARGIN, y, `PIN ${paper.customerTaxId}`);
  }
  y = Math.min(y, factsY) - 24;

  // Columns: description, quantity, price, discount, VAT, amount.
  const columns = [right - 300, right - 230, right - 160, right - 100, right];
  const head = ["Qty", "Price", "Discount", "VAT", "Amount"];
  pdf.text(MARGIN, y, "Description", { font: "F2" });
  head.forEach((label, index) => rightText(columns[index]!, y, label, "F2"));
  y -= 6;
  pdf.line(MARGIN, y, right, y, 0.6);
  y -= ROW;
  const descriptionWidth = columns[0]! - 40 - MARGIN;
  const amounts = storedLineAmounts(invoice.lines, core.saleTotals);
  for (const [lineIndex, line] of invoice.lines.entries()) {
    const wrapped = wrap(line.description, "F1", 9, descriptionWidth).slice(0, 6);
    room(wrapped.length * 12 + 6);
    const amount = amounts[lineIndex] ?? null;
    const cells = [String(line.quantity), money.plain(line.unitPrice), line.discount ? money.plain(line.discount) : "", vatText(line), amount === null ? "" : money.plain(amount)];
    cells.forEach((text, index) => rightText(columns[index]!, y, truncate(text, "F1", 9, 66)));
    for (const [index, text] of wrapped.entries()) pdf.text(MARGIN, y - index * 12, text);
    y -= wrapped.length * 12 + 6;
  }
  pdf.line(MARGIN, y + 6, right, y + 6, 0.6, "light");
  y -= 10;

  const totals: [string, number, boolean][] = [
    ["Subtotal", invoice.subtotal, false],
    ["VAT", invoice.tax, false],
    ["Total", invoice.total, true],
  ];
  if (invoice.amountPaid > 0) totals.push(["Paid", invoice.amountPaid, false]);
  if (invoice.credited > 0) totals.push(["Credited", invoice.credited, false]);
  if (invoice.status !== "void" && invoice.status !== "draft") totals.push(["Balance due", invoice.outstanding, true]);
  room(totals.length * ROW + 10);
  for (const [label, value, bold] of totals) {
    pdf.text(right - 180, y, label, { font: bold ? "F2" : "F1" });
    rightText(right, y, money.exact(value), bold ? "F2" : "F1");
    y -= ROW;
  }

  if (invoice.notes) {
    y -= 10;
    const wrapped = wrap(invoice.notes, "F1", 9, right - MARGIN).slice(0, 30);
    room(wrapped.length * 12 + ROW);
    pdf.text(MARGIN, y, "Notes", { font: "F2" });
    y -= ROW;
    for (const text of wrapped) {
      pdf.text(MARGIN, y, text);
      y -= 12;
    }
  }
  if (invoice.status === "void" && invoice.voidReason) {
    y -= 10;
    room(ROW);
    pdf.text(MARGIN, y, truncate(`Voided: ${invoice.voidReason}`, "F1", 9, right - MARGIN));
    y -= ROW;
  }
  if (invoice.etims?.invoiceNumber) {
    const signed = invoice.etims;
    const stamp = (value: unknown) => {
      const shown = text(value);
      return shown && paper.formatStamp(shown);
    };
    // KRA's receipt as the invoice screen shows it: the control unit's numbers and
    // signature beside the QR code of the link at which a customer checks it.
    const rows: [string, string | null | undefined][] = [
      ["Receipt no.", receiptCounter(signed.receiptNumber, signed.totalReceiptNumber)],
      ["SCU ID", text(signed.serialNumber)],
      ["Date", stamp(signed.cuDateTime)],
      ["Internal data", text(signed.internalData)],
      ["Receipt signature", text(signed.receiptSignature)],
      ["Signed", stamp(signed.signedAt)],
    ];
    const shown = rows.filter((row): row is [string, string] => !!row[1]);
    const modules = qrOf(signed.etimsUrl);
    y -= 10;
    room(Math.max(ROW * (shown.length + 1), modules ? QR_SIZE + 4 : 0));
    const top = y;
    pdf.text(MARGIN, y, `KRA eTIMS invoice ${signed.invoiceNumber}`, { font: "F2" });
    y -= ROW;
    const valueX = MARGIN + 96;
    const valueWidth = right - (modules ? QR_SIZE + 16 : 0) - valueX;
    for (const [label, value] of shown) {
      pdf.text(MARGIN, y, label, { color: "grey" });
      pdf.text(valueX, y, truncate(value, "F3", 9, valueWidth), { font: "F3" });
      y -= ROW;
    }
    if (modules) {
      pdf.bitmap(right - QR_SIZE, top - QR_SIZE + 9, QR_SIZE, modules);
      y = Math.min(y, top - QR_SIZE - 4);
    }
  }
  pdf.text(MARGIN, MARGIN / 2, `Made with ${PRODUCT_NAME}`, { size: 7, color: "grey" }, 0);
  return pdf.toBytes({ title: `Invoice ${invoice.number}`, author: paper.business });
}
