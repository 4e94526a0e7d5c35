// Making the accountant pack: the books read in parallel, each report as its own PDF,
// all of them with the general ledger as one workbook, the practice summary the
// accountant's console reads, the export noted in the book, and one zip of it all.
import { DbError } from "@/base/db-error";
import { activeBusinessId } from "@/device/businesses";
import { db, isUnservedError, methodServed, type DbClient } from "@/engine/client";
import { countedRows, formatLongDate, localeForPack, makeMoney, renderTablesPdf, type ExportDocument } from "@/kit";
import { writeWorkbook } from "@/kit/export/xlsx";
import { zipStored, type ZipEntry } from "@/kit/export/zip";
import { core } from "@/wasm/core";
import type { VatLeftOut } from "@/wasm/tax";
import { PRACTICE_KIND, SUMMARY_ENTRY, type PackFile } from "./pack-file";
import type { AgedPayables, AgedReceivables } from "@/books/reports/aged";
import type { TaxPackFunctions, WorkingAccount, WorkingEntry } from "@/workings/pack-types";
import { taxPackFunctions } from "@/workings/tax-pack";
import type { ChartAccount, SignedBalance } from "@/books/reports/trial-balance";
import {
  agedPayablesReport,
  agedReceivablesReport,
  balanceSheetReport,
  generalLedgerSheet,
  PACK_KIND,
  profitAndLossReport,
  reportSheet,
  trialBalanceReport,
  type LedgerEntry,
  type PackReport,
} from "./pack-reports";
import { packAsAt, packFileName, packPeriodLabel, summaryPeriodEnd } from "./pack-rules";
import { taxWorkingReport } from "./pack-tax";

export const NO_BOOKS_OPEN = "No books are open";
export const WORKBOOK_FILE = "7-reports-and-general-ledger.xlsx";
export const PACK_MIME = "application/zip";

export interface PackRequest {
  label: string;
  from: string;
  to: string;
}

/** The summary file the practice console reads; the engine's summary goes in unread. */
export type PracticeFile = PackFile<unknown>;

export interface PackContext {
  books?: DbClient;
  /** Whether the user may call a method here (the frame's gate); every method when left out. */
  offers?: (method: string) => boolean;
  /** The book's today; the device's date when left out. */
  today?: string;
  now?: () => Date;
  /** The business's id on this device, the pack's lineage. */
  businessId?: string;
  /** The country packs' tax workings; the core module's when left out. */
  tax?: TaxPackFunctions;
}

interface OpenCompany {
  name: string;
  packId: string;
  currency: string;
  startDate?: string | null;
  fiscalYearStart?: string | null;
}

async function openCompany(books: DbClient): Promise<OpenCompany> {
  const status = (await books.status()) as { company?: OpenCompany | null };
  if (!status.company) throw new DbError(NO_BOOKS_OPEN, "INVALID_INPUT");
  return status.company;
}

// A read that the engine does not serve, or that this user may not make, is left out;
// `leftOut` says which of its failures leave it out too rather than stop the pack.
async function optionalRead<T>(
  method: string,
  offers: (method: string) => boolean,
  read: () => Promise<T>,
  leftOut: (error: unknown) => boolean = isUnservedError,
): Promise<T | null> {
  if (!offers(method) || !methodServed(method)) return null;
  try {
    return await read();
  } catch (error) {
    if (leftOut(error)) return null;
    throw error;
  }
}

const encoder = new TextEncoder();

export async function buildAccountantPack({ label, from, to }: PackRequest, ctx: PackContext = {}): Promise<File> {
  const books = ctx.books ?? db;
  const offers = ctx.offers ?? (() => true);
  const now = (ctx.now ?? (() => new Date()))();
  const company = await openCompany(books);
  const today = ctx.today ?? core.todayIso(now);
  const asAt = packAsAt(to, today);
  const locale = localeForPack(company.packId);
  const money = makeMoney(company.currency, locale);

  // The entries up to the end: the ledger takes the period's, the tax workings what they need before it.
  const [accounts, closing, period, history, receivables, payables, profile, inputVatLeftOut] = await Promise.all([
    books.listAccounts() as Promise<(ChartAccount & WorkingAccount)[]>,
    books.balances({ to }) as Promise<SignedBalance[]>,
    books.balances({ from, to }) as Promise<SignedBalance[]>,
    books.listEntries({ to }) as Promise<(LedgerEntry & WorkingEntry)[]>,
    optionalRead("agedReceivables", offers, () => books.agedReceivables({ asAt }) as Promise<AgedReceivables>),
    optionalRead("agedPayables", offers, () => books.agedPayables({ asAt }) as Promise<AgedPayables>),
    optionalRead("getBusinessProfile", offers, () => books.getBusinessProfile() as Promise<{ vatRegistered?: boolean } | null>),
    optionalRead("inputVatLeftOut", offers, () => books.inputVatLeftOut(to) as Promise<VatLeftOut[]>),
  ]);
  const entries = history.filter((entry) => entry.date >= from);

  const periodLabel = packPeriodLabel(label, from, to);
  const taxWorking = taxWorkingReport(
    {
      packId: company.packId,
      vatRegistered: profile?.vatRegistered === true,
      fiscalYearStart: company.fiscalYearStart ?? "01-01",
      booksStart: company.startDate ?? null,
      from,
      to,
      today,
      periodLabel,
      locale,
      accounts,
      entries: history,
      inputVatLeftOut,
    },
    ctx.tax ?? taxPackFunctions,
  );
  const ledger = generalLedgerSheet(entries, accounts, periodLabel, money.currency);
  const toText = formatLongDate(to, locale);
  const asAtText = formatLongDate(asAt, locale);
  const reports: PackReport[] = [
    trialBalanceReport(accounts, closing, toText),
    profitAndLossReport(accounts, period, periodLabel),
    balanceSheetReport(accounts, closing, toText),
    taxWorking,
    ...(receivables ? [agedReceivablesReport(receivables, asAtText)] : []),
    ...(payables ? [agedPayablesReport(payables, asAtText)] : []),
  ];
  const sheets = [...reports.map((item) => reportSheet(item.doc, money.currency)), ledger.sheet];
  const pdf = { business: company.name, money, locale, today };
  const files: ZipEntry[] = reports.map((item) => ({ path: item.file, data: renderTablesPdf(item.doc, pdf) }));
  files.push({ path: WORKBOOK_FILE, data: writeWorkbook(sheets) });

  const reportRows = countedRows({ kind: PACK_KIND, title: "", tables: reports.flatMap((item) => item.doc.tables) } satisfies ExportDocument);
  await books.recordExport({ kind: PACK_KIND, format: "zip", from, to, rows: reportRows + ledger.dataRows });

  // Without the summary the pack is still worth sending; the console then cannot read it.
  const periodEnd = summaryPeriodEnd(to);
  const summary = (await optionalRead("practiceSummary", offers, () => books.practiceSummary({ periodEnd }), () => true)) ?? null;
  if (summary !== null) {
    const practice: PracticeFile = {
      kind: PRACTICE_KIND,
      v: 1,
      lineage: ctx.businessId ?? activeBusinessId(),
      name: company.name,
      packId: company.packId,
      madeAt: now.toISOString(),
      period: { from, to },
      summary,
    };
    files.push({ path: SUMMARY_ENTRY, data: encoder.encode(JSON.stringify(practice)) });
  }
  const zip = zipStored(files, { modifiedAt: now });
  return new File([zip as BlobPart], packFileName(company.name, to), { type: PACK_MIME });
}
