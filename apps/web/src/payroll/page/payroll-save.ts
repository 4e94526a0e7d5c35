// Saving what the payroll screens download: the engine's own CSV files (bank, M-PESA,
// returns, P9, the run's lines) as it wrote them, and payslips and P9 cards drawn by the kit.
import { saveFile } from "@/files/save";
import { renderTablesPdf, type ExportDocument } from "@/kit";
import type { PayrollFile } from "../payroll-types";
import type { PayrollFormat } from "./payroll-format";

/** The engine's file as it made it; a spreadsheet reads the byte order mark as UTF-8. */
export function saveEngineCsv(file: Pick<PayrollFile, "filename" | "csv">): Promise<boolean> {
  const text = file.csv.startsWith("\uFEFF") ? file.csv : `\uFEFF${file.csv}`;
  return saveFile(new Blob([text], { type: "text/csv;charset=utf-8" }), file.filename, "csv");
}

export function savePdf(doc: ExportDocument, business: string, format: PayrollFormat): Promise<boolean> {
  const bytes = renderTablesPdf(doc, { business, money: format.money, locale: format.money.locale, today: format.today });
  return saveFile(new Blob([bytes as BlobPart], { type: "application/pdf" }), doc.title, "pdf");
}
