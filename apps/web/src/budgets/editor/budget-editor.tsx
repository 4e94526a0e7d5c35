// The editor of one budget revision: its month grid per branch, saving (with a note once
// approved), approval, a new revision, spreading a row's year, and the template, exports
// and import of its figures. Unsaved edits are kept across branches and asked about
// before leaving.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { Link, useNavigate, useParams } from "@tanstack/react-router";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { accountsQuery, companyQuery } from "@/books/book-reads";
import { db } from "@/engine/client";
import { pickFile } from "@/files/open";
import { saveFile } from "@/files/save";
import { Alert, AlertAction, AlertDescription, Amount, Badge, BusyNote, Button, buttonClass, ConfirmDialog, DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuSeparator, DropdownMenuTrigger, EmptyState, fieldMoney, Input, localeForPack, NoteDialog, READING_FILE, RefusalAlert, RetryAlert, runExport, Select, Skeleton, StatCard, Switch, useDimensions, useExportSettings } from "@/kit";
import { formMessage } from "@/notify/errors";
import { toast } from "@/notify/notify";
import { useFrame } from "@/page/frame-context";
import { moduleOn } from "@/page/gate";
import { PageHeader } from "@/page/page-header";
import { useLeaveQuestion } from "@/page/leave-question";
import {
  budgetFamilies,
  financialYearLabel,
  fiscalMonths,
  newerVersion,
  versionTotals,
  type Budget,
  type BudgetLine,
  type BudgetStatus,
  type ChartAccount,
} from "../budget-model";
import { BUDGETS_KEY, budgetsQuery } from "../budget-reads";
import { WORDS } from "../budget-words";
import { StatusBadge } from "../list/family-list";
import { budgetDocument, budgetTemplate, BudgetFileError, BUDGET_FILES, gridFromRows } from "./budget-files";
import {
  archivedWithFigures,
  branchIds,
  editorActions,
  foldBranch,
  gridAccounts,
  gridTotals,
  initialBranch,
  rowTotal,
  sameLines,
  splitBranch,
  WHOLE_BUSINESS,
  withoutAccounts,
  type BranchKey,
  type Cells,
  type GridAccount,
} from "./grid-rules";
import { MonthGrid } from "./month-grid";
import { readBudgetFile } from "./read-budget-file";
import { SpreadDialog, type SpreadRequest } from "./spread-dialog";

export function BudgetEditor() {
  const frame = useFrame();
  const { id } = useParams({ strict: false }) as { id: string };
  const off = frame.modulesReady && !moduleOn(frame.gate, "budgets");
  const list = useQuery({ ...budgetsQuery, enabled: !off });
  const accounts = useQuery({ ...accountsQuery, enabled: !off });
  const company = useQuery({ ...companyQuery, enabled: !off });

  if (off) {
    return (
      <section className="mx-auto flex max-w-6xl flex-col gap-4">
        <PageHeader title={WORDS.title} />
        <EmptyState bordered title={WORDS.off} description={WORDS.offHint} />
      </section>
    );
  }
  if (list.isError || accounts.isError) {
    return (
      <section className="mx-auto flex max-w-6xl flex-col gap-4">
        <PageHeader title={WORDS.title} />
        <RetryAlert title={WORDS.loadFailed} onRetry={() => void Promise.all([list.refetch(), accounts.refetch()])} error={list.error ?? accounts.error} />
      </section>
    );
  }
  if (!list.data || !accounts.data || company.isPending) {
    return (
      <section className="mx-auto flex max-w-6xl flex-col gap-4">
        <Skeleton className="h-10 w-64" />
        <Skeleton className="h-96 w-full" />
      </section>
    );
  }
  const budget = list.data.find((version) => version.id === id);
  if (!budget) {
    return (
      <section className="mx-auto flex max-w-6xl flex-col gap-4">
        <EmptyState
          bordered
          title={WORDS.notFound}
          action={
            <Link to="/budgets" className={buttonClass("outline", "sm")}>
              {WORDS.back}
            </Link>
          }
        />
      </section>
    );
  }
  return <EditorBody key={budget.id} budget={budget} all={list.data} accounts={accounts.data as ChartAccount[]} currency={company.data?.currency ?? null} />;
}

interface Working {
  branch: BranchKey;
  cells: Cells;
  others: BudgetLine[];
}

function workingOf(lines: readonly BudgetLine[], months: readonly string[], branch: BranchKey): Working {
  return { branch, ...splitBranch(lines, months, branch) };
}

type Ask = { kind: "save-note" } | { kind: "approve" } | { kind: "import"; csv: string } | { kind: "import-note"; csv: string } | null;

function EditorBody({ budget, all, accounts, currency }: { budget: Budget; all: Budget[]; accounts: ChartAccount[]; currency: string | null }) {
  const frame = useFrame();
  const navigate = useNavigate();
  const queryClient = useQueryClient();
  const settings = useExportSettings();
  const locale = localeForPack(frame.packId);
  const money = useMemo(() => fieldMoney(currency, locale), [currency, locale]);
  const dimensions = useDimensions();
  const months = useMemo(() => fiscalMonths(budget.year, budget.fiscalStart), [budget.year, budget.fiscalStart]);
  const families = useMemo(() => budgetFamilies(all), [all]);
  const newer = newerVersion(budget, families);

  const [basis, setBasis] = useState(budget);
  const [working, setWorking] = useState<Working>(() => workingOf(budget.lines, months, initialBranch(budget.lines)));
  const lines = useMemo(() => foldBranch(working.others, working.cells, months, working.branch), [working, months]);
  const dirty = !sameLines(lines, basis.lines);
  // The saved revision changed elsewhere (another device, a refresh): take it while nothing is edited here.
  if (budget !== basis) {
    setBasis(budget);
    if (!dirty) setWorking((was) => workingOf(budget.lines, months, was.branch));
  }

  const [search, setSearch] = useState("");
  const [onlyFigures, setOnlyFigures] = useState(false);
  const [notice, setNotice] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [reading, setReading] = useState(false);
  const [ask, setAsk] = useState<Ask>(null);
  const [spreading, setSpreading] = useState<GridAccount | null>(null);

  const canSave = frame.offers("saveBudget");
  const canCopy = frame.offers("copyBudgetVersion");
  const canSpread = frame.offers("spreadBudget");
  const canImport = frame.offers("budgetImportCsv");
  const approved = budget.status === "approved";

  const sections = useMemo(() => gridAccounts(accounts, lines), [accounts, lines]);
  const totals = useMemo(() => gridTotals(working.cells, sections), [working.cells, sections]);
  const types = useMemo(() => new Map(accounts.map((account) => [account.id, account.type])), [accounts]);
  const overall = versionTotals({ ...budget, lines }, (accountId) => types.get(accountId));
  const archived = useMemo(() => archivedWithFigures(accounts, lines), [accounts, lines]);
  const branchNames = useMemo(() => new Map(dimensions.all.map((dimension) => [dimension.id, dimension.name])), [dimensions.all]);
  const branches = useMemo(() => branchIds(lines, dimensions.active.branch), [lines, dimensions.active.branch]);
  const offered = editorActions({ status: budget.status, dirty, archivedHeld: archived.length, busy });

  const settle = useCallback(
    (saved: Budget) => {
      queryClient.setQueryData<Budget[]>(BUDGETS_KEY, (list) => list?.map((version) => (version.id === saved.id ? saved : version)));
      setBasis(saved);
      setWorking((was) => workingOf(saved.lines, months, was.branch));
      void queryClient.invalidateQueries({ queryKey: ["db", "budgets"] });
    },
    [queryClient, months],
  );

  const run = async (work: () => Promise<void>) => {
    if (busy) return;
    setBusy(true);
    setNotice(null);
    try {
      await work();
    } catch (error) {
      setNotice(error instanceof BudgetFileError ? error.message : formMessage(error));
    } finally {
      setBusy(false);
    }
  };

  const saveWith = (status: BudgetStatus, note: string | null) =>
    db.saveBudget({ id: budget.id, name: budget.name, status, lines, note }) as Promise<Budget>;

  const save = () => {
    if (!canSave || offered.save === "disabled") return;
    if (offered.saveNeedsNote) {
      setAsk({ kind: "save-note" });
      return;
    }
    void run(async () => {
      settle(await saveWith("draft", null));
      toast.success(WORDS.saved);
    });
  };
  const saveRef = useRef(save);
  useEffect(() => {
    saveRef.current = save;
  });
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if ((event.ctrlKey || event.metaKey) && event.key.toLowerCase() === "s") {
        event.preventDefault();
        (document.activeElement as HTMLElement | null)?.blur?.();
        // The blur above commits the cell being typed before the save reads the lines.
        setTimeout(() => saveRef.current(), 0);
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);

  useLeaveQuestion(dirty, { body: WORDS.leaveBody, onClosingWindow: true });

  const changeBranch = (next: BranchKey) => setWorking(workingOf(lines, months, next));
  const setCell = useCallback((accountId: string, slot: number, amount: number) => {
    setWorking((was) => {
      const row = [...(was.cells[accountId] ?? Array<number>(12).fill(0))];
      row[slot] = amount;
      return { ...was, cells: { ...was.cells, [accountId]: row } };
    });
  }, []);
  const clearArchived = () => setWorking(workingOf(withoutAccounts(lines, new Set(archived.map((account) => account.id))), months, working.branch));

  const spread = async (entry: GridAccount, request: SpreadRequest) => {
    if (dirty) settle(await saveWith(budget.status, request.note));
    const saved = (await db.spreadBudget({
      id: budget.id,
      accountId: entry.account.id,
      branch: working.branch === WHOLE_BUSINESS ? null : working.branch,
      annual: request.annual,
      seasonal: request.seasonal,
      note: request.note,
    })) as Budget;
    settle(saved);
  };

  const newRevision = () =>
    void run(async () => {
      const copy = (await db.copyBudgetVersion(budget.id)) as Budget;
      await queryClient.invalidateQueries({ queryKey: BUDGETS_KEY });
      void navigate({ to: "/budgets/$id", params: { id: copy.id } });
    });

  const exportAs = (format: "xlsx" | "csv") =>
    void run(async () => {
      await runExport(budgetDocument({ ...budget, lines }, accounts), format, settings);
    });

  const downloadTemplate = () =>
    void run(async () => {
      const file = budgetTemplate(budget, accounts);
      await saveFile(new Blob([file.text], { type: "text/csv;charset=utf-8" }), file.name, "csv");
    });

  const chooseImport = () =>
    void run(async () => {
      const file = await pickFile(BUDGET_FILES);
      if (!file) return;
      setReading(true);
      const rows = await readBudgetFile(file.name, new Uint8Array(await file.arrayBuffer())).finally(() => setReading(false));
      const csv = gridFromRows(rows, months, money.currency.exponent);
      setAsk(approved ? { kind: "import-note", csv } : { kind: "import", csv });
    });

  const importCsv = (csv: string, note: string | null) =>
    run(async () => {
      settle((await db.budgetImportCsv({ id: budget.id, csv, note })) as Budget);
      toast.success(WORDS.imported);
    });

  const approve = () =>
    run(async () => {
      settle(await saveWith("approved", null));
      toast.success(WORDS.approvedToast);
    });

  const meta = [financialYearLabel(budget.year, budget.fiscalStart), WORDS.version(budget.version), budget.note].filter(Boolean).join(" · ");

  const actions = (
    <>
      <Link to="/budgets" className={buttonClass("outline", "sm")}>
        {WORDS.back}
      </Link>
      {dirty && <Badge variant="warning">{WORDS.unsaved}</Badge>}
      {offered.approve !== "hidden" && canSave && (
        <Button size="sm" variant="outline" disabled={offered.approve === "disabled"} onClick={() => setAsk({ kind: "approve" })}>
          {WORDS.approve}
        </Button>
      )}
      {canSave && (
        <Button size="sm" disabled={offered.save === "disabled"} aria-busy={busy || undefined} onClick={save}>
          {busy && !reading ? WORDS.saving : WORDS.save}
        </Button>
      )}
      <DropdownMenu>
        <DropdownMenuTrigger>
          <Button size="sm" variant="outline">
            {WORDS.filesMenu}
          </Button>
        </DropdownMenuTrigger>
        <DropdownMenuContent aria-label={WORDS.filesMenu}>
          {canCopy && (
            <DropdownMenuItem disabled={offered.newRevision === "disabled"} onSelect={newRevision}>
              {WORDS.newRevision}
            </DropdownMenuItem>
          )}
          {canCopy && <DropdownMenuSeparator />}
          <DropdownMenuItem disabled={lines.length === 0} onSelect={() => exportAs("xlsx")}>
            {WORDS.exportExcel}
          </DropdownMenuItem>
          <DropdownMenuItem disabled={lines.length === 0} onSelect={() => exportAs("csv")}>
            {WORDS.exportCsv}
          </DropdownMenuItem>
          <DropdownMenuItem onSelect={downloadTemplate}>{WORDS.template}</DropdownMenuItem>
          {canImport && (
            <DropdownMenuItem disabled={busy} onSelect={chooseImport}>
              {WORDS.importFigures}
            </DropdownMenuItem>
          )}
        </DropdownMenuContent>
      </DropdownMenu>
    </>
  );

  return (
    <section className="mx-auto flex max-w-7xl flex-col gap-4" data-slot="budget-editor">
      <PageHeader
        title={
          <span className="flex flex-wrap items-center gap-2">
            {budget.name}
            <StatusBadge status={budget.status} />
          </span>
        }
        description={meta}
        actions={actions}
      />
      {newer && (
        <Alert variant="info">
          <AlertDescription>
            {WORDS.newerExists}{" "}
            <Link to="/budgets/$id" params={{ id: newer.id }} className="font-medium underline">
              {WORDS.openIt}
            </Link>{" "}
            ({WORDS.version(newer.version)})
          </AlertDescription>
        </Alert>
      )}
      {approved && (
        <Alert variant="warning">
          <AlertDescription>{WORDS.approvedNeedsNote}</AlertDescription>
        </Alert>
      )}
      <RefusalAlert refusal={notice} />
      {reading && <BusyNote>{READING_FILE}</BusyNote>}
      {archived.length > 0 && (
        <Alert variant="warning">
          <AlertDescription>{WORDS.archivedFigures(archived.map((account) => account.name).join(", "))}</AlertDescription>
          <AlertAction>
            <Button size="sm" variant="outline" onClick={clearArchived}>
              {WORDS.clearThem}
            </Button>
          </AlertAction>
        </Alert>
      )}
      <div className="grid grid-cols-1 gap-3 sm:grid-cols-3" data-slot="budget-tiles">
        {(
          [
            [WORDS.income, overall.income],
            [WORDS.expenses, overall.expenses],
            [WORDS.net, overall.net],
          ] as const
        ).map(([label, value]) => (
          <StatCard
            key={label}
            label={label}
            value={<Amount value={value} money={settings.money} signed />}
            description={branches.length > 0 ? WORDS.allBranches : undefined}
          />
        ))}
      </div>
      <div className="flex flex-wrap items-end gap-3">
        {branches.length > 0 && (
          <div className="flex flex-col gap-1 text-sm">
            <span id="budget-branch" className="text-muted-foreground">
              {WORDS.branch}
            </span>
            <Select
              aria-labelledby="budget-branch"
              className="w-56"
              items={[
                { value: WHOLE_BUSINESS, label: WORDS.wholeBusiness },
                ...branches.map((branchId) => ({ value: branchId, label: branchNames.get(branchId) ?? branchId })),
              ]}
              value={working.branch}
              onValueChange={changeBranch}
            />
          </div>
        )}
        <Input
          type="search"
          aria-label={WORDS.findAccount}
          placeholder={WORDS.findAccount}
          className="w-full sm:w-64"
          value={search}
          onChange={(event) => setSearch(event.target.value)}
        />
        <label className="flex items-center gap-2 text-sm">
          <Switch checked={onlyFigures} onCheckedChange={setOnlyFigures} aria-label={WORDS.onlyFigures} />
          {WORDS.onlyFigures}
        </label>
      </div>
      <MonthGrid
        months={months}
        sections={sections}
        cells={working.cells}
        totals={totals}
        money={money}
        locale={locale}
        search={search}
        onlyFigures={onlyFigures}
        onCell={setCell}
        onSpread={canSpread ? setSpreading : undefined}
      />

      {spreading && (
        <SpreadDialog
          accountName={spreading.account.name}
          total={rowTotal(working.cells[spreading.account.id])}
          approved={approved}
          money={money}
          onSpread={(request) => spread(spreading, request)}
          onClose={() => setSpreading(null)}
        />
      )}
      <NoteDialog
        method="saveBudget"
        open={ask?.kind === "save-note" || ask?.kind === "import-note"}
        onOpenChange={(open) => !open && setAsk(null)}
        title={WORDS.whyChange}
        label={WORDS.note}
        needNote={WORDS.addNote}
        confirmLabel={ask?.kind === "import-note" ? WORDS.importFigures : WORDS.save}
        onConfirm={async (note) => {
          const asked = ask;
          if (asked?.kind === "import-note") await importCsv(asked.csv, note);
          else
            await run(async () => {
              settle(await saveWith("approved", note));
              toast.success(WORDS.saved);
            });
        }}
      />
      <ConfirmDialog
        open={ask?.kind === "approve"}
        onOpenChange={(open) => !open && setAsk(null)}
        title={WORDS.approveTitle}
        description={WORDS.approveBody}
        confirmLabel={WORDS.approve}
        onConfirm={approve}
      />
      <ConfirmDialog
        open={ask?.kind === "import"}
        onOpenChange={(open) => !open && setAsk(null)}
        title={WORDS.replaceTitle}
        description={WORDS.replaceBody}
        confirmLabel={WORDS.importFigures}
        onConfirm={() => (ask?.kind === "import" ? importCsv(ask.csv, null) : undefined)}
      />
    </section>
  );
}

export default BudgetEditor;
