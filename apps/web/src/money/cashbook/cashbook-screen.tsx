// "Bring your spreadsheet" ("/money/spreadsheet"): a cash book from Excel or CSV into the
// books, its rows as one money account's imported statement lines, or a monthly summary
// as one journal entry per month.
import { useEffect, useMemo, useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { cloudBackupAfterImport } from "@/bank/import/cloud-backup";
import { localeDateOrder } from "@/bank/import/readers";
import { messageOf } from "@/bank/import/screen-parts";
import { accountsQuery, companyQuery } from "@/books/book-reads";
import { OpeningBalancesDialog, useBookToday, type Account, type Company } from "@/books";
import { db } from "@/engine/client";
import { counted, currencyInfo, formatLongDate, localeForPack, makeMoney, StepBar } from "@/kit";
import { reportError, toast } from "@/notify/notify";
import type { Plans } from "./category-plan";
import { CategoriesStep } from "./categories-step";
import { checkAccounts, skippedCount, skippedGroups } from "./check-rules";
import { CheckStep } from "./check-step";
import { ColumnsStep } from "./columns-step";
import { DoneStep, MonthlyDoneStep } from "./done-step";
import { FileStep } from "./file-step";
import {
  asksCategories,
  cashBookEngine,
  checkStage,
  importMonthly,
  keyOf,
  monthlyCheckStage,
  monthlyTotals,
  monthsOf,
  openingOffer,
  readBook,
  readMonthly,
  rememberMapping,
  rowTotals,
  savedCategories,
  savedMappings,
  sidesAsked,
} from "./flow-actions";
import { stepOf, type Stage } from "./flow-stage";
import { MonthlyCheckStep, MonthlyStep } from "./monthly-steps";
import { leaveReading, readSheetFile, sheetCall, type SheetFile } from "./read-sheet-file";
import { importCashBook } from "./save-cashbook";
import { TabsStep } from "./tabs-step";
import { NO_USABLE_ROWS, STEPS, SUBTITLE, TITLE, WHICH_ACCOUNT } from "./texts";

const CHECKLIST_IMPORT_META = "checklist.import";

export function CashBookScreen() {
  const queryClient = useQueryClient();
  const company = (useQuery(companyQuery).data ?? null) as Company | null;
  const accounts = (useQuery(accountsQuery).data ?? []) as Account[];
  const today = useBookToday();
  const locale = localeForPack(company?.packId);
  const currency = currencyInfo(company?.currency);
  const money = useMemo(() => makeMoney(currency, locale), [currency, locale]);
  const day = (date: string) => formatLongDate(date, locale);
  const [stage, setStage] = useState<Stage>({ at: "file" });
  const [busy, setBusy] = useState(false);
  const [openingShown, setOpeningShown] = useState(false);
  // The file's rows are held beside the readers until the reading is saved or left.
  const reading = !["file", "done", "monthlyDone"].includes(stage.at);
  useEffect(() => {
    if (!reading) leaveReading();
  }, [reading]);
  useEffect(() => leaveReading, []);

  const restart = (error?: string) => setStage(error ? { at: "file", error } : { at: "file" });
  const failed = (error: unknown) => {
    reportError(error, { source: "operation", operation: "save" });
    restart(messageOf(error));
  };
  // Every move that reads the file or the books shows its wait and lands on the first step when it fails.
  const step = async (work: () => Promise<Stage | null>, onError: (error: unknown) => void = (error) => restart(messageOf(error))) => {
    setBusy(true);
    try {
      const next = await work();
      if (next) setStage(next);
    } catch (error) {
      onError(error);
    } finally {
      setBusy(false);
    }
  };
  const bookCompany = async () => (await queryClient.ensureQueryData(companyQuery)) as Company;
  const bookAccounts = async () => (await queryClient.ensureQueryData(accountsQuery)) as Account[];

  const columnsOf = (sheet: SheetFile): Stage => {
    const chosen = sheet.choices.filter((choice) => choice.sameColumns).map((choice) => choice.index);
    return sheet.choices.length > 1 ? { at: "tabs", sheet } : { at: "columns", sheet, chosen, mapping: sheet.mapping };
  };

  const choose = (file: File | undefined) => {
    if (!file) return;
    setStage({ at: "file" });
    void step(async () => {
      const bytes = new Uint8Array(await file.arrayBuffer());
      const sheet = await readSheetFile({ name: file.name, bytes }, currencyInfo((await bookCompany()).currency), await savedMappings());
      return sheet.monthly ? { at: "monthly", sheet, summary: sheet.monthly } : columnsOf(sheet);
    });
  };

  const mapped = (sheet: SheetFile, chosen: number[], mapping: Parameters<typeof readBook>[2], answered: boolean) =>
    void step(
      async () => {
        void rememberMapping(sheet, mapping);
        const bookNow = await bookCompany();
        const read = await readBook(sheet, chosen, mapping, {
          currency: currencyInfo(bookNow.currency),
          dateOrder: localeDateOrder(localeForPack(bookNow.packId)),
          accounts: await bookAccounts(),
          remembered: await savedCategories(),
        });
        // The chosen columns stand unless the person turns them: a balance against them on every row is asked, once.
        if (read.book.sidesAgainstBalance && !answered) return sidesAsked(sheet, chosen, mapping);
        return asksCategories(read) ? { at: "categories", sheet, read } : checkStage(sheet, read, bookNow, today ?? "", locale);
      },
      (error) => setStage({ at: "columns", sheet, chosen, mapping, error: messageOf(error) }),
    );

  const runImport = (stageNow: Extract<Stage, { at: "check" }>, accountId: string, moveStart: boolean) =>
    void step(async () => {
      const { read, sheet } = stageNow;
      const first = read.book.range?.from ?? null;
      const result = await importCashBook(
        {
          count: read.book.count,
          request: (resolved, fields) => sheetCall("importRequest", resolved, read.plans, fields),
          groups: read.groups,
          plans: read.plans,
          accounts: await bookAccounts(),
          moneyAccountId: accountId,
          fileName: sheet.name,
          bytes: sheet.bytes,
          moveStartTo: moveStart ? first : null,
          keyOf,
        },
        cashBookEngine,
      );
      if (result.added > 0) {
        toast.success(`${counted(result.added, "transaction", "transactions")} imported`);
        void db.setMeta(CHECKLIST_IMPORT_META, new Date().toISOString()).catch(() => {});
        cloudBackupAfterImport(result.added);
      }
      const opening = await openingOffer(read, accountId, locale).catch(() => null);
      await queryClient.invalidateQueries({ queryKey: ["db"] });
      setOpeningShown(opening !== null);
      return { at: "done", result, opening };
    }, failed);

  const setPlans = (plans: Plans) => {
    if (stage.at === "categories") setStage({ ...stage, read: { ...stage.read, plans } });
    if (stage.at === "monthlyCategories") setStage({ ...stage, monthly: { ...stage.monthly, plans } });
  };

  return (
    <section className="mx-auto flex w-full max-w-4xl flex-col gap-4 p-6" data-screen="cash-book-import">
      <div>
        <h1 className="text-2xl font-semibold tracking-tight">{TITLE}</h1>
        <p className="text-sm text-muted-foreground">{SUBTITLE}</p>
      </div>
      <StepBar labels={STEPS} at={stepOf(stage)} />
      {stage.at === "file" && <FileStep busy={busy} error={stage.error} onFile={choose} />}
      {stage.at === "tabs" && (
        <TabsStepFor sheet={stage.sheet} onBack={() => restart()} onChosen={(chosen) => setStage({ at: "columns", sheet: stage.sheet, chosen, mapping: stage.sheet.mapping })} />
      )}
      {stage.at === "columns" && (
        <ColumnsStep
          key={stage.balanceWay ? "sides-asked" : "columns"}
          rows={stage.sheet.tabs[stage.sheet.main]!.rows}
          rowNumbers={stage.sheet.tabs[stage.sheet.main]!.rowNumbers}
          start={stage.mapping}
          balanceWay={stage.balanceWay}
          headerRow={stage.sheet.headerRow}
          error={stage.error}
          busy={busy}
          onBack={() => (stage.sheet.choices.length > 1 ? setStage({ at: "tabs", sheet: stage.sheet }) : restart())}
          onMapping={(mapping, answered) => mapped(stage.sheet, stage.chosen, mapping, answered)}
        />
      )}
      {stage.at === "categories" && (
        <CategoriesStep
          groups={stage.read.groups}
          plans={stage.read.plans}
          signFromCategory={stage.read.book.signFromCategory}
          accounts={accounts}
          money={money}
          onPlans={setPlans}
          onBack={() => setStage({ at: "columns", sheet: stage.sheet, chosen: stage.read.chosen, mapping: stage.read.mapping })}
          onContinue={() => void step(async () => checkStage(stage.sheet, stage.read, await bookCompany(), today ?? "", locale))}
        />
      )}
      {stage.at === "check" && (
        <CheckStep
          count={stage.read.book.count}
          range={rangeText(stage.read.book.range, day)}
          tabs={stage.read.chosen.map((index) => stage.sheet.tabs[index]!.name).filter((name) => !stage.read.book.otherLayout.includes(name))}
          totals={rowTotals(stage.read)}
          accounts={checkAccounts(accounts)}
          accountLabel={WHICH_ACCOUNT}
          startPlan={stage.startPlan}
          start={stage.start}
          otherLayout={stage.read.book.otherLayout}
          skipped={skippedGroups(stage.read.book.skipped, stage.read.chosen.length > 1)}
          skippedCount={skippedCount(stage.read.book.skipped)}
          busy={busy}
          money={money}
          day={day}
          onBack={() =>
            setStage(
              asksCategories(stage.read)
                ? { at: "categories", sheet: stage.sheet, read: stage.read }
                : { at: "columns", sheet: stage.sheet, chosen: stage.read.chosen, mapping: stage.read.mapping },
            )
          }
          onImport={(accountId, moveStart) => runImport(stage, accountId, moveStart)}
        />
      )}
      {stage.at === "done" && (
        <>
          <DoneStep result={stage.result} onAgain={() => restart()} />
          {stage.opening && <OpeningBalancesDialog open={openingShown} onOpenChange={setOpeningShown} offer={stage.opening} />}
        </>
      )}
      {stage.at === "monthly" && (
        <MonthlyStep
          layout={stage.summary.layout}
          months={monthsOf(stage.summary).length}
          categories={new Set(stage.summary.rows.map((row) => keyOf(row.category))).size}
          onBack={() => restart()}
          onTransactions={() => setStage(columnsOf(stage.sheet))}
          onContinue={() =>
            void step(async () => ({ at: "monthlyCategories", sheet: stage.sheet, monthly: readMonthly(stage.summary, await bookAccounts(), await savedCategories()) }))
          }
        />
      )}
      {stage.at === "monthlyCategories" && (
        <CategoriesStep
          groups={stage.monthly.groups}
          plans={stage.monthly.plans}
          signFromCategory={stage.monthly.signFromCategory}
          accounts={accounts}
          money={money}
          onPlans={setPlans}
          onBack={() => setStage({ at: "monthly", sheet: stage.sheet, summary: stage.monthly.summary })}
          onContinue={() => void step(async () => monthlyCheckStage(stage.sheet, stage.monthly, await bookCompany(), today ?? "", locale))}
        />
      )}
      {stage.at === "monthlyCheck" && (
        <MonthlyCheckStep
          months={monthsOf(stage.monthly).length}
          totals={monthlyTotals(stage.monthly)}
          accounts={checkAccounts(accounts)}
          startNote={stage.startNote}
          busy={busy}
          money={money}
          onBack={() => setStage({ at: "monthlyCategories", sheet: stage.sheet, monthly: stage.monthly })}
          onImport={(accountId) =>
            void step(async () => {
              const done = await importMonthly(stage.monthly, stage.monthly.plans, await bookAccounts(), accountId, await bookCompany(), today ?? "");
              await queryClient.invalidateQueries({ queryKey: ["db"] });
              return done ? { at: "monthlyDone", ...done } : { at: "file", error: NO_USABLE_ROWS };
            }, failed)
          }
        />
      )}
      {stage.at === "monthlyDone" && <MonthlyDoneStep added={stage.added} already={stage.already} onAgain={() => restart()} />}
    </section>
  );
}

function rangeText(range: { from: string; to: string } | null, day: (date: string) => string): string | null {
  if (!range) return null;
  return range.from === range.to ? day(range.from) : `${day(range.from)} – ${day(range.to)}`;
}

function TabsStepFor({ sheet, onChosen, onBack }: { sheet: SheetFile; onChosen: (chosen: number[]) => void; onBack: () => void }) {
  const chosen = sheet.choices.filter((choice) => choice.sameColumns).map((choice) => choice.index);
  return <TabsStep choices={sheet.choices} chosen={chosen} onChosen={onChosen} onBack={onBack} />;
}

export default CashBookScreen;
