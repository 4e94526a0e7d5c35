// The pay runs, newest month first, with their state and totals; "New pay run" starts a
// draft for a month and opens it. The notices to payroll's people and those who share pay
// details are named above, and the remittance dates of the coming months follow.
import { useQuery } from "@tanstack/react-query";
import { Link, useNavigate } from "@tanstack/react-router";
import { useMemo, useState } from "react";
import { Badge, Button, createGridColumnHelper, DataGrid, DataGridCard, EmptyState, OfflineReason, RetryAlert, Skeleton, useDataGrid, useMethodsGranted, useWriteGate } from "@/kit";
import { employeesQuery, runsQuery } from "../payroll-reads";
import type { PayrollRun } from "../payroll-types";
import { WORDS } from "../payroll-words";
import { usePayrollFormat } from "../page/payroll-format";
import { NewRunDialog } from "./new-run-dialog";
import { RemittancesCard, SharedDetailsAlert } from "./staff-checks";
import { NoticesCard } from "@/page/hr-notices";

const helper = createGridColumnHelper<PayrollRun>();

/** A run's name as the list and its page give it: a one-off run, a final pay among them, says so. */
export const runTitle = (run: Pick<PayrollRun, "label" | "kind">) => `${run.label}${run.kind === "oneOff" ? ` · ${WORDS.runKinds.oneOff}` : ""}`;

export function RunStatusBadge({ run }: { run: PayrollRun }) {
  if (run.reversalEntryId) return <Badge variant="outline">{WORDS.reversed}</Badge>;
  if (run.status === "draft") return <Badge variant={run.preparedBy ? "info" : "secondary"}>{run.preparedBy ? WORDS.prepared : WORDS.status.draft}</Badge>;
  // A run recorded with nothing to move posts no entry: it is recorded, yet no net pay was paid.
  if (!run.entryId) return <Badge variant="success">{WORDS.status.approved}</Badge>;
  return <Badge variant="success">{WORDS.status[run.status]}</Badge>;
}

export function RunsTab({ onEmployees }: { onEmployees: () => void }) {
  const format = usePayrollFormat();
  const navigate = useNavigate();
  const runs = useQuery(runsQuery);
  const calendarShown = useMethodsGranted("statutoryCalendar");
  const employees = useQuery(employeesQuery);
  const createGate = useWriteGate(["createPayrollRun"]);
  const [creating, setCreating] = useState(false);
  const open = (run: PayrollRun) => void navigate({ to: "/payroll/$id", params: { id: run.id } });

  const columns = useMemo(
    () => [
      helper.accessor((row) => runTitle(row), {
        id: "label",
        header: WORDS.period,
        cell: (info) => (
          <Link to="/payroll/$id" params={{ id: info.row.original.id }} className="font-medium underline-offset-2 hover:underline">
            {info.getValue()}
          </Link>
        ),
        meta: { truncate: true, mobile: "title" },
      }),
      helper.display({ id: "status", header: "Status", cell: (info) => <RunStatusBadge run={info.row.original} />, meta: { width: 110 } }),
      helper.accessor("payDate", { header: WORDS.payDate, cell: (info) => format.day(info.getValue()), meta: { width: 140, hideBelow: "lg" } }),
      helper.accessor((row) => row.lines.length, { id: "count", header: WORDS.employees, meta: { width: 100, align: "right", hideBelow: "lg" } }),
      helper.accessor((row) => row.totals.gross, { id: "gross", header: WORDS.gross, cell: (info) => <span className="tabular-nums">{format.figure(info.getValue())}</span>, meta: { width: 140, align: "right" } }),
      helper.accessor((row) => row.totals.net, { id: "net", header: WORDS.net, cell: (info) => <span className="tabular-nums">{format.figure(info.getValue())}</span>, meta: { width: 140, align: "right", mobile: "amount" } }),
    ],
    [format],
  );
  const rows = runs.data ?? [];
  const table = useDataGrid({ data: rows, columns, getRowId: (row) => row.id });

  if (runs.isPending) return <Skeleton className="h-64" />;
  if (runs.isError) return <RetryAlert title={WORDS.loadFailed} onRetry={() => void runs.refetch()} error={runs.error} />;

  const noEmployees = employees.isSuccess && employees.data.length === 0;
  const newButton = createGate !== "hidden" && (
    <OfflineReason gate={createGate}>
      <Button size="sm" disabled={createGate !== "ready" || noEmployees} onClick={() => setCreating(true)}>
        {WORDS.newRun}
      </Button>
    </OfflineReason>
  );

  return (
    <div className="flex flex-col gap-3">
      <NoticesCard only="payroll.edit" />
      <SharedDetailsAlert />
      {rows.length === 0 ? (
        <EmptyState
          bordered
          title={WORDS.noRuns}
          description={noEmployees ? WORDS.noRunsNoEmployees : WORDS.noRunsHint}
          action={noEmployees ? <Button size="sm" variant="outline" onClick={onEmployees}>{WORDS.tabs.employees}</Button> : newButton || undefined}
        />
      ) : (
        <>
          {newButton && <div className="flex justify-end">{newButton}</div>}
          <DataGrid
            table={table}
            label={WORDS.runs}
            viewOptions={false}
            countLabel={(n) => WORDS.runsCount(n)}
            onRowActivate={(row) => open(row.original)}
            renderCard={(row) => (
              <DataGridCard
                title={row.original.label}
                amount={format.figure(row.original.totals.net)}
                meta={
                  <>
                    <RunStatusBadge run={row.original} />
                    <span>{format.day(row.original.payDate)}</span>
                    <span>{WORDS.employeesCount(row.original.lines.length)}</span>
                  </>
                }
                onActivate={() => open(row.original)}
              />
            )}
          />
        </>
      )}
      {calendarShown && <RemittancesCard />}
      {creating && <NewRunDialog onClose={() => setCreating(false)} onCreated={open} />}
    </div>
  );
}
