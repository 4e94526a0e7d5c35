// What the withholding screen shows of the engine's certificates, monthly totals, codes
// and settings: which list each tab shows, the words of each cell,
// the months with their totals, the income codes in resident and non-resident pairs,
// and the words around the iTax worksheet.
import { counted } from "@/kit/counted";
import { core } from "@/wasm/core";
import { customerRows, filedRows, toFileRows } from "@/books/withholding/certificate-lists";
import { ratePercent } from "@/bill-withholding/codes";
export { isVatClass, ratePercent } from "@/bill-withholding/codes";
import type {
  BulkFile,
  WhtCode,
  WithholdingCertificate,
  WithholdingKind,
  WithholdingReportRow,
  WithholdingSettings,
} from "@/books/withholding/records";

export const WITHHOLDING_TABS = ["to_file", "filed", "customers", "months", "settings"] as const;
export type WithholdingTab = (typeof WITHHOLDING_TABS)[number];

export const TAB_LABELS: Record<WithholdingTab, string> = {
  to_file: "To file",
  filed: "Filed",
  customers: "From customers",
  months: "By month",
  settings: "Settings",
};

export function tabOf(raw: unknown): WithholdingTab {
  return (WITHHOLDING_TABS as readonly unknown[]).includes(raw) ? (raw as WithholdingTab) : "to_file";
}

export const KIND_NAMES: Record<WithholdingKind, string> = { income: "Income tax", vat: "VAT" };


export const countWord = counted;

export function rowsOfTab(tab: "to_file" | "filed" | "customers", rows: readonly WithholdingCertificate[]): WithholdingCertificate[] {
  return tab === "to_file" ? toFileRows(rows) : tab === "filed" ? filedRows(rows) : customerRows(rows);
}

export const EMPTY_TAB_TEXT = { to_file: "Nothing to file", filed: "Nothing filed yet", customers: "No VAT withheld by customers" } as const;

export function typeLabel(row: WithholdingCertificate, codes: ReadonlyMap<string, WhtCode>): string {
  const name = row.kind === "customer_vat" ? "VAT withheld by customer" : (codes.get(row.code)?.name ?? row.code);
  return `${name} · ${ratePercent(row.rateBps)}`;
}

export type CertificateCell =
  | { kind: "number"; number: string; reversed: boolean }
  | { kind: "reversed" }
  | { kind: "enter" };

export function certificateCell(row: WithholdingCertificate): CertificateCell {
  if (row.certificateNumber) return { kind: "number", number: row.certificateNumber, reversed: row.status === "reversed" };
  return row.status === "reversed" ? { kind: "reversed" } : { kind: "enter" };
}

export interface ToFileSummary {
  amount: number;
  count: number;
}

export function toFileSummary(rows: readonly WithholdingCertificate[]): ToFileSummary {
  const due = toFileRows(rows);
  return { amount: due.reduce((sum, row) => sum + row.amount, 0), count: due.length };
}

export function withheldInMonth(report: readonly WithholdingReportRow[], month: string): number {
  return report.reduce((sum, row) => (row.month === month ? sum + row.amount : sum), 0);
}

export interface MonthGroup {
  month: string;
  amount: number;
  toFile: number;
  rows: WithholdingReportRow[];
  /** The kinds of the month in the rows' order, one worksheet each. */
  kinds: WithholdingKind[];
}

/** The report by month, newest first; each month's rows by kind, then larger amounts first. */
export function monthGroups(report: readonly WithholdingReportRow[]): MonthGroup[] {
  const months = new Map<string, WithholdingReportRow[]>();
  for (const row of report) months.set(row.month, [...(months.get(row.month) ?? []), row]);
  return [...months.entries()]
    .sort(([a], [b]) => (a < b ? 1 : a > b ? -1 : 0))
    .map(([month, rows]) => {
      const sorted = [...rows].sort((a, b) => (a.kind !== b.kind ? (a.kind < b.kind ? -1 : 1) : b.amount - a.amount));
      return {
        month,
        amount: sorted.reduce((sum, row) => sum + row.amount, 0),
        toFile: sorted.reduce((sum, row) => sum + row.toFile, 0),
        rows: sorted,
        kinds: [...new Set(sorted.map((row) => row.kind))],
      };
    });
}

/** The first and last day of a "YYYY-MM" month. */
export function monthRange(month: string): { from: string; to: string } {
  const year = Number(month.slice(0, 4));
  const next = Number(month.slice(5, 7)) + 1;
  const following = next > 12 ? `${String(year + 1).padStart(4, "0")}-01-01` : `${month.slice(0, 4)}-${String(next).padStart(2, "0")}-01`;
  return { from: `${month}-01`, to: core.addDays(following, -1) };
}

export function itaxFileName(kind: WithholdingKind, month: string): string {
  return `itax-withholding-${kind}-${month}.csv`;
}

export const LAYOUT_UNCONFIRMED = "Layout unconfirmed: check it against the iTax template before upload";

// Said once beside the button instead of with every download.
const UNVERIFIED_COLUMNS = "Unverified iTax columns";

export function savedToast(file: Pick<BulkFile, "count" | "warnings">): { title: string; warnings: string[] } {
  return {
    title: `iTax CSV saved · ${counted(file.count, "row", "rows")}`,
    warnings: file.warnings.filter((warning) => !warning.startsWith(UNVERIFIED_COLUMNS)),
  };
}

export interface IncomePair {
  base: string;
  name: string;
  resident?: WhtCode;
  nonResident?: WhtCode;
}

const PAIR_ID = /_(?:resident|nonresident)$/;
const PAIR_NAME = / \((?:resident|non-resident)\)$/;

/** The income codes under their shared name, in the table's order. */
export function incomePairs(codes: readonly WhtCode[]): IncomePair[] {
  const pairs = new Map<string, IncomePair>();
  for (const code of codes) {
    if (code.kind !== "income") continue;
    const base = code.id.replace(PAIR_ID, "");
    const pair = pairs.get(base) ?? { base, name: code.name.replace(PAIR_NAME, "") };
    if (code.resident) pair.resident = code;
    else pair.nonResident = code;
    pairs.set(base, pair);
  }
  return [...pairs.values()];
}

export function settingsChanged(saved: WithholdingSettings, draft: WithholdingSettings): boolean {
  if (saved.vatAgent !== draft.vatAgent) return true;
  const before = new Set(saved.incomeCodes);
  const after = new Set(draft.incomeCodes);
  return before.size !== after.size || [...after].some((id) => !before.has(id));
}

export const CERTIFICATE_NUMBER_MAX = 60;

export function certificateNumberProblem(text: string): string | null {
  return text.trim() === "" ? "Enter the certificate number" : null;
}
