// The statement import ("/money/import"): choose a file, give a password or a column
// mapping when the file needs one, confirm the money account and the balances, and see
// what the engine kept.
import { useMemo, useState, type ReactNode } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { companyQuery, metaQuery } from "@/books/book-reads";
import { db, methodServed } from "@/engine/client";
import { Alert, AlertDescription, currencyInfo, formatLongDate, localeForPack, makeMoney } from "@/kit";
import type { ColumnMapping } from "@/wasm/importers";
import { cloudBackupAfterImport } from "./cloud-backup";
import { MAPPINGS_META, readMappings, rememberMapping } from "./mappings";
import { readPdfText } from "./pdf-text";
import { readStatementFile, type ChosenFile, type ReadStep } from "./read-file";
import { readersDataQuery } from "./reader-data";
import { localeDateOrder, packReaders } from "./readers";
import { PASSWORD_EMPTY, PASSWORD_WRONG } from "./texts";
import { AUTO, messageOf, type Stage, unpostedFor } from "./screen-parts";
import { ChooseStep } from "./choose-step";
import { PasswordStep } from "./password-step";
import { MappingStep } from "./mapping-step";
import { AccountStepView } from "./account-step-view";
import { StatementsStep } from "./statements-step";
import { ResultStep } from "./result-step";

const CHECKLIST_IMPORT_META = "checklist.import";

export function ImportScreen() {
  if (!methodServed("importStatement")) {
    return (
      <ScreenFrame>
        <Alert variant="info">
          <AlertDescription>Statement import is not available with these books yet.</AlertDescription>
        </Alert>
      </ScreenFrame>
    );
  }
  return <ImportFlow />;
}

function ScreenFrame({ children }: { children: ReactNode }) {
  return (
    <section className="mx-auto flex w-full max-w-4xl flex-col gap-4 p-6" data-screen="statement-import">
      <div>
        <h1 className="text-2xl font-semibold tracking-tight">Import a statement</h1>
        <p className="text-sm text-muted-foreground">Bank, M-PESA or till statements: PDF, CSV, Excel, OFX or text.</p>
      </div>
      {children}
    </section>
  );
}

function ImportFlow() {
  const queryClient = useQueryClient();
  const company = useQuery(companyQuery).data ?? null;
  const savedText = useQuery({ ...metaQuery(MAPPINGS_META), meta: { inlineError: true } }).data;
  const readersData = useQuery(readersDataQuery).data;
  const packId = company?.packId ?? null;
  const currency = currencyInfo(company?.currency);
  const locale = localeForPack(packId);
  const money = useMemo(() => makeMoney(currency, locale), [currency, locale]);
  const readers = useMemo(() => packReaders(packId, readersData ?? null), [packId, readersData]);
  const [source, setSource] = useState(AUTO);
  const [stage, setStage] = useState<Stage>({ at: "choose" });
  const [busy, setBusy] = useState(false);
  const day = (date: string) => formatLongDate(date, locale);

  const read = async (file: ChosenFile, extra: { password?: string; given?: { rows: string[][]; mapping: ColumnMapping } } = {}) => {
    setBusy(true);
    let step: ReadStep;
    try {
      // A file chosen before the book's pack, the readers' tables or the saved
      // mappings have come (a quick hand on a busy machine) waits for them: read
      // without them, a till's statement would be taken for a plain table.
      const [bookCompany, bookReadersData, bookSavedText] = await Promise.all([
        queryClient.ensureQueryData(companyQuery).catch(() => null),
        queryClient.ensureQueryData(readersDataQuery).catch(() => null),
        queryClient.ensureQueryData(metaQuery(MAPPINGS_META)).catch(() => savedText),
      ]);
      const bookPackId = bookCompany?.packId ?? null;
      const bookReaders = packReaders(bookPackId, bookReadersData);
      step = await readStatementFile({
        file,
        picked: bookReaders.find((reader) => reader.id === source) ?? null,
        readers: bookReaders,
        currency: currencyInfo(bookCompany?.currency),
        packId: bookPackId,
        readersData: bookReadersData,
        dateOrder: localeDateOrder(localeForPack(bookPackId)),
        saved: readMappings(bookSavedText),
        readPdf: readPdfText,
        ...extra,
      });
      if (step.step === "done" && step.done.mapping && step.done.rows) void saveMapping(step.done.rows, step.done.mapping);
    } catch (error) {
      setStage({ at: "choose", error: messageOf(error) });
      return;
    } finally {
      setBusy(false);
    }
    if (step.step === "done") setStage({ at: "account", file, done: step.done });
    else if (step.step === "statements") setStage({ at: "statements", file, statements: step.statements });
    else if (step.step === "password") setStage({ at: "password", file, ...(step.wrong ? { error: PASSWORD_WRONG } : {}) });
    else {
      const { rows, guess, message, dateQuestion, signQuestion, dateColumnQuestion, balanceRowsQuestion } = step;
      // Each time the mapper is asked for it starts again from the mapping it is given.
      setStage((last) => ({
        at: "mapping",
        file,
        rows,
        guess,
        round: last.at === "mapping" ? last.round + 1 : 0,
        ...(message ? { error: message } : {}),
        ...(dateQuestion ? { dateQuestion } : {}),
        ...(signQuestion ? { signQuestion } : {}),
        ...(dateColumnQuestion ? { dateColumnQuestion } : {}),
        ...(balanceRowsQuestion ? { balanceRowsQuestion } : {}),
      }));
    }
  };

  const saveMapping = async (rows: string[][], mapping: ColumnMapping) => {
    try {
      const next = rememberMapping(readMappings(savedText), rows, mapping);
      await db.setMeta(MAPPINGS_META, JSON.stringify(next));
      await queryClient.invalidateQueries({ queryKey: metaQuery(MAPPINGS_META).queryKey });
    } catch {
      // The mapping is asked again next time; the import itself goes on.
    }
  };

  const choose = async (chosen: File | undefined) => {
    if (!chosen) return;
    setStage({ at: "choose" });
    const bytes = new Uint8Array(await chosen.arrayBuffer());
    await read({ name: chosen.name, bytes });
  };

  const restart = () => setStage({ at: "choose" });

  // An import that added lines is the checklist's import step, and worth a cloud copy.
  const afterImport = (added: number) => {
    if (added > 0) {
      void db.setMeta(CHECKLIST_IMPORT_META, new Date().toISOString()).catch(() => {});
      cloudBackupAfterImport(added);
    }
    void queryClient.invalidateQueries({ queryKey: ["db"] });
  };

  return (
    <ScreenFrame>
      {stage.at === "choose" && (
        <ChooseStep readers={readers} source={source} onSource={setSource} busy={busy} error={stage.error} onFile={(file) => void choose(file)} />
      )}
      {stage.at === "password" && (
        <PasswordStep
          fileName={stage.file.name}
          error={stage.error}
          busy={busy}
          onCancel={restart}
          onSubmit={(password) => {
            if (!password) setStage({ ...stage, error: PASSWORD_EMPTY });
            else void read(stage.file, { password });
          }}
        />
      )}
      {stage.at === "mapping" && (
        <MappingStep
          key={stage.round}
          rows={stage.rows}
          guess={stage.guess}
          dateQuestion={stage.dateQuestion}
          signQuestion={stage.signQuestion === true}
          dateColumnQuestion={stage.dateColumnQuestion}
          balanceRowsQuestion={stage.balanceRowsQuestion}
          error={stage.error}
          busy={busy}
          onCancel={restart}
          onMapping={(mapping) => {
            void read(stage.file, { given: { rows: stage.rows, mapping } });
          }}
          onError={(error) => setStage({ ...stage, error })}
        />
      )}
      {stage.at === "statements" && (
        <StatementsStep
          fileName={stage.file.name}
          statements={stage.statements}
          money={money}
          onCancel={restart}
          onChoose={(done) => setStage({ at: "account", file: stage.file, done })}
        />
      )}
      {stage.at === "account" && (
        <AccountStepView
          file={stage.file}
          done={stage.done}
          currency={currency.code}
          locale={locale}
          money={money}
          day={day}
          onCancel={restart}
          onFailed={(error) => setStage({ at: "choose", error })}
          onSaved={async (accountId, args, result) => {
            const unposted = await unpostedFor(accountId, result.to).catch(() => 0);
            setStage({ at: "result", file: stage.file, done: stage.done, accountId, args, result, unposted });
            afterImport(result.added);
          }}
        />
      )}
      {stage.at === "result" && (
        <ResultStep
          stage={stage}
          startDate={company?.startDate ?? null}
          money={money}
          day={day}
          onAgain={restart}
          onMoved={(result, unposted, added) => {
            setStage({ ...stage, result, unposted });
            afterImport(added);
          }}
        />
      )}
    </ScreenFrame>
  );
}

export default ImportScreen;
