// "Bring your books across": the product, its export files, the day of the
// balances, the old accounts matched to these books, a last check, then one
// import and the reconciliation against the old trial balance.
import { useQuery } from "@tanstack/react-query";
import { useNavigate } from "@tanstack/react-router";
import { useMemo, useState } from "react";
import { accountsQuery, metaQuery } from "@/books/book-reads";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { saveFile } from "@/files/save";
import { Alert, AlertDescription, formatLongDate, formatMonth, localeForPack, makeMoney, Skeleton } from "@/kit";
import { currencyOf } from "@/packs/currencies";
import { useBookToday } from "@/page/book-today";
import { useFrame } from "@/page/frame-context";
import { PageHeader } from "@/page/page-header";
import { AccountsStep } from "./accounts/accounts-step";
import { bringAcross, type BringAcrossOutcome, type SwitchEngine } from "./check/bring-across";
import { CheckStep } from "./check/check-step";
import { DateStep } from "./date/date-step";
import { DoneStep } from "./done/done-step";
import { FilesStep } from "./files/files-step";
import { readSwitchFile, withEntry } from "./files/read-switch-file";
import { ACCOUNT_MAP_KEY, type ChartAccount, readAccountMap, suggestAccount } from "./rules/accounts";
import { historyAccounts, historyMonths, monthlyHistoryJournals, switchBalanceLines, switchOpenDocuments, type BalanceLine } from "./rules/balances";
import { checkFigures } from "./rules/input";
import { mergeSwitchFiles } from "./rules/merge";
import type { FileEntry } from "./rules/switch-file";
import { type Step, StepBar } from "./step-bar";
import type { SwitchStatus } from "./switch-records";
import { SystemStep } from "./system/system-step";
import { type OfferedSystem, productLabel, W } from "./words";

export const switchStatusQuery = {
  queryKey: ["db", "switchStatus"],
  queryFn: async () => (await db.switchStatus()) as SwitchStatus,
  meta: { inlineError: true },
} as const;

function addDays(day: string, days: number): string {
  const date = new Date(`${day}T00:00:00Z`);
  date.setUTCDate(date.getUTCDate() + days);
  return date.toISOString().slice(0, 10);
}

const messageOf = (error: unknown) => (error instanceof Error ? error.message : String(error));

const engine: SwitchEngine = {
  createAccount: (input) => db.createAccount(input),
  setMeta: (key, value) => db.setMeta(key, value),
  importSwitch: (input) => db.importSwitch(input),
  switchReconciliation: (runId) => db.switchReconciliation(runId),
};

async function downloadReport(runId: string, rows?: number): Promise<void> {
  await db.recordExport({ kind: "report.switchReconciliation", format: "pdf", ...(rows === undefined ? {} : { rows }) });
  const pdf = (await db.switchReconciliationPdf(runId)) as { bytes: number[]; name: string };
  await saveFile(new Uint8Array(pdf.bytes), pdf.name, "pdf");
}

export function BringAcrossScreen() {
  const frame = useFrame();
  const today = useBookToday();
  const navigate = useNavigate();
  const company = frame.status?.company ?? null;
  const locale = localeForPack(frame.packId);
  const money = useMemo(() => makeMoney(company?.currency ?? null, locale), [company?.currency, locale]);
  const formatDate = (date: string) => formatLongDate(date, locale);
  const status = useQuery(switchStatusQuery);
  const chartQuery = useQuery(accountsQuery);
  const savedMapQuery = useQuery(metaQuery(ACCOUNT_MAP_KEY));

  const [step, setStep] = useState<Step>("system");
  const [system, setSystem] = useState<OfferedSystem | null>(null);
  const [entries, setEntries] = useState<FileEntry[]>([]);
  const [reading, setReading] = useState(false);
  const [fileError, setFileError] = useState<string | null>(null);
  const [picked, setPicked] = useState("");
  const [history, setHistory] = useState(false);
  const [month, setMonth] = useState("");
  const [choices, setChoices] = useState<Record<string, string>>({});
  const [ticked, setTicked] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [outcome, setOutcome] = useState<BringAcrossOutcome | null>(null);
  const [downloading, setDownloading] = useState(false);
  const [downloadError, setDownloadError] = useState<string | null>(null);

  const chart = (chartQuery.data ?? []) as ChartAccount[];
  const book = useMemo(() => mergeSwitchFiles(system ?? "quickbooks", entries), [system, entries]);
  const fixedDate = book.balances.length > 0 && !book.opening && book.asAt ? book.asAt : null;
  const balancesDate = fixedDate ?? picked;
  const derived = useMemo(() => {
    const { lines, basis } = switchBalanceLines(book, balancesDate);
    const documents = switchOpenDocuments(book, balancesDate);
    const months = balancesDate ? historyMonths(book, balancesDate) : [];
    return { lines, basis, documents, months };
  }, [book, balancesDate]);
  const historyOn = history && derived.months.length > 0;
  const firstMonth = derived.months.includes(month) ? month : (derived.months[0] ?? "");
  const firstDay = balancesDate ? (historyOn ? `${firstMonth}-01` : addDays(balancesDate, 1)) : null;
  const mappingLines = useMemo<BalanceLine[]>(() => {
    if (!historyOn) return derived.lines;
    const known = new Set(derived.lines.map((line) => line.key));
    return [...derived.lines, ...historyAccounts(book, firstMonth, balancesDate).filter((line) => !known.has(line.key))];
  }, [historyOn, derived.lines, book, firstMonth, balancesDate]);
  const unbalanced = useMemo(
    () => (historyOn ? monthlyHistoryJournals(book, firstMonth, balancesDate, (key) => key, "").unbalanced : []),
    [historyOn, book, firstMonth, balancesDate],
  );
  const lockDate = status.data?.lockDate ?? null;
  const locked = firstDay && lockDate && lockDate >= addDays(firstDay, -1) ? W.locked(formatDate(lockDate)) : null;
  const canContinueFiles = book.balances.length > 0 || book.transactions.length > 0;
  const skipDate = fixedDate !== null && derived.months.length === 0;

  const addFiles = async (files: File[]) => {
    if (!system || !company) return;
    setReading(true);
    setFileError(null);
    let next = entries;
    try {
      for (const file of files) {
        try {
          const bytes = new Uint8Array(await file.arrayBuffer());
          next = withEntry(next, await readSwitchFile(file.name, bytes, system, currencyOf(company.currency)));
        } catch (failure) {
          setFileError(messageOf(failure));
        }
      }
    } finally {
      setEntries(next);
      setReading(false);
    }
  };

  const openAccounts = () => {
    const saved = readAccountMap(savedMapQuery.data);
    setChoices((kept) => {
      const next = { ...kept };
      for (const line of mappingLines) next[line.key] ??= suggestAccount(book.system, line, chart, saved);
      return next;
    });
    setStep("accounts");
  };

  const bring = async () => {
    if (!firstDay) return;
    setError(null);
    setStep("saving");
    try {
      const done = await bringAcross(
        {
          book,
          lines: mappingLines,
          choices,
          chart,
          savedMap: readAccountMap(savedMapQuery.data),
          firstDay,
          balancesDate,
          documents: derived.documents,
          history: historyOn ? (accountOf) => monthlyHistoryJournals(book, firstMonth, balancesDate, accountOf, productLabel(book.system)).journals : null,
          opening: status.data?.opening ?? [],
          replaceTicked: ticked,
        },
        engine,
        (key, accountId) => setChoices((kept) => ({ ...kept, [key]: accountId })),
      );
      setOutcome(done);
      setStep("done");
    } catch (failure) {
      setError(messageOf(failure));
      setStep("check");
    } finally {
      void invalidateBooks();
    }
  };

  const download = async (runId: string, rows?: number) => {
    setDownloading(true);
    setDownloadError(null);
    try {
      await downloadReport(runId, rows);
    } catch (failure) {
      setDownloadError(messageOf(failure));
    } finally {
      setDownloading(false);
    }
  };

  // Files were read by the product's own readers: another product starts the files afresh.
  const chooseSystem = (next: OfferedSystem) => {
    if (next !== system) {
      setEntries([]);
      setFileError(null);
      setChoices({});
    }
    setSystem(next);
  };

  const startAgain = () => {
    setEntries([]);
    setFileError(null);
    setPicked("");
    setHistory(false);
    setMonth("");
    setChoices({});
    setTicked(false);
    setError(null);
    setOutcome(null);
    setDownloadError(null);
    setStep("files");
  };

  const header = <PageHeader title={W.title} description={W.description} />;
  if (status.isPending || chartQuery.isPending) {
    return (
      <div className="mx-auto w-full max-w-4xl">
        {header}
        <Skeleton className="h-40 w-full" />
      </div>
    );
  }
  if (status.isError) {
    return (
      <div className="mx-auto w-full max-w-4xl">
        {header}
        <Alert variant="destructive" data-slot="switch-status-error">
          <AlertDescription>{status.error.message}</AlertDescription>
        </Alert>
      </div>
    );
  }

  const figures =
    step === "check" || step === "saving"
      ? checkFigures({ basis: derived.basis, book, lines: mappingLines, documents: derived.documents, balancesDate, months: historyOn ? derived.months.filter((m) => m >= firstMonth && !unbalanced.includes(m)).length : 0, opening: status.data.opening })
      : null;

  return (
    <div className="mx-auto w-full max-w-4xl" data-slot="bring-across">
      {header}
      {step !== "done" && <StepBar step={step} />}
      {step === "system" && (
        <>
          <SystemStep system={system} onSystem={chooseSystem} runs={status.data.runs} formatDate={formatDate} onDownload={(runId) => void download(runId)} onContinue={() => setStep("files")} />
          {downloadError && <p className="mt-3 text-sm text-destructive">{downloadError}</p>}
        </>
      )}
      {step === "files" && system && (
        <FilesStep
          system={system}
          entries={entries}
          reading={reading}
          error={fileError}
          canContinue={canContinueFiles}
          blocked={skipDate ? locked : null}
          formatDate={formatDate}
          onFiles={(files) => void addFiles(files)}
          onBack={() => setStep("system")}
          onContinue={() => (skipDate ? openAccounts() : setStep("date"))}
        />
      )}
      {step === "date" && (
        <DateStep
          fixedDate={fixedDate}
          pickedDate={picked}
          today={today}
          onPick={setPicked}
          months={derived.months}
          history={historyOn}
          onHistory={setHistory}
          month={firstMonth}
          onMonth={setMonth}
          firstDay={firstDay}
          locked={locked}
          unbalanced={unbalanced}
          formatDate={formatDate}
          formatMonth={(m) => formatMonth(m, locale)}
          onBack={() => setStep("files")}
          onContinue={openAccounts}
        />
      )}
      {step === "accounts" && (
        <AccountsStep
          lines={mappingLines}
          choices={choices}
          chart={chart}
          money={money}
          onChoose={(key, id) => setChoices((kept) => ({ ...kept, [key]: id }))}
          onBack={() => setStep(skipDate ? "files" : "date")}
          onContinue={() => setStep("check")}
        />
      )}
      {(step === "check" || step === "saving") && figures && firstDay && (
        <CheckStep
          figures={figures}
          balancesDate={balancesDate}
          firstDay={firstDay}
          saving={step === "saving"}
          ticked={ticked}
          onTick={setTicked}
          error={error}
          money={money}
          formatDate={formatDate}
          onBack={() => setStep("accounts")}
          onBring={() => void bring()}
        />
      )}
      {step === "done" && outcome && (
        <DoneStep
          result={outcome.result}
          reconciliation={outcome.reconciliation}
          money={money}
          downloading={downloading}
          error={downloadError ?? outcome.reconciliationError}
          onMore={startAgain}
          onTrialBalance={() => void navigate({ to: "/accountant/trial-balance" })}
          onDownload={() => outcome.reconciliation && void download(outcome.reconciliation.runId, outcome.reconciliation.lines.length)}
        />
      )}
    </div>
  );
}
