// The files of the iTax files view: what each is called, where it goes, what its
// summary says, and how its CSV is made from the books by the pack's builders.
import type { DateRange } from "@/wasm/core";
import type { TaxWorkingAccount, TaxWorkingResult } from "@/wasm/tax";
import type { ItaxBuilders } from "./builders";
import type { BookAccount } from "./book-data";
import { etimsList, type EtimsBook } from "./etims-list";
import { itaxFileName } from "./periods";
import {
  etimsSummary,
  incomeTaxSummary,
  mriSummary,
  sectionBSummary,
  sectionDSummary,
  sectionFSummary,
  totSummary,
  type Amount,
} from "./summaries";
import { vatPurchases, vatSales, type VatBook } from "./vat-files";

export type FileKind = "import" | "worksheet";

export const KIND_LABELS: Record<FileKind, { label: string; help: string }> = {
  import: { label: "Import", help: "A CSV in KRA's template, to import into the return." },
  worksheet: { label: "Worksheet", help: "Figures to type into the return on iTax." },
};

export interface ItaxFile {
  stem: string;
  title: string;
  kind: FileKind;
  where: string;
  summary: string[];
  /** Data rows of the file; none means nothing to download. */
  rows: number;
  fileName: string;
  period: DateRange;
  csv: () => string;
}

const WITH_HEADER = true;

export function vatFiles(book: VatBook, period: DateRange, builders: ItaxBuilders, money: Amount): ItaxFile[] {
  const sales = vatSales(book);
  const purchases = vatPurchases(book, builders.purchaseEvidenceCheck);
  const salesCsv = () => builders.itaxVatSales(sales.rows, WITH_HEADER);
  const file = (stem: string, rest: Omit<ItaxFile, "stem" | "fileName" | "period" | "kind">): ItaxFile => ({
    stem,
    kind: "import",
    fileName: itaxFileName(stem, period),
    period,
    ...rest,
  });
  const files = [
    file("vat3-section-b-sales", {
      title: "VAT sales, Section B",
      where: "VAT3 return, Section B: sales to registered customers",
      summary: sectionBSummary(sales, money, builders.applyRate),
      rows: sales.sectionB.count,
      csv: () => salesCsv().sectionB,
    }),
  ];
  if (sales.sectionD.count > 0) {
    files.push(
      file("vat3-section-d-sales", {
        title: "VAT sales at 8%, Section D",
        where: "VAT3 return, Section D: sales at other rates",
        summary: sectionDSummary(sales, money),
        rows: sales.sectionD.count,
        csv: () => salesCsv().sectionD,
      }),
    );
  }
  files.push(
    file("vat3-section-f-purchases", {
      title: "VAT purchases, Section F",
      where: "VAT3 return, Section F: purchases and input VAT",
      summary: sectionFSummary(purchases, money),
      rows: purchases.rows.length,
      csv: () => builders.itaxVatPurchases(purchases.rows, WITH_HEADER),
    }),
  );
  return files;
}

export function etimsFile(book: EtimsBook, period: DateRange, builders: ItaxBuilders): ItaxFile {
  const list = etimsList(book, builders.purchaseEvidenceCheck);
  const stem = "etims-purchases";
  return {
    stem,
    title: "eTIMS purchases list",
    kind: "worksheet",
    where: "Keep with your records: KRA may ask for the eTIMS invoices behind your expenses",
    summary: etimsSummary(list.rows.length, list.leftOut),
    rows: list.rows.length,
    fileName: itaxFileName(stem, period),
    period,
    csv: () => builders.etimsPurchasesList(list.rows, WITH_HEADER),
  };
}

/** The accounts as the workings read them. */
export function workingAccounts(accounts: readonly BookAccount[]): TaxWorkingAccount[] {
  return accounts.map(({ id, code, name, type, taxTag }) => ({ id, code, name, type, taxTag: taxTag ?? null }));
}

export interface WorksheetKind {
  workingId: string;
  stem: string;
  title: string;
  where: string;
}

export const WORKSHEETS = {
  "ke.tot": { workingId: "ke.tot", stem: "tot-return-worksheet", title: "Turnover tax worksheet", where: "Turnover Tax return on iTax" },
  "ke.mri": { workingId: "ke.mri", stem: "mri-return-worksheet", title: "Rental income worksheet", where: "Monthly Rental Income return on iTax" },
  "ke.income-tax": {
    workingId: "ke.income-tax",
    stem: "income-tax-summary",
    title: "Income tax summary",
    where: "Income tax return (resident individual) on iTax",
  },
} satisfies Record<string, WorksheetKind>;

export interface WorksheetContext {
  business: string;
  pin: string;
  period: DateRange;
  builders: ItaxBuilders;
}

export function worksheetFile(sheet: WorksheetKind, result: TaxWorkingResult, summary: string[], context: WorksheetContext): ItaxFile {
  const { period, builders } = context;
  return {
    stem: sheet.stem,
    title: sheet.title,
    kind: "worksheet",
    where: sheet.where,
    summary,
    rows: result.lines.length,
    fileName: itaxFileName(sheet.stem, period),
    period,
    csv: () =>
      builders.taxWorksheet({
        title: result.title,
        period,
        business: context.business,
        pin: context.pin,
        whereOnItax: sheet.where,
        summary,
        lines: result.lines.map(({ label, amount, note }) => ({ label, amount, ...(note ? { note } : {}) })),
        notes: result.warnings,
      }),
  };
}

/** The summary of a worksheet's working; the income tax one also states the year's profit. */
export function worksheetSummary(workingId: string, result: TaxWorkingResult, profit: number, money: Amount): string[] {
  if (workingId === "ke.tot") return totSummary(result, money);
  if (workingId === "ke.mri") return mriSummary(result, money);
  return incomeTaxSummary(result, profit, money);
}
