// One pay run: its period, state and totals (gross, PAYE, NSSF, SHIF, housing levy, net),
// its lines in the grid, a line's edits and overrides in a sheet, and the run's actions:
// refresh the HR figures, submit, discard, and for the methods that serve them, record
// and reverse; and what changed since the previous run. Each write answers with the run, which replaces the one shown.
import { useQuery } from "@tanstack/react-query";
import { Link, useParams } from "@tanstack/react-router";
import { useMemo, useState, type ReactNode } from "react";
import { Alert, AlertDescription, AlertTitle, Badge, buttonClass, createGridColumnHelper, DataGrid, DataGridCard, EmptyState, KpiCard, KpiStrip, RetryAlert, Skeleton, useDataGrid, useMethodsGranted } from "@/kit";
import { PageHeader } from "@/page/page-header";
import { balancesQuery, runQuery } from "../payroll-reads";
import { leftToPay } from "../payroll-rules";
import type { PayrollLine, PayrollRun } from "../payroll-types";
import { FIGURE_LABELS, WORDS } from "../payroll-words";
import { usePayrollFormat, type PayrollFormat } from "../page/payroll-format";
import { RunStatusBadge, runTitle } from "../runs/runs-tab";
import { ChangesPanel } from "./changes-panel";
import { LineSheet } from "./line-sheet";
import { RunActions } from "./run-actions";
import { RunMoney } from "./run-money";

const helper = createGridColumnHelper<PayrollLine>();

/** A money column of the lines: a figure of the line's result, or "Hidden" where the reply left it out. */
function figureColumn(format: PayrollFormat, id: string, header: string, pick: (line: PayrollLine) => unknown, meta: { hideBelow?: "lg"; mobile?: "amount" } = {}) {
  return helper.accessor((row) => pick(row) as number, { id, header, cell: (info) => <span className="tabular-nums">{format.figure(info.getValue())}</span>, meta: { width: 130, align: "right", ...meta } });
}

export function RunPage() {
  const { id } = useParams({ strict: false }) as { id: string };
  const run = useQuery(runQuery(id));
  const back = (
    <Link to="/payroll" className="underline-offset-2 hover:underline">
      {WORDS.backToRuns}
    </Link>
  );

  if (run.isPending) return <Skeleton className="mx-auto h-96 max-w-6xl" />;
  if (run.isError) {
    const missing = run.error instanceof Error && run.error.message === WORDS.runNotFound;
    return (
      <section className="mx-auto flex max-w-6xl flex-col gap-4">
        <PageHeader title={WORDS.title} breadcrumb={back} />
        {missing ? (
          <EmptyState bordered title={WORDS.runNotFound} action={<Link to="/payroll" className={buttonClass("outline", "sm")}>{WORDS.backToRuns}</Link>} />
        ) : (
          <RetryAlert title={WORDS.loadFailed} onRetry={() => void run.refetch()} error={run.error} />
        )}
      </section>
    );
  }
  return <RunBody run={run.data} back={back} />;
}

/** A recorded run's "paid" covers its net pay: what the run still owes the statutory bodies and others is said beside it. */
function LeftToPay({ run }: { run: PayrollRun }) {
  const format = usePayrollFormat();
  const balances = useQuery({ ...balancesQuery(run.id), enabled: !!run.entryId && !run.reversalEntryId });
  if (!run.entryId || run.reversalEntryId || !balances.data) return null;
  const left = leftToPay(balances.data);
  return <span data-slot="run-left-to-pay">{left.total > 0 ? WORDS.leftToPay(format.figure(left.total), left.payees) : WORDS.nothingLeft}</span>;
}

function RunBody({ run, back }: { run: PayrollRun; back: ReactNode }) {
  const format = usePayrollFormat();
  const [openLine, setOpenLine] = useState<string | null>(null);
  const line = run.lines.find((l) => l.id === openLine) ?? null;
  const draft = run.status === "draft" && !run.entryId;
  const changesShown = useMethodsGranted("payrollChangeReport");

  const columns = useMemo(
    () => [
      helper.accessor((row) => row.employee.data.name, {
        id: "employee",
        header: WORDS.employee,
        cell: (info) => (
          <span className="flex flex-wrap items-center gap-1">
            <span className="font-medium">{info.getValue()}</span>
            {info.row.original.input.overrides.length > 0 && <Badge variant="info">{WORDS.overridden}</Badge>}
            {info.row.original.input.hrNote && <Badge variant="secondary">{WORDS.hrNoteBadge}</Badge>}
            {info.row.original.warnings.length > 0 && <Badge variant="warning">{WORDS.warningCount(info.row.original.warnings.length)}</Badge>}
          </span>
        ),
        meta: { truncate: true, mobile: "title" },
      }),
      figureColumn(format, "gross", WORDS.gross, (l) => l.result?.gross),
      figureColumn(format, "paye", WORDS.paye, (l) => l.result?.paye),
      figureColumn(format, "nssf", FIGURE_LABELS.nssfEmployee, (l) => l.result?.nssf?.employee, { hideBelow: "lg" }),
      figureColumn(format, "shif", WORDS.shif, (l) => l.result?.shif, { hideBelow: "lg" }),
      figureColumn(format, "housing", FIGURE_LABELS.housingEmployee, (l) => l.result?.ahl?.employee, { hideBelow: "lg" }),
      figureColumn(format, "net", WORDS.net, (l) => l.result?.netPay, { mobile: "amount" }),
    ],
    [format],
  );
  const table = useDataGrid({ data: run.lines, columns, getRowId: (row) => row.id });
  const totals = run.totals ?? ({} as Partial<PayrollRun["totals"]>);

  const description = (
    <span className="flex flex-wrap items-center gap-2">
      <RunStatusBadge run={run} />
      <LeftToPay run={run} />
      <span>
        {WORDS.payDate} {format.day(run.payDate)} · {format.day(run.periodStart)} – {format.day(run.periodEnd)}
      </span>
    </span>
  );

  return (
    <section className="mx-auto flex w-full max-w-6xl flex-col gap-4">
      <PageHeader title={runTitle(run)} breadcrumb={back} description={description} actions={<RunActions run={run} />} />
      <KpiStrip columns={3} aria-label="Totals">
        <KpiCard wrap label={WORDS.gross} value={<span className="whitespace-nowrap">{format.figure(totals.gross)}</span>} />
        <KpiCard wrap label={WORDS.paye} value={<span className="whitespace-nowrap">{format.figure(totals.paye)}</span>} />
        <KpiCard wrap label={WORDS.bothShares(WORDS.nssf)} value={<span className="whitespace-nowrap">{format.figure(totals.nssf)}</span>} />
        <KpiCard wrap label={WORDS.shif} value={<span className="whitespace-nowrap">{format.figure(totals.shif)}</span>} />
        <KpiCard wrap label={WORDS.bothShares(WORDS.housing)} value={<span className="whitespace-nowrap">{format.figure(totals.housing)}</span>} />
        <KpiCard wrap label={WORDS.net} value={<span className="whitespace-nowrap">{format.figure(totals.net)}</span>} sublabel={run.status !== "draft" && !run.entryId ? WORDS.nothingDue : WORDS.due(format.day(run.dueDate))} />
      </KpiStrip>
      {run.preparedBy && run.preparedAt && <p className="text-sm text-muted-foreground">{WORDS.preparedLine(run.preparedBy, format.day(run.preparedAt.slice(0, 10)))}</p>}
      {run.approvedBy && run.approvedAt && <p className="text-sm text-muted-foreground">{WORDS.approvedLine(run.approvedBy, format.day(run.approvedAt.slice(0, 10)))}</p>}
      {run.copiedFrom && (
        <p className="text-sm text-muted-foreground">
          <Link to="/payroll/$id" params={{ id: run.copiedFrom }} className="underline underline-offset-2">
            {WORDS.copiedFrom}
          </Link>
          {WORDS.copiedFromHint}
        </p>
      )}
      {run.hrWarnings.length > 0 && (
        <Alert variant="warning">
          <AlertTitle>{WORDS.warnings}</AlertTitle>
          <AlertDescription>
            <ul className="ml-4 list-disc">
              {run.hrWarnings.map((warning, index) => (
                <li key={`${warning.code}-${index}`}>{warning.text}</li>
              ))}
            </ul>
          </AlertDescription>
        </Alert>
      )}
      {run.loanShortfalls.length > 0 && (
        <Alert variant="warning">
          <AlertTitle>{WORDS.loanShortfalls}</AlertTitle>
          <AlertDescription>
            <ul className="ml-4 list-disc">
              {run.loanShortfalls.map((s) => (
                <li key={s.accountId}>{WORDS.loanShortfall(s.accountName, format.figure(s.deducted), format.figure(s.balance))}</li>
              ))}
            </ul>
          </AlertDescription>
        </Alert>
      )}
      <RunMoney run={run} />
      {changesShown && <ChangesPanel runId={run.id} />}
      <DataGrid
        table={table}
        label={WORDS.lines}
        viewOptions={false}
        empty={<EmptyState title={WORDS.noLines} />}
        countLabel={(n) => WORDS.employeesCount(n)}
        onRowActivate={(row) => setOpenLine(row.original.id)}
        renderCard={(row) => (
          <DataGridCard
            title={row.original.employee.data.name}
            amount={format.figure(row.original.result?.netPay)}
            meta={
              <>
                <span>
                  {WORDS.gross} {format.figure(row.original.result?.gross)}
                </span>
                <span>
                  {WORDS.paye} {format.figure(row.original.result?.paye)}
                </span>
                {row.original.input.overrides.length > 0 && <Badge variant="info">{WORDS.overridden}</Badge>}
              </>
            }
            onActivate={() => setOpenLine(row.original.id)}
          />
        )}
      />
      {line && <LineSheet run={run} line={line} editable={draft} onClose={() => setOpenLine(null)} />}
    </section>
  );
}
