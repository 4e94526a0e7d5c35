// The purchase order on paper, to send the supplier: one A4 document drawn with the
// kit's PDF writer from `purchaseOrderPdf` (the business, the supplier and the order),
// with what is ordered, when it is wanted, each line priced by the engine's rule and
// the order's own totals.
import { A4, PRODUCT_NAME, PdfWriter, exportFileName, measure, slug, truncate, wrap, type MoneyFormatter, type PdfFont } from "@/kit";
import type { SaleLinePricing, SaleTotals } from "@/wasm/core";
import type { PurchaseOrder } from "./records";

/** `purchaseOrderPdf`'s reply: the members the document reads. */
export interface PurchaseOrderPaper {
  company: { name: string };
  supplier: { name: string; taxId?: string | null; phone?: string | null; email?: string | null } | null;
  order: PurchaseOrder;
}

export interface OrderPaperWords {
  money: MoneyFormatter;
  formatDate: (date: string) => string;
  businessTaxId?: string | null;
  businessPhone?: string | null;
  price: (lines: SaleLinePricing[]) => SaleTotals;
}

const MARGIN = 48;
const ROW = 15;

export function orderFileName(paper: Pick<PurchaseOrderPaper, "order" | "supplier">): string {
  return `${exportFileName(slug(`purchase order ${paper.order.number}`), slug(paper.supplier?.name ?? "") || "supplier")}.pdf`;
}

/** Each line's amount before VAT as the engine prices it; null where it does not price. */
function lineNets(order: PurchaseOrder, price: OrderPaperWords["price"]): (number | null)[] {
  const pricing = order.lines.map((line) => ({
    quantity: line.quantity,
    unitPrice: line.unitPrice,
    discount: line.discount ?? 0,
    taxClass: line.taxClass as SaleLinePricing["taxClass"],
    taxRateBps: line.taxRateBps ?? 0,
    priceIncludesVat: !!line.priceIncludesVat,
  }));
  try {
    const priced = price(pricing);
    return order.lines.map((line, at) => {
      const one = priced.lines[at];
      if (!one || one.error !== undefined) return null;
      // A typed VAT on an inclusive price comes out of its net, as the engine books it.
      return line.priceIncludesVat && line.vatOverride != null ? one.net + one.vat - line.vatOverride : one.net;
    });
  } catch {
    return order.lines.map(() => null);
  }
}

export function purchaseOrderPdf(paper: PurchaseOrderPaper, words: OrderPaperWords): Uint8Array {
  const { order } = paper;
  const { money } = words;
  const pdf = new PdfWriter(A4);
  const right = pdf.width - MARGIN;
  let y = pdf.height - MARGIN;
  const rightText = (x: number, at: number, text: string, font: PdfFont = "F1", size = 9) => pdf.text(x - measure(text, font, size), at, text, { font, size });
  const room = (needed: number) => {
    if (y - needed >= MARGIN) return;
    pdf.addPage();
    y = pdf.height - MARGIN;
  };

  pdf.addPage();
  pdf.text(MARGIN, y, paper.company.name, { font: "F2", size: 16 });
  rightText(right, y, order.status === "cancelled" ? "CANCELLED ORDER" : "PURCHASE ORDER", "F2", 16);
  y -= 16;
  rightText(right, y, order.number, "F2", 11);
  const reach = [words.businessTaxId?.trim() && `PIN ${words.businessTaxId.trim()}`, words.businessPhone?.trim() && `Tel ${words.businessPhone.trim()}`].filter(
    (line): line is string => !!line,
  );
  for (const line of reach) {
    pdf.text(MARGIN, y, truncate(line, "F1", 9, right - 180 - MARGIN), { color: "grey" });
    y -= 12;
  }
  y -= reach.length > 0 ? 16 : 28;

  pdf.text(MARGIN, y, "To", { color: "grey" });
  const facts: [string, string][] = [["Order date", words.formatDate(order.input.date)]];
  if (order.input.expectedDate) facts.push(["Deliver by", words.formatDate(order.input.expectedDate)]);
  let factsY = y;
  for (const [label, value] of facts) {
    pdf.text(right - 180, factsY, label, { color: "grey" });
    rightText(right, factsY, value);
    factsY -= ROW;
  }
  y -= ROW;
  pdf.text(MARGIN, y, truncate(paper.supplier?.name ?? "", "F2", 11, right - 200 - MARGIN), { font: "F2", size: 11 });
  for (const detail of [paper.supplier?.taxId && `PIN ${paper.supplier.taxId}`, paper.supplier?.phone && `Tel ${paper.supplier.phone}`, paper.supplier?.email]) {
    if (!detail) continue;
    y -= ROW;
    pdf.text(MARGIN, y, truncate(detail, "F1", 9, right - 200 - MARGIN));
  }
  y = Math.min(y, factsY) - 24;

  // Columns: description, quantity, unit price, amount before VAT.
  const columns = [right - 200, right - 110, right];
  pdf.text(MARGIN, y, "Description", { font: "F2" });
  ["Qty", "Unit price", "Amount"].forEach((label, index) => rightText(columns[index]!, y, label, "F2"));
  y -= 6;
  pdf.line(MARGIN, y, right, y, 0.6);
  y -= ROW;
  const nets = lineNets(order, words.price);
  const descriptionWidth = columns[0]! - 40 - MARGIN;
  for (const [at, line] of order.lines.entries()) {
    const wrapped = wrap(line.description, "F1", 9, descriptionWidth).slice(0, 6);
    room(wrapped.length * 12 + 6);
    const net = nets[at];
    const cells = [String(line.quantity), money.plain(line.unitPrice), net == null ? "" : money.plain(net)];
    cells.forEach((text, index) => rightText(columns[index]!, y, truncate(text, "F1", 9, 80)));
    for (const [index, text] of wrapped.entries()) pdf.text(MARGIN, y - index * 12, text);
    y -= wrapped.length * 12 + 6;
  }
  pdf.line(MARGIN, y + 6, right, y + 6, 0.6, "light");
  y -= 10;
  const totals: [string, number, boolean][] = [
    ["Subtotal", order.subtotal, false],
    ["VAT", order.tax, false],
    ["Total", order.total, true],
  ];
  room(totals.length * ROW + 10);
  for (const [label, value, bold] of totals) {
    pdf.text(right - 180, y, label, { font: bold ? "F2" : "F1" });
    rightText(right, y, money.exact(value), bold ? "F2" : "F1");
    y -= ROW;
  }
  const notes = order.input.notes?.trim();
  if (notes) {
    y -= 10;
    const wrapped = wrap(notes, "F1", 9, right - MARGIN).slice(0, 30);
    room(wrapped.length * 12 + ROW);
    pdf.text(MARGIN, y, "Notes", { font: "F2" });
    y -= ROW;
    for (const text of wrapped) {
      pdf.text(MARGIN, y, text);
      y -= 12;
    }
  }
  pdf.text(MARGIN, MARGIN / 2, `Made with ${PRODUCT_NAME}`, { size: 7, color: "grey" }, 0);
  return pdf.toBytes({ title: `Purchase order ${order.number}`, author: paper.company.name });
}
