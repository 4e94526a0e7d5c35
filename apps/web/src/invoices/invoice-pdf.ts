// The invoice on paper: one A4 document drawn with the kit's PDF writer, with the
// business, the customer, the lines, the engine's totals, what is paid and what is
// left, the notes and KRA's receipt (numbers, signature, QR code) where eTIMS signed it.
import { PaperPage, PRODUCT_NAME, exportFileName, qrModules, slug, truncate, type MoneyFormatter } from "@/kit";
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
  const page = new PaperPage(MARGIN, ROW);
  const { pdf, right } = page;
  const room = page.room.bind(page);
  const title = invoice.status === "void" ? "VOID INVOICE" : paper.vatRegistered ? "TAX INVOICE" : "INVOICE";
  page.heading(paper.business, title, invoice.number, [
    paper.businessTaxId?.trim() && `PIN ${paper.businessTaxId.trim()}`,
    paper.businessPhone?.trim() && `Tel ${paper.businessPhone.trim()}`,
    paper.tillNumber?.trim() && `M-PESA till ${paper.tillNumber.trim()}`,
  ]);
  page.party("Bill to", invoice.customerName, [paper.customerTaxId && `PIN ${paper.customerTaxId}`], [
    ["Issue date", paper.formatDate(invoice.issueDate)],
    ["Due date", paper.formatDate(invoice.dueDate)],
  ]);

  // Columns: description, quantity, price, discount, VAT, amount.
  const columns = [right - 300, right - 230, right - 160, right - 100, right];
  page.columnHeads(columns, ["Qty", "Price", "Discount", "VAT", "Amount"]);
  const amounts = storedLineAmounts(invoice.lines, core.saleTotals);
  page.lines(
    invoice.lines.map((line, at) => {
      const amount = amounts[at] ?? null;
      return { description: line.description, cells: [String(line.quantity), money.plain(line.unitPrice), line.discount ? money.plain(line.discount) : "", vatText(line), amount === null ? "" : money.plain(amount)] };
    }),
    columns,
    66,
  );

  const totals: [string, number, boolean][] = [
    ["Subtotal", invoice.subtotal, false],
    ["VAT", invoice.tax, false],
    ["Total", invoice.total, true],
  ];
  if (invoice.amountPaid > 0) totals.push(["Paid", invoice.amountPaid, false]);
  if (invoice.credited > 0) totals.push(["Credited", invoice.credited, false]);
  if (invoice.status !== "void" && invoice.status !== "draft") totals.push(["Balance due", invoice.outstanding, true]);
  page.totals(totals, money);

  if (invoice.notes) page.notes(invoice.notes);
  if (invoice.status === "void" && invoice.voidReason) {
    page.y -= 10;
    room(ROW);
    pdf.text(MARGIN, page.y, truncate(`Voided: ${invoice.voidReason}`, "F1", 9, right - MARGIN));
    page.y -= ROW;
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
    page.y -= 10;
    room(Math.max(ROW * (shown.length + 1), modules ? QR_SIZE + 4 : 0));
    const top = page.y;
    pdf.text(MARGIN, page.y, `KRA eTIMS invoice ${signed.invoiceNumber}`, { font: "F2" });
    page.y -= ROW;
    const valueX = MARGIN + 96;
    const valueWidth = right - (modules ? QR_SIZE + 16 : 0) - valueX;
    for (const [label, value] of shown) {
      pdf.text(MARGIN, page.y, label, { color: "grey" });
      pdf.text(valueX, page.y, truncate(value, "F3", 9, valueWidth), { font: "F3" });
      page.y -= ROW;
    }
    if (modules) {
      pdf.bitmap(right - QR_SIZE, top - QR_SIZE + 9, QR_SIZE, modules);
      page.y = Math.min(page.y, top - QR_SIZE - 4);
    }
  }
  pdf.text(MARGIN, MARGIN / 2, `Made with ${PRODUCT_NAME}`, { size: 7, color: "grey" }, 0);
  return pdf.toBytes({ title: `Invoice ${invoice.number}`, author: paper.business });
}
