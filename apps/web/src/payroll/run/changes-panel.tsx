// What changed since the previous regular run of the same frequency: whose gross or net
// pay or pay items differ, who is new and who is not in this run, and the back pay HR's
// events give this run's people. Folded until asked for; absent for a first run with no
// back pay.
import { useQuery } from "@tanstack/react-query";
import { useMemo, useState } from "react";
import { Badge, Button, Card, CardAction, CardContent, CardDescription, CardHeader, CardTitle, createGridColumnHelper, DataGrid, DataGridCard, RetryAlert, useDataGrid } from "@/kit";
import { changeReportQuery, type PayrollChangeReport, type PayrollChangeRow } from "../payroll-reads";
import { WORDS } from "../payroll-words";
import { usePayrollFormat, type PayrollFormat } from "../page/payroll-format";

const helper = createGridColumnHelper<PayrollChangeRow>();

function ItemChanges({ row }: { row: PayrollChangeRow }) {
  return (
    <span className="flex flex-wrap items-center gap-1">
      {row.kind === "joined" && <Badge variant="info">{WORDS.joined}</Badge>}
      {row.kind === "left" && <Badge variant="secondary">{WORDS.left}</Badge>}
      {row.kind === "changed" && row.added.map((name) => <span key={`+${name}`}>+ {name}</span>)}
      {row.kind === "changed" && row.removed.map((name) => <span key={`-${name}`}>− {name}</span>)}
    </span>
  );
}

function ChangeGrid({ report, format }: { report: PayrollChangeReport; format: PayrollFormat }) {
  const columns = useMemo(
    () => [
      helper.accessor((row) => row.name, { id: "person", header: WORDS.person, meta: { truncate: true, mobile: "title" } }),
      helper.accessor((row) => row.previousGross, { id: "before", header: WORDS.grossBefore, cell: (info) => <span className="tabular-nums">{format.money(info.getValue())}</span>, meta: { width: 140, align: "right" } }),
      helper.accessor((row) => row.gross, { id: "gross", header: WORDS.grossNow, cell: (info) => <span className="tabular-nums">{format.money(info.getValue())}</span>, meta: { width: 140, align: "right" } }),
      helper.accessor((row) => row.net, { id: "net", header: WORDS.netNow, cell: (info) => <span className="tabular-nums">{format.money(info.getValue())}</span>, meta: { width: 140, align: "right", mobile: "amount" } }),
      helper.display({ id: "items", header: WORDS.payItems, cell: (info) => <ItemChanges row={info.row.original} />, meta: { width: 240 } }),
    ],
    [format],
  );
  const table = useDataGrid({ data: report.rows, columns, getRowId: (row) => `${row.kind}-${row.employeeId}` });
  return (
    <DataGrid
      table={table}
      label={WORDS.since(report.previousLabel ?? "")}
      search={false}
      viewOptions={false}
      countLabel={(n) => WORDS.changedCount(n)}
      renderCard={(row) => (
        <DataGridCard
          title={row.original.name}
          amount={format.money(row.original.net)}
          meta={
            <>
              <span>
                {WORDS.grossBefore} {format.money(row.original.previousGross)}
              </span>
              <span>
                {WORDS.grossNow} {format.money(row.original.gross)}
              </span>
              <ItemChanges row={row.original} />
            </>
          }
        />
      )}
    />
  );
}

export function ChangesPanel({ runId }: { runId: string }) {
  const format = usePayrollFormat();
  const report = useQuery(changeReportQuery(runId));
  const [open, setOpen] = useState(false);
  if (report.isPending) return null;
  if (report.isError) return <RetryAlert title={WORDS.changesFailed} onRetry={() => void report.refetch()} error={report.error} />;
  const { previousLabel, rows, arrears } = report.data;
  if (previousLabel === null && arrears.length === 0) return null;
  const summary = [previousLabel !== null && (rows.length > 0 ? WORDS.changedCount(rows.length) : WORDS.nothingChanged), arrears.length > 0 && WORDS.backPayCount(arrears.length)].filter(Boolean).join(" · ");
  return (
    <Card size="sm" role="region" aria-label={previousLabel !== null ? WORDS.since(previousLabel) : WORDS.backPay}>
      <CardHeader>
        <CardTitle>{previousLabel !== null ? WORDS.since(previousLabel) : WORDS.backPay}</CardTitle>
        <CardDescription>{summary}</CardDescription>
        <CardAction>
          <Button size="sm" variant="ghost" aria-expanded={open} onClick={() => setOpen(!open)}>
            {open ? WORDS.hideChanges : WORDS.showChanges}
          </Button>
        </CardAction>
      </CardHeader>
      {open && (
        <CardContent className="flex flex-col gap-4">
          {rows.length > 0 && <ChangeGrid report={report.data} format={format} />}
          {arrears.length > 0 && (
            <div className="flex flex-col gap-1">
              <h3 className="text-sm font-medium">{WORDS.backPay}</h3>
              <ul className="flex flex-col divide-y text-sm" aria-label={WORDS.backPay}>
                {arrears.map((line) => (
                  <li key={`${line.eventId}-${line.fromPeriod}`} className="flex flex-wrap items-center justify-between gap-2 py-2">
                    <span>{WORDS.backPayLine(line.fromPeriod, line.toPeriod, line.basis)}</span>
                    <span className="tabular-nums">{format.money(line.amount)}</span>
                  </li>
                ))}
              </ul>
            </div>
          )}
        </CardContent>
      )}
    </Card>
  );
}
