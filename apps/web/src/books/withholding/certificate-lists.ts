// Which of the engine's withholding certificates each list holds, and in what order:
// the suppliers' still to file (the home screen counts them too), the numbered ones,
// and the VAT customers withheld.
import type { WithholdingCertificate } from "./records";

const isSupplierRow = (row: WithholdingCertificate) => row.invoiceId === null;

function byDateThenId(a: WithholdingCertificate, b: WithholdingCertificate): number {
  if (a.date !== b.date) return a.date < b.date ? -1 : 1;
  return a.id < b.id ? -1 : a.id > b.id ? 1 : 0;
}

/** Suppliers' certificates still to file, oldest first. */
export function toFileRows(rows: readonly WithholdingCertificate[]): WithholdingCertificate[] {
  return rows.filter((row) => isSupplierRow(row) && row.status === "to_file").sort(byDateThenId);
}

/** Suppliers' certificates with a number (a reversed one only when it was numbered), newest first. */
export function filedRows(rows: readonly WithholdingCertificate[]): WithholdingCertificate[] {
  return rows
    .filter((row) => isSupplierRow(row) && (row.status === "filed" || (row.status === "reversed" && !!row.certificateNumber)))
    .sort((a, b) => byDateThenId(b, a));
}

/** VAT customers withheld from the business, newest first. */
export function customerRows(rows: readonly WithholdingCertificate[]): WithholdingCertificate[] {
  return rows.filter((row) => !isSupplierRow(row)).sort((a, b) => byDateThenId(b, a));
}
