// The tax screen's "iTax files" view for Kenyan books: the month's VAT3 import files,
// the turnover and rental income worksheets, the income tax summary of a chosen year
// and the eTIMS purchases list, each with what it holds and a CSV download.
import { useMemo, useState, type ReactNode } from "react";
import { useQuery, useQueries, useQueryClient, type QueryClient } from "@tanstack/react-query";
import { Link } from "@tanstack/react-router";
import { balanceMap, type SignedBalance } from "@/books/reports/trial-balance";
import { balancesQuery } from "@/page/shared-reads";
import { accountsQuery, businessProfileQuery } from "@/books/book-reads";
import { useFrame } from "@/page/frame-context";
import {
  Alert,
  AlertDescription,
  Badge,
  Button,
  buttonClass,
  Card,
  exportEngineFile,
  formatLongDate,
  localeForPack,
  makeMoney,
  RetryAlert,
  Select,
  Skeleton,
  type MoneyFormatter,
} from "@/kit";
import { toast } from "@/notify/notify";
import { core } from "@/wasm/core";
import type { BookAccount } from "./book-data";
import { vatBookOf, vatBookQueries } from "./vat-book";
import { packBuilders, type ItaxBuilders } from "./builders";
import {
  etimsFile,
  KIND_LABELS,
  vatFiles,
  workingAccounts,
  WORKSHEETS,
  worksheetFile,
  worksheetSummary,
  type ItaxFile,
  type WorksheetKind,
} from "./files";
import { computeOption, dueDateOf, firstShownOption } from "@/workings/compute";
import { monthOptions, periodLabel, type PeriodOption } from "@/workings/periods";
import { defaultReturnYear, yearOptions } from "./periods";

export interface ItaxFilesTabProps {
  /** The book's today. */
  today: string;
  /** The ids of the workings that apply to the business, in the screen's order. */
  workings: readonly string[];
  booksStart: string | null;
  /** The pack's workings and file builders; the core module's unless a test gives its own. */
  builders?: ItaxBuilders;
}

export const NOTHING_TO_DOWNLOAD = "Nothing to download for this period.";
export const DOWNLOAD_STARTED = "Download started";
export const DOWNLOAD_FAILED = "We couldn't prepare this download. Please try again.";
export const VAT_UNREADABLE = "Couldn't read the VAT analysis for this month.";
const WORKING_FAILED = "We don't have the tax rules for this period.";

const MONTHLY_GROUPS: readonly { id: string; title: string }[] = [
  { id: "ke.vat", title: "VAT return (VAT3)" },
  { id: "ke.tot", title: "Turnover tax return" },
  { id: "ke.mri", title: "Rental income return (MRI)" },
];

function attempt<T>(run: () => T): T | undefined {
  try {
    return run();
  } catch {
    return undefined;
  }
}

async function download(file: ItaxFile): Promise<void> {
  try {
    const saved = await exportEngineFile({
      label: file.title,
      kind: "report.tax",
      range: file.period,
      file: async () => ({ name: file.fileName, text: file.csv(), rows: file.rows }),
    });
    if (saved === null) toast.info(NOTHING_TO_DOWNLOAD);
    else if (saved) toast.success(DOWNLOAD_STARTED);
  } catch {
    toast.error(DOWNLOAD_FAILED);
  }
}

function FileRow({ file, extra }: { file: ItaxFile; extra?: ReactNode }) {
  const kind = KIND_LABELS[file.kind];
  return (
    <li className="flex flex-col gap-3 border-t px-4 py-4 first:border-t-0 sm:flex-row sm:items-start sm:justify-between" data-slot="itax-file" data-stem={file.stem}>
      <div className="flex min-w-0 flex-col gap-1">
        <div className="flex flex-wrap items-center gap-2">
          <span className="font-medium">{file.title}</span>
          <Badge variant={file.kind === "import" ? "info" : "secondary"} help={kind.help}>
            {kind.label}
          </Badge>
        </div>
        <p className="text-sm text-muted-foreground">{file.where}</p>
        <ul className="flex flex-col gap-0.5 text-sm">
          {file.summary.map((line) => (
            <li key={line}>{line}</li>
          ))}
        </ul>
        {extra}
      </div>
      <div className="shrink-0">
        {file.rows > 0 ? (
          <Button variant="outline" size="sm" aria-label={`CSV: ${file.title}`} onClick={() => void download(file)}>
            CSV
          </Button>
        ) : (
          <p className="text-sm text-muted-foreground">{NOTHING_TO_DOWNLOAD}</p>
        )}
      </div>
    </li>
  );
}

function Group({ title, subtitle, picker, children }: { title: string; subtitle?: string; picker?: ReactNode; children: ReactNode }) {
  return (
    <Card className="gap-0 py-0" data-slot="itax-group">
      <div className="flex flex-col gap-2 border-b px-4 py-3 sm:flex-row sm:items-center sm:justify-between">
        <div>
          <h2 className="font-semibold">{title}</h2>
          {subtitle && <p className="text-sm text-muted-foreground">{subtitle}</p>}
        </div>
        {picker}
      </div>
      {children}
    </Card>
  );
}

function Files({ files }: { files: readonly ItaxFile[] }) {
  return (
    <ul>
      {files.map((file) => (
        <FileRow key={file.stem} file={file} />
      ))}
    </ul>
  );
}

// A failed read offers its retry with the failure; a file that could not be made has none.
function Failure({ message, retry }: { message: string; retry?: { error: unknown; again: () => void } }) {
  return (
    <div className="p-4">
      {retry ? (
        <RetryAlert title={message} onRetry={retry.again} error={retry.error} />
      ) : (
        <Alert variant="destructive">
          <AlertDescription>{message}</AlertDescription>
        </Alert>
      )}
    </div>
  );
}

const Loading = () => <Skeleton className="m-4 h-16" />;

interface Shared {
  builders: ItaxBuilders;
  money: MoneyFormatter;
  locale: string;
  booksStart: string | null;
  accounts: BookAccount[];
}

function VatGroupFiles({ month, shared }: { month: PeriodOption; shared: Shared }) {
  const { period } = month;
  const reads = useQueries({ queries: vatBookQueries(period) });
  const [vat, entries, contacts, invoices, creditNotes, evidence] = reads.map((read) => read.data);
  const files = useMemo(() => {
    const book = vatBookOf([vat, entries, contacts, invoices, creditNotes, evidence]);
    if (!book) return undefined;
    return attempt(() => vatFiles(book, period, shared.builders, shared.money)) ?? null;
  }, [vat, entries, contacts, invoices, creditNotes, evidence, period, shared]);
  if (reads.some((read) => read.error)) {
    return <Failure message={VAT_UNREADABLE} retry={{ error: reads.find((read) => read.error)?.error, again: () => reads.forEach((read) => read.error && void read.refetch()) }} />;
  }
  if (files === undefined) return <Loading />;
  if (files === null) return <Failure message={VAT_UNREADABLE} />;
  return <Files files={files} />;
}

// Worked out as the tax screen works out the same working, so both show one figure.
const worksheetFigureQuery = (client: QueryClient, sheet: WorksheetKind, option: PeriodOption, shared: Shared) => ({
  queryKey: ["db", "taxFigure", "itax", sheet.workingId, option.period.from, option.period.to, shared.booksStart],
  queryFn: () =>
    computeOption(
      {
        accounts: workingAccounts(shared.accounts),
        booksStart: shared.booksStart,
        compute: shared.builders.working,
        readBalances: (segment) => client.fetchQuery(balancesQuery<SignedBalance[]>(segment)),
      },
      { id: sheet.workingId, periodKind: sheet.workingId === "ke.income-tax" ? "year" : "month" },
      option,
    ),
});

function WorksheetFiles({ sheet, option, shared, business, pin }: { sheet: WorksheetKind; option: PeriodOption; shared: Shared; business: string; pin: string }) {
  const client = useQueryClient();
  const { period } = option;
  const figure = useQuery(worksheetFigureQuery(client, sheet, option, shared));
  const profitRead = useQuery({ ...balancesQuery<SignedBalance[]>(period), enabled: sheet.workingId === "ke.income-tax" });
  if (figure.error || profitRead.error) return <Failure message={DOWNLOAD_FAILED} retry={{ error: figure.error ?? profitRead.error, again: () => void Promise.all([figure.refetch(), profitRead.refetch()]) }} />;
  if (!figure.data || (sheet.workingId === "ke.income-tax" && !profitRead.data)) return <Loading />;
  const { builders, accounts, money } = shared;
  const result = figure.data.result;
  if (!result) return <Failure message={WORKING_FAILED} />;
  const profit = profitRead.data ? core.profitAndLossFromBalances(accounts, balanceMap(profitRead.data)).netProfit : 0;
  const summary = worksheetSummary(sheet.workingId, result, profit, money);
  return <Files files={[worksheetFile(sheet, result, summary, { business, pin, period, builders })]} />;
}

function EtimsFiles({ month, shared }: { month: PeriodOption; shared: Shared }) {
  // The VAT files' own reads, so the list counts the purchases Section F claims.
  const reads = useQueries({ queries: vatBookQueries(month.period) });
  const book = vatBookOf(reads.map((read) => read.data));
  if (reads.some((read) => read.error)) return <Failure message={DOWNLOAD_FAILED} retry={{ error: reads.find((read) => read.error)?.error, again: () => reads.forEach((read) => read.error && void read.refetch()) }} />;
  if (!book) return <Loading />;
  const file = attempt(() => etimsFile({ entries: book.entries, accounts: shared.accounts, evidence: book.evidence, vat: book.vat, contacts: book.contacts }, month.period, shared.builders));
  if (!file) return <Failure message={DOWNLOAD_FAILED} />;
  const shield =
    file.rows === 0 ? (
      <div className="pt-1">
        <Link to={"/tax" as never} search={{ view: "shield" } as never} className={buttonClass("outline", "sm")}>
          Check purchase invoices
        </Link>
      </div>
    ) : undefined;
  return (
    <ul>
      <FileRow file={file} extra={shield} />
    </ul>
  );
}

function PeriodSelect({ label, options, value, onChange }: { label: string; options: readonly PeriodOption[]; value: string; onChange: (id: string) => void }) {
  return (
    <Select
      aria-label={label}
      className="w-full sm:w-72"
      items={options.map((option) => ({ value: option.id, label: option.label }))}
      value={value}
      onValueChange={onChange}
    />
  );
}

export function ItaxFilesTab({ today, workings, booksStart, builders = packBuilders }: ItaxFilesTabProps) {
  const frame = useFrame();
  const company = frame.status?.company ?? null;
  const locale = localeForPack(frame.packId);
  const money = useMemo(() => makeMoney(company?.currency ?? null, locale), [company?.currency, locale]);
  const accounts = useQuery(accountsQuery);
  const profile = useQuery(businessProfileQuery);

  const monthly = MONTHLY_GROUPS.filter((group) => workings.includes(group.id));
  const months = useMemo(() => monthOptions(today, booksStart), [today, booksStart]);
  const firstMonthly = monthly[0]?.id;
  const [monthId, setMonthId] = useState<string | null>(null);
  const month =
    months.find((option) => option.id === monthId) ??
    firstShownOption(
      months,
      months.map((option) => (firstMonthly ? dueDateOf(builders.working, firstMonthly, option.full) : undefined)),
      today,
    )!;
  const monthName = periodLabel("month", month.full);

  const incomeTax = workings.includes("ke.income-tax");
  const years = useMemo(() => yearOptions(today, booksStart), [today, booksStart]);
  const [yearId, setYearId] = useState<string | null>(null);
  const year = years.find((option) => option.id === yearId) ?? defaultReturnYear(today, years)!;

  const shared = useMemo(
    () => (accounts.data ? { builders, money, locale, booksStart, accounts: accounts.data as BookAccount[] } : undefined),
    [accounts.data, builders, money, locale, booksStart],
  );
  const business = company?.name ?? "";
  const pin = profile.data?.taxId ?? "";

  const groupSubtitle = (id: string) => {
    const due = dueDateOf(builders.working, id, month.full);
    return due ? `${monthName} · Due ${formatLongDate(due, locale)}` : monthName;
  };
  const body = (content: (shared: Shared) => ReactNode) =>
    accounts.error ? <Failure message={DOWNLOAD_FAILED} retry={{ error: accounts.error, again: () => void accounts.refetch() }} /> : shared ? content(shared) : <Loading />;

  return (
    <div className="flex flex-col gap-4" data-slot="itax-files">
      <div className="flex flex-col gap-1 sm:flex-row sm:items-center sm:justify-between">
        <h2 className="text-lg font-semibold">iTax files</h2>
        <PeriodSelect label="Month" options={months} value={month.id} onChange={setMonthId} />
      </div>
      {monthly.map((group) => (
        <Group key={group.id} title={group.title} subtitle={groupSubtitle(group.id)}>
          {body((shared) =>
            group.id === "ke.vat" ? (
              <VatGroupFiles month={month} shared={shared} />
            ) : (
              <WorksheetFiles sheet={WORKSHEETS[group.id as "ke.tot" | "ke.mri"]} option={month} shared={shared} business={business} pin={pin} />
            ),
          )}
        </Group>
      ))}
      {incomeTax && (
        <Group
          title="Income tax return (ITR)"
          subtitle={year.label}
          picker={years.length > 1 ? <PeriodSelect label="Year" options={years} value={year.id} onChange={setYearId} /> : undefined}
        >
          {body((shared) => (
            <WorksheetFiles sheet={WORKSHEETS["ke.income-tax"]} option={year} shared={shared} business={business} pin={pin} />
          ))}
        </Group>
      )}
      <Group title="Expense records" subtitle={monthName}>
        {body((shared) => (
          <EtimsFiles month={month} shared={shared} />
        ))}
      </Group>
    </div>
  );
}
