// Saving what the payroll screens download: the engine's own CSV files (bank, M-PESA,
// returns, P9) as it wrote them, the run's lines for a spreadsheet, and payslips and P9
// cards drawn by the kit.
import { saveFile } from "@/files/save";
import { renderTablesPdf, type ExportDocument } from "@/kit";
import type { PayrollFile } from "../payroll-types";
import type { PayrollFormat } from "./payroll-format";

const BYTE_ORDER_MARK = "\uFEFF";

/**
 * A payroll file the engine wrote from its layout (a return, a payment file, the P9 data)
 * is saved byte for byte: its receivers, the iTax P10 upload first, read no byte order mark.
 */
export function saveEngineCsv(file: Pick<PayrollFile, "filename" | "csv">): Promise<boolean> {
  return saveCsvText(file.csv, file.filename);
}

/** The run's lines are for a spreadsheet, which reads the file as UTF-8 only after a byte order mark. */
export function saveSpreadsheetCsv(csv: string, filename: string): Promise<boolean> {
  return saveCsvText(csv.startsWith(BYTE_ORDER_MARK) ? csv : `${BYTE_ORDER_MARK}${csv}`, filename);
}

function saveCsvText(text: string, filename: string): Promise<boolean> {
  return saveFile(new Blob([text], { type: "text/csv;charset=utf-8" }), filename, "csv");
}

export function savePdf(doc: ExportDocument, business: string, format: PayrollFormat): Promise<boolean> {
  const bytes = renderTablesPdf(doc, { business, money: format.money, locale: format.money.locale, today: format.today });
  return saveFile(new Blob([bytes as BlobPart], { type: "application/pdf" }), doc.title, "pdf");
}
