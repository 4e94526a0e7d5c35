// The purchase order on paper, to send the supplier: one A4 document drawn with the
// kit's PDF writer from `purchaseOrderPdf` (the business, the supplier and the order),
// with what is ordered, when it is wanted, each line priced by the engine's rule and
// the order's own totals.
import { PaperPage, PRODUCT_NAME, exportFileName, slug, type MoneyFormatter } from "@/kit";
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
  const page = new PaperPage(MARGIN, ROW);
  const { pdf, right } = page;
  page.heading(paper.company.name, order.status === "cancelled" ? "CANCELLED ORDER" : "PURCHASE ORDER", order.number, [
    words.businessTaxId?.trim() && `PIN ${words.businessTaxId.trim()}`,
    words.businessPhone?.trim() && `Tel ${words.businessPhone.trim()}`,
  ]);
  const facts: [string, string][] = [["Order date", words.formatDate(order.input.date)]];
  if (order.input.expectedDate) facts.push(["Deliver by", words.formatDate(order.input.expectedDate)]);
  const supplier = paper.supplier;
  page.party("To", supplier?.name ?? "", [supplier?.taxId && `PIN ${supplier.taxId}`, supplier?.phone && `Tel ${supplier.phone}`, supplier?.email], facts);

  // Columns: description, quantity, unit price, amount before VAT.
  const columns = [right - 200, right - 110, right];
  page.columnHeads(columns, ["Qty", "Unit price", "Amount"]);
  const nets = lineNets(order, words.price);
  page.lines(
    order.lines.map((line, at) => ({ description: line.description, cells: [String(line.quantity), money.plain(line.unitPrice), nets[at] == null ? "" : money.plain(nets[at]!)] })),
    columns,
    80,
  );
  const totals: [string, number, boolean][] = [
    ["Subtotal", order.subtotal, false],
    ["VAT", order.tax, false],
    ["Total", order.total, true],
  ];
  page.totals(totals, money);
  const notes = order.input.notes?.trim();
  if (notes) page.notes(notes);
  pdf.text(MARGIN, MARGIN / 2, `Made with ${PRODUCT_NAME}`, { size: 7, color: "grey" }, 0);
  return pdf.toBytes({ title: `Purchase order ${order.number}`, author: paper.company.name });
}
