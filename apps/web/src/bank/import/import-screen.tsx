// The statement import ("/money/import"): choose a file, give a password or a column
// mapping when the file needs one, confirm the money account and the balances, and see
// what the engine kept.
import { useMemo, useRef, useState, type DragEvent, type FormEvent, type ReactNode } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { Link } from "@tanstack/react-router";
import { accountsQuery, companyQuery, metaQuery } from "@/books/book-reads";
import { db, methodServed } from "@/engine/client";
import {
  Alert,
  AlertDescription,
  Button,
  buttonClass,
  Card,
  CardContent,
  CardDescription,
  CardHeader,
  CardTitle,
  Field,
  FieldLabel,
  Input,
  Select,
  Spinner,
  Table,
  TableCell,
  TableHead,
  TableRow,
  currencyInfo,
  fieldMoney,
  formatLongDate,
  localeForPack,
  makeMoney,
} from "@/kit";
import type { ColumnMapping } from "@/wasm/importers";
import { accountStep, newAccountArgs, NEW_ACCOUNT, type MoneyAccount } from "./accounts";
import { cloudBackupAfterImport } from "./cloud-backup";
import { FILE_ACCEPT } from "./file-kind";
import { columnCount, headerChoices, mappingFromRoles, previewRows, ROLE_LABELS, ROLE_ORDER, rolesFromMapping, type ColumnRole } from "./mapper";
import { MAPPINGS_META, readMappings, rememberMapping } from "./mappings";
import { readPdfText } from "./pdf-text";
import { readStatementFile, type ChosenFile, type ReadStep } from "./read-file";
import { loadReadersData } from "./reader-data";
import { packReaders, type ReadDone, type StatementReader } from "./readers";
import {
  balanceCheck,
  beforeStartText,
  combineResults,
  importedText,
  moveStartLabel,
  nothingNew,
  overlapText,
  resultCounts,
  unpostedAmount,
  unreadableText,
  type ImportStatementResult,
  type StatementLineRow,
  type StoredStatement,
} from "./result";
import { closingPrefill, importArgs, readBalances, sha256Hex, type ImportStatementInput } from "./save";
import { summarise } from "./summary";
import { BALANCES_MISSING, CHOOSE_ACCOUNT, NOTHING_NEW, PASSWORD_EMPTY, PASSWORD_WRONG, START_MOVED_NOTE } from "./texts";

const AUTO = "auto";
const CHECKLIST_IMPORT_META = "checklist.import";

type Stage =
  | { at: "choose"; error?: string }
  | { at: "password"; file: ChosenFile; error?: string }
  | { at: "mapping"; file: ChosenFile; rows: string[][]; guess: ColumnMapping | null; round: number; error?: string }
  | { at: "account"; file: ChosenFile; done: ReadDone }
  | { at: "result"; file: ChosenFile; done: ReadDone; accountId: string; args: ImportStatementInput; result: ImportStatementResult; unposted: number };

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

interface StatementLine extends StatementLineRow {
  moneyAccountId: string;
}

async function unpostedFor(accountId: string, to: string | null): Promise<number> {
  const lines = ((await db.listStatementLines("new")) ?? []) as StatementLine[];
  return unpostedAmount(
    lines.filter((line) => line.moneyAccountId === accountId),
    to,
  );
}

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
  const accounts = (useQuery(accountsQuery).data ?? []) as MoneyAccount[];
  const savedText = useQuery({ ...metaQuery(MAPPINGS_META), meta: { inlineError: true } }).data;
  const readersData = useQuery({ queryKey: ["statement-readers"], queryFn: loadReadersData, staleTime: Infinity }).data;
  const packId = company?.packId ?? null;
  const currency = currencyInfo(company?.currency);
  const locale = localeForPack(packId);
  const money = useMemo(() => makeMoney(currency, locale), [currency, locale]);
  const readers = useMemo(() => packReaders(packId, readersData ?? null), [packId, readersData]);
  const [source, setSource] = useState(AUTO);
  const [stage, setStage] = useState<Stage>({ at: "choose" });
  const [busy, setBusy] = useState(false);
  const picked = readers.find((reader) => reader.id === source) ?? null;
  const day = (date: string) => formatLongDate(date, locale);

  const read = async (file: ChosenFile, extra: { password?: string; given?: { rows: string[][]; mapping: ColumnMapping } } = {}) => {
    setBusy(true);
    let step: ReadStep;
    try {
      const saved = readMappings(savedText);
      step = await readStatementFile({ file, picked, readers, currency, packId, saved, readPdf: readPdfText, ...extra });
      if (step.step === "done" && step.done.mapping && step.done.rows) void saveMapping(step.done.rows, step.done.mapping);
    } catch (error) {
      setStage({ at: "choose", error: messageOf(error) });
      return;
    } finally {
      setBusy(false);
    }
    if (step.step === "done") setStage({ at: "account", file, done: step.done });
    else if (step.step === "password") setStage({ at: "password", file, ...(step.wrong ? { error: PASSWORD_WRONG } : {}) });
    else {
      const { rows, guess, message } = step;
      // Each time the mapper is asked for it starts again from the mapping it is given.
      setStage((last) => ({ at: "mapping", file, rows, guess, round: last.at === "mapping" ? last.round + 1 : 0, ...(message ? { error: message } : {}) }));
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
          error={stage.error}
          busy={busy}
          onCancel={restart}
          onMapping={(mapping) => {
            void read(stage.file, { given: { rows: stage.rows, mapping } });
          }}
          onError={(error) => setStage({ ...stage, error })}
        />
      )}
      {stage.at === "account" && (
        <AccountStepView
          file={stage.file}
          done={stage.done}
          accounts={accounts}
          currency={currency.code}
          exponent={currency.exponent}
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

function ChooseStep({
  readers,
  source,
  onSource,
  busy,
  error,
  onFile,
}: {
  readers: readonly StatementReader[];
  source: string;
  onSource: (value: string) => void;
  busy: boolean;
  error: string | undefined;
  onFile: (file: File | undefined) => void;
}) {
  const [over, setOver] = useState(false);
  const input = useRef<HTMLInputElement>(null);
  const items = [{ value: AUTO, label: "Detect automatically" }, ...readers.map((reader) => ({ value: reader.id, label: reader.label }))];
  const drop = (event: DragEvent<HTMLDivElement>) => {
    event.preventDefault();
    setOver(false);
    onFile(event.dataTransfer.files[0]);
  };
  return (
    <Card>
      <CardHeader>
        <CardTitle>Choose a statement file</CardTitle>
        <CardDescription>The file is read on this device; only its transactions reach your books.</CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-4">
        {error && (
          <Alert variant="destructive">
            <AlertDescription data-testid="import-error">{error}</AlertDescription>
          </Alert>
        )}
        <Field>
          <FieldLabel id="import-source">Source</FieldLabel>
          <Select items={items} value={source} onValueChange={onSource} aria-labelledby="import-source" disabled={busy} />
        </Field>
        <div
          data-testid="drop-zone"
          onDragOver={(event) => {
            event.preventDefault();
            setOver(true);
          }}
          onDragLeave={() => setOver(false)}
          onDrop={drop}
          className={`flex flex-col items-center gap-3 rounded-lg border-2 border-dashed p-8 text-center ${over ? "border-primary bg-muted" : ""}`}
        >
          {busy ? (
            <div className="flex items-center gap-2 text-sm text-muted-foreground">
              <Spinner decorative /> Reading the file…
            </div>
          ) : (
            <>
              <p className="text-sm text-muted-foreground">Drop the statement here, or</p>
              <Button type="button" onClick={() => input.current?.click()}>
                Choose a file
              </Button>
            </>
          )}
          <input
            ref={input}
            type="file"
            accept={FILE_ACCEPT}
            className="sr-only"
            aria-label="Statement file"
            onChange={(event) => {
              onFile(event.target.files?.[0]);
              event.target.value = "";
            }}
          />
        </div>
      </CardContent>
    </Card>
  );
}

function PasswordStep({
  fileName,
  error,
  busy,
  onSubmit,
  onCancel,
}: {
  fileName: string;
  error: string | undefined;
  busy: boolean;
  onSubmit: (password: string) => void;
  onCancel: () => void;
}) {
  const [password, setPassword] = useState("");
  const submit = (event: FormEvent) => {
    event.preventDefault();
    onSubmit(password);
  };
  return (
    <Card>
      <CardHeader>
        <CardTitle>This statement has a password</CardTitle>
        <CardDescription>{fileName}</CardDescription>
      </CardHeader>
      <CardContent>
        <form className="flex flex-col gap-4" onSubmit={submit}>
          <Field>
            <FieldLabel htmlFor="statement-password">Password</FieldLabel>
            <Input
              id="statement-password"
              type="password"
              autoComplete="off"
              value={password}
              onChange={(event) => setPassword(event.target.value)}
              aria-invalid={!!error}
              autoFocus
            />
            {error && (
              <p className="text-sm text-destructive" role="alert">
                {error}
              </p>
            )}
          </Field>
          <div className="flex gap-2">
            <Button type="submit" disabled={busy}>
              Open
            </Button>
            <Button type="button" variant="outline" onClick={onCancel}>
              Choose another file
            </Button>
          </div>
        </form>
      </CardContent>
    </Card>
  );
}

function MappingStep({
  rows,
  guess,
  error,
  busy,
  onMapping,
  onError,
  onCancel,
}: {
  rows: string[][];
  guess: ColumnMapping | null;
  error: string | undefined;
  busy: boolean;
  onMapping: (mapping: ColumnMapping) => void;
  onError: (message: string) => void;
  onCancel: () => void;
}) {
  const columns = columnCount(rows);
  const [headerRow, setHeaderRow] = useState(guess?.headerRow ?? 0);
  const [roles, setRoles] = useState<ColumnRole[]>(() => rolesFromMapping(guess, columns));
  const header = rows[headerRow] ?? [];
  const preview = previewRows(rows, headerRow);
  const roleItems = ROLE_ORDER.map((role) => ({ value: role, label: ROLE_LABELS[role] }));
  const headerItems = headerChoices(rows, headerRow).map((choice) => ({ value: String(choice.row), label: choice.label }));
  const submit = () => {
    const answer = mappingFromRoles(roles, headerRow);
    if (answer.ok) onMapping(answer.mapping);
    else onError(answer.message);
  };
  return (
    <Card>
      <CardHeader>
        <CardTitle>Which column is which?</CardTitle>
        <CardDescription>Tell us once; files with the same columns are read without asking.</CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-4">
        {error && (
          <Alert variant="destructive">
            <AlertDescription data-testid="mapping-error">{error}</AlertDescription>
          </Alert>
        )}
        <Field>
          <FieldLabel id="header-row">Column names are in</FieldLabel>
          <Select items={headerItems} value={String(headerRow)} onValueChange={(value) => setHeaderRow(Number(value))} aria-labelledby="header-row" />
        </Field>
        <div className="overflow-x-auto">
          <Table compact>
            <thead>
              <TableRow>
                {Array.from({ length: columns }, (_, column) => (
                  <TableHead key={column} className="min-w-40 align-top">
                    <div className="mb-1 truncate text-xs text-muted-foreground">{header[column] || `Column ${column + 1}`}</div>
                    <Select
                      items={roleItems}
                      value={roles[column] ?? "ignore"}
                      aria-label={`Column ${column + 1}: ${header[column] ?? ""}`.trim()}
                      onValueChange={(value) => setRoles((current) => current.map((role, at) => (at === column ? (value as ColumnRole) : role)))}
                    />
                  </TableHead>
                ))}
              </TableRow>
            </thead>
            <tbody>
              {preview.map((row, at) => (
                <TableRow key={at}>
                  {Array.from({ length: columns }, (_, column) => (
                    <TableCell key={column} className="truncate">
                      {row[column] ?? ""}
                    </TableCell>
                  ))}
                </TableRow>
              ))}
            </tbody>
          </Table>
        </div>
        <div className="flex gap-2">
          <Button type="button" onClick={submit} disabled={busy}>
            Read the file
          </Button>
          <Button type="button" variant="outline" onClick={onCancel}>
            Choose another file
          </Button>
        </div>
      </CardContent>
    </Card>
  );
}

function AccountStepView({
  file,
  done,
  accounts,
  currency,
  exponent,
  locale,
  money,
  day,
  onCancel,
  onFailed,
  onSaved,
}: {
  file: ChosenFile;
  done: ReadDone;
  accounts: MoneyAccount[];
  currency: string;
  exponent: number;
  locale: string;
  money: (minor: number) => string;
  day: (date: string) => string;
  onCancel: () => void;
  onFailed: (message: string) => void;
  onSaved: (accountId: string, args: ImportStatementInput, result: ImportStatementResult) => Promise<void>;
}) {
  const summary = summarise(done.result);
  const step = accountStep(done.reader, accounts);
  const [accountId, setAccountId] = useState(step.selected);
  const [opening, setOpening] = useState("");
  const [closing, setClosing] = useState(() => closingPrefill(done.result, exponent));
  const [note, setNote] = useState("");
  const [error, setError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const chosen = accountId || step.selected;

  const save = async () => {
    if (!chosen) return setError(CHOOSE_ACCOUNT);
    const codec = fieldMoney(currency, locale);
    const balances = readBalances(opening, closing, (text) => codec.parse(text, { allowNegative: true }));
    if (!balances.ok) return setError(balances.message);
    setError(null);
    setSaving(true);
    try {
      let moneyAccountId = chosen;
      if (chosen === NEW_ACCOUNT && step.newName) {
        const created = (await db.createAccount(newAccountArgs(step.newName, done.reader.moneyRole, accounts))) as { id: string };
        moneyAccountId = created.id;
      }
      const args = importArgs({
        result: done.result,
        moneyAccountId,
        fileName: file.name,
        sourceHash: await sha256Hex(file.bytes),
        opening: balances.opening,
        closing: balances.closing,
        note,
      });
      const result = (await db.importStatement(args)) as ImportStatementResult;
      await onSaved(moneyAccountId, args, result);
    } catch (failure) {
      onFailed(messageOf(failure));
    } finally {
      setSaving(false);
    }
  };

  return (
    <Card>
      <CardHeader>
        <CardTitle>Read as: {done.shownAs}</CardTitle>
        <CardDescription>
          {file.name}
          {summary.from && summary.to ? ` · ${day(summary.from)} – ${day(summary.to)}` : ""}
        </CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-4">
        <dl className="grid grid-cols-3 gap-3 text-sm" data-testid="read-summary">
          <Figure label="Transactions" value={String(summary.found)} />
          <Figure label="Money in" value={money(summary.moneyIn)} />
          <Figure label="Money out" value={money(summary.moneyOut)} />
        </dl>
        {summary.balanceWarnings > 0 && (
          <Alert variant="warning">
            <AlertDescription>{BALANCES_MISSING}</AlertDescription>
          </Alert>
        )}
        <Field>
          <FieldLabel id="import-account">Account</FieldLabel>
          <Select
            items={step.options}
            value={chosen}
            onValueChange={setAccountId}
            placeholder="Choose an account"
            aria-labelledby="import-account"
          />
        </Field>
        <div className="grid gap-4 sm:grid-cols-2">
          <Field>
            <FieldLabel htmlFor="opening-balance">Opening balance</FieldLabel>
            <Input id="opening-balance" inputMode="decimal" value={opening} onChange={(event) => setOpening(event.target.value)} />
          </Field>
          <Field>
            <FieldLabel htmlFor="closing-balance">Closing balance</FieldLabel>
            <Input id="closing-balance" inputMode="decimal" value={closing} onChange={(event) => setClosing(event.target.value)} />
          </Field>
        </div>
        <Field>
          <FieldLabel htmlFor="balance-note">Balance note (optional)</FieldLabel>
          <Input id="balance-note" value={note} onChange={(event) => setNote(event.target.value)} />
        </Field>
        {error && (
          <p className="text-sm text-destructive" role="alert">
            {error}
          </p>
        )}
        <div className="flex gap-2">
          <Button type="button" onClick={() => void save()} disabled={saving}>
            {saving ? "Saving…" : "Save"}
          </Button>
          <Button type="button" variant="outline" onClick={onCancel} disabled={saving}>
            Choose another file
          </Button>
        </div>
      </CardContent>
    </Card>
  );
}

function Figure({ label, value }: { label: string; value: string }) {
  return (
    <div className="rounded-lg border p-3">
      <dt className="text-xs text-muted-foreground">{label}</dt>
      <dd className="text-lg font-semibold tabular-nums">{value}</dd>
    </div>
  );
}

function ResultStep({
  stage,
  startDate,
  money,
  day,
  onAgain,
  onMoved,
}: {
  stage: Extract<Stage, { at: "result" }>;
  startDate: string | null;
  money: (minor: number) => string;
  day: (date: string) => string;
  onAgain: () => void;
  onMoved: (result: ImportStatementResult, unposted: number, added: number) => void;
}) {
  const { result, done, unposted } = stage;
  const summary = summarise(done.result);
  const [hidden, setHidden] = useState(false);
  const [moving, setMoving] = useState(false);
  const [moveError, setMoveError] = useState<string | null>(null);
  const counts = resultCounts(summary.found, summary.skipped, result);
  const beforeStart = hidden ? null : beforeStartText(result.beforeStart, startDate, result.from, day);
  const overlap = overlapText(result, day);
  const imported = importedText(result.added);
  const unreadable = unreadableText(summary.unreadable);
  const check = balanceCheck(result, unposted, money);

  const moveStart = async () => {
    if (!result.from) return;
    setMoving(true);
    setMoveError(null);
    try {
      await db.updateCompany({ startDate: result.from });
      const stored = ((await db.listStatements(stage.accountId)) as StoredStatement[]).find((statement) => statement.id === result.statementId);
      if (!stored) throw new Error("Statement not found");
      const second = (await db.importStatement({
        lines: stage.args.lines,
        moneyAccountId: stage.accountId,
        sourceFileName: stored.sourceFileName,
        sourceHash: stored.sourceHash,
        periodStart: stored.periodStart,
        periodEnd: stored.periodEnd,
        openingBalance: stored.openingBalance,
        closingBalance: stored.closingBalance,
        balanceNote: START_MOVED_NOTE,
      })) as ImportStatementResult;
      const combined = combineResults(result, second);
      const nextUnposted = await unpostedFor(stage.accountId, combined.to).catch(() => unposted);
      onMoved(combined, nextUnposted, second.added);
    } catch (error) {
      setMoveError(messageOf(error));
    } finally {
      setMoving(false);
    }
  };

  return (
    <Card>
      <CardHeader>
        <CardTitle>{imported ?? (nothingNew(result) ? "Nothing new" : "Statement read")}</CardTitle>
        <CardDescription>{stage.file.name}</CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-4" data-testid="import-result">
        {nothingNew(result) && (
          <Alert variant="info">
            <AlertDescription>{NOTHING_NEW}</AlertDescription>
          </Alert>
        )}
        <dl className="grid grid-cols-2 gap-3 text-sm sm:grid-cols-3">
          {counts.map((row) => (
            <Figure key={row.label} label={row.label} value={String(row.count)} />
          ))}
        </dl>
        {unreadable && <p className="text-sm text-muted-foreground">{unreadable}</p>}
        {check.length > 0 && (
          <p className="text-sm" data-testid="balance-check">
            {check.join(" ")}
          </p>
        )}
        {result.continuityWarning && (
          <Alert variant="warning">
            <AlertDescription>{result.continuityWarning}</AlertDescription>
          </Alert>
        )}
        {overlap && <p className="text-sm text-muted-foreground">{overlap}</p>}
        {summary.balanceWarnings > 0 && (
          <Alert variant="warning">
            <AlertDescription>{BALANCES_MISSING}</AlertDescription>
          </Alert>
        )}
        {beforeStart && result.from && (
          <Alert variant="info">
            <AlertDescription className="flex flex-col gap-2">
              <span>{beforeStart}</span>
              <span className="flex flex-wrap gap-2">
                <Button type="button" size="sm" onClick={() => void moveStart()} disabled={moving}>
                  {moveStartLabel(result.from, day)}
                </Button>
                <Button type="button" size="sm" variant="outline" onClick={() => setHidden(true)} disabled={moving}>
                  Keep them out
                </Button>
              </span>
              {moveError && <span className="text-destructive">{moveError}</span>}
            </AlertDescription>
          </Alert>
        )}
        <div className="flex gap-2">
          <Link to="/money/review" className={buttonClass()}>
            To review
          </Link>
          <Button type="button" variant="outline" onClick={onAgain}>
            Import another file
          </Button>
        </div>
      </CardContent>
    </Card>
  );
}

export default ImportScreen;
