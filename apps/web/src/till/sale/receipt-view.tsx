// A recorded sale's receipt on screen (80 mm wide), printed at 58 or 80 mm on a page
// of the receipt's own length, or saved as a PDF.
import { useState } from "react";
import { saveFile } from "@/files/save";
import { Button, formatStampText, PrintOnly, printDocument, qrModules, ReceiptQr, TITLE_RESTORE_MS, type StampClock } from "@/kit";
import { useBookClock } from "@/page/book-today";
import { toast } from "@/notify/notify";
import { formatQuantity } from "@/stock-common/stock-model";
import { etimsReceiptLines, type EtimsSignedData } from "../etims/fiscal";
import { lineGross } from "../line-rules";
import type { PosSale } from "../till-queries";
import { SALE_WORDS as W } from "../till-words";
import { PAPER_CHARACTERS, printedHeightMm, receiptLines, receiptPdf, type PaperWidth, type ReceiptBusiness, type ReceiptSale } from "./receipt";
import { engineSentence } from "@/notify/engine-sentence";

/** The receipt's figures from the sale the engine recorded, its time of day on the book's clock. */
export function receiptSale(sale: PosSale, clock: StampClock): ReceiptSale {
  const lines = sale.lines.map((line) => {
    const amount = lineGross(line.quantity, line.unitPrice);
    const batches = (sale.batches ?? [])
      .filter((batch) => !!line.itemId && batch.itemId === line.itemId)
      .map((batch) => ({ batchNo: batch.batchNo, expiryDate: batch.expiryDate ?? null }));
    return { description: line.description, quantity: line.quantity, unitPrice: line.unitPrice, discount: line.discount ?? 0, amount, batches };
  });
  return {
    number: sale.number,
    date: sale.date,
    time: clock.time(sale.createdAt),
    till: sale.till,
    cashier: sale.cashier,
    customerName: sale.customerName,
    lines,
    discount: sale.discount,
    total: sale.total,
    vat: sale.tax,
    tenders: sale.tenders.map((tender) => ({ kind: tender.kind, reference: tender.reference ?? null, amount: tender.amount })),
    change: sale.changeDue,
  };
}

const PRINT_RULE_ID = "till-receipt-page";

function printAt(paper: PaperWidth, lineCount: number, qr: boolean, title: string) {
  document.getElementById(PRINT_RULE_ID)?.remove();
  const style = document.createElement("style");
  style.id = PRINT_RULE_ID;
  style.textContent = `@media print{@page{size:${paper}mm ${printedHeightMm(lineCount, qr)}mm;margin:2mm}}`;
  document.head.appendChild(style);
  const remove = () => {
    style.remove();
    window.removeEventListener("afterprint", remove);
  };
  window.addEventListener("afterprint", remove);
  setTimeout(remove, TITLE_RESTORE_MS);
  printDocument(title);
}

export function ReceiptView({ sale, business, money, copy = false }: { sale: PosSale; business: ReceiptBusiness; money: (minor: number) => string; copy?: boolean }) {
  const [printing, setPrinting] = useState<PaperWidth | null>(null);
  const clock = useBookClock();
  const figures = receiptSale(sale, clock);
  const format = { money, quantity: (value: number) => formatQuantity(value, "en-KE") };
  const signed = (sale.etims ?? null) as EtimsSignedData | null;
  const stamp = (text: string) => formatStampText(text, clock);
  const layout = (paper: PaperWidth) => {
    const width = PAPER_CHARACTERS[paper];
    return receiptLines(business, figures, width, format, copy, fiscalPart(signed, width, money, copy, stamp));
  };
  const screenLines = layout(80);
  const paperLines = printing ? layout(printing) : screenLines;
  const qrUrl = signed?.etimsUrl ?? null;
  const title = [`${W.receipt} ${sale.number}`, copy ? W.copy : ""].filter(Boolean).join(" ");

  const print = (paper: PaperWidth) => {
    setPrinting(paper);
    // The paper copy is drawn before the browser's print dialog takes the page.
    requestAnimationFrame(() => printAt(paper, layout(paper).length, !!qrUrl, title));
  };
  const savePdf = async () => {
    try {
      const bytes = receiptPdf(screenLines, { title: `${W.receipt} ${sale.number}`, author: business.name, paper: 80, qr: qrUrl ? qrRows(qrUrl) : null });
      await saveFile(new Blob([bytes as BlobPart], { type: "application/pdf" }), [W.receipt, sale.number, copy ? W.copy : ""].filter(Boolean).join(" "), "pdf");
    } catch (error) {
      toast.error(engineSentence(error));
    }
  };

  return (
    <div className="flex flex-col items-center gap-3" data-slot="till-receipt">
      <pre aria-label={title} className="max-w-full overflow-x-auto rounded-md border bg-white p-3 font-mono text-[11px] leading-tight text-black">
        {screenLines.join("\n")}
      </pre>
      {qrUrl && <ReceiptQr url={qrUrl} label={qrUrl} />}
      <div className="flex flex-wrap justify-center gap-2">
        <Button size="sm" variant="outline" onClick={() => print(58)}>
          {W.print58}
        </Button>
        <Button size="sm" variant="outline" onClick={() => print(80)}>
          {W.print80}
        </Button>
        <Button size="sm" variant="outline" onClick={() => void savePdf()}>
          {W.savePdf}
        </Button>
      </div>
      {printing && (
        <PrintOnly>
          <pre style={{ fontFamily: "monospace", fontSize: "9pt", margin: 0 }}>{paperLines.join("\n")}</pre>
          {qrUrl && <ReceiptQr url={qrUrl} label={qrUrl} />}
        </PrintOnly>
      )}
    </div>
  );
}

function qrRows(url: string): boolean[][] | null {
  try {
    return qrModules(url, "M", 2);
  } catch {
    return null;
  }
}

/** The signed sale's fiscal lines; a fiscal part that can't be laid out leaves the receipt without it. */
function fiscalPart(signed: EtimsSignedData | null, width: number, money: (minor: number) => string, copy: boolean, stamp: (text: string) => string): string[] {
  if (!signed) return [];
  try {
    return etimsReceiptLines(signed, width, money, copy, stamp);
  } catch {
    return [];
  }
}
