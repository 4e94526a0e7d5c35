// The daily close, till reports and journal as the screens word them: amounts in
// shillings, Kenyan days, whether an X report agrees with its Z report, and the
// journal's CSV file. Nothing is computed here but differences of received figures.
import type { Delivery, EtimsJournalRow, EtimsXReport, EtimsZReport, JournalQuery } from "@/etims/agent-records";
import { formatLongDate } from "@/kit";

const KENYA_OFFSET_MS = 3 * 60 * 60 * 1000;

/** A report amount: cents as shillings with two decimals, grouped (1,234.50). */
export const reportAmount = (cents: number) => (cents / 100).toLocaleString("en-KE", { minimumFractionDigits: 2, maximumFractionDigits: 2 });

/** A Z report's total in the daily close: whole shillings in the KES form. */
export const zAmount = (cents: number) => new Intl.NumberFormat("en-KE", { style: "currency", currency: "KES", maximumFractionDigits: 0, minimumFractionDigits: 0 }).format(Math.round(cents / 100));

/** Today at UTC+03:00 as YYYY-MM-DD. */
export const kenyaToday = (now: number) => new Date(now + KENYA_OFFSET_MS).toISOString().slice(0, 10);

/** The day `days` before `day` (YYYY-MM-DD). */
export function daysBefore(day: string, days: number): string {
  const at = Date.parse(`${day}T00:00:00Z`) - days * 24 * 60 * 60 * 1000;
  return new Date(at).toISOString().slice(0, 10);
}

/** A day of eight digits as YYYY-MM-DD; other text as it is. */
export const showDay = (day: string) => (/^\d{8}$/.test(day) ? `${day.slice(0, 4)}-${day.slice(4, 6)}-${day.slice(6)}` : day);

/** A day from KRA or the agent as every screen writes a day ("19 May 2026"); unread text as it is. */
export const dayWords = (day: string) => formatLongDate(showDay(day));

/** A receipt's "YYYY-MM-DDTHH:MM:SS" as its day and minute ("19 May 2026 16:20"). */
export function receiptWhen(dateTime: string): string {
  const [day = "", time = ""] = dateTime.split("T");
  return time ? `${dayWords(day)} ${time.slice(0, 5)}` : dayWords(day);
}

export const receiptCount = (n: number) => (n === 1 ? "1 receipt" : `${n} receipts`);

export const DELIVERY_LABEL: Readonly<Record<Delivery, { label: string; tone: "neutral" | "success" | "destructive" }>> = {
  queued: { label: "Waiting to reach KRA", tone: "neutral" },
  sent: { label: "With KRA", tone: "success" },
  rejected: { label: "KRA refused", tone: "destructive" },
};

export const deliveryLabel = (delivery: string) => DELIVERY_LABEL[delivery as Delivery]?.label ?? delivery;

/** The Z report of the X report's day, if one is listed. */
export const zOfDay = (x: EtimsXReport, zReports: readonly EtimsZReport[]) => zReports.find((z) => showDay(z.date) === showDay(x.date)) ?? null;

export function matchesZ(x: EtimsXReport, z: EtimsZReport): boolean {
  return x.receipts === z.receipts && x.sales.amountCents === z.salesCents && x.returns.amountCents === z.returnsCents;
}

/** The journal's first page query for the dialog's fields. */
export function journalQuery(from: string, to: string, search: string, limit: number, before?: number | null): JournalQuery {
  const text = search.trim();
  return { from, to, ...(text ? { search: text } : {}), limit, ...(before !== undefined && before !== null ? { before } : {}) };
}

export const JOURNAL_HEADER = ["Receipt no.", "CU invoice no.", "Date and time", "Kind", "Reference", "Original", "Amount", "VAT", "KRA", "Items"];

const FORMULA_START = /^[=+\-@\t\r]/;

/** One CSV cell: formulas defused, quoted when it must be. */
export function csvCell(value: string | number | null | undefined): string {
  if (value === null || value === undefined) return "";
  let text = String(value);
  if (typeof value === "string" && FORMULA_START.test(text)) text = `'${text}`;
  return /[",\n\r]/.test(text) ? `"${text.replace(/"/g, '""')}"` : text;
}

const plainAmount = (cents: number) => (cents / 100).toFixed(2);

export function journalCsv(rows: readonly EtimsJournalRow[]): string {
  const lines = [JOURNAL_HEADER, ...rows.map((row) => [row.curRcptNo, row.cuInvoiceNumber, row.receiptDateTime, row.kind === "sale" ? "Sale" : "Credit note", row.ref, row.originalRef, plainAmount(row.amountCents), plainAmount(row.taxCents), deliveryLabel(row.delivery), row.items.join("; ")])];
  return lines.map((cells) => `${cells.map(csvCell).join(",")}\r\n`).join("");
}
