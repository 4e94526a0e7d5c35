// The people reports: headcount, joiners and leavers month by month, staff turnover,
// the employee register as a CSV file and what posted payroll cost, for a period and
// optionally one branch. The engine counts and checks the period; the screen only
// shows its answers and adds the staff cost totals.
import { useQuery } from "@tanstack/react-query";
import { Link } from "@tanstack/react-router";
import { useState, type ReactNode } from "react";
import { Alert, AlertDescription, AlertTitle, Button, Card, CardContent, DatePicker, Select, Skeleton, formatMonth, makeMoney, useDimensions, useMethodsGranted } from "@/kit";
import { toLocalIso } from "@/kit/pickers/local-date";
import { db } from "@/engine/client";
import { saveFile } from "@/files/save";
import { toast } from "@/notify/notify";
import { PageHeader } from "@/page/page-header";
import { monthToDate, registerFileName, reportQuery, staffCostLines, turnoverPercent, type HrReportRow, type ReportChoice, type StaffCostRow } from "./report-rules";

const ALL_BRANCHES = "";
const TEXT_COLUMNS = new Set(["Branch", "Department"]);
const money = makeMoney("KES");

const errorText = (error: unknown) => (error instanceof Error ? error.message : String(error));

export function ReportsPage() {
  const today = toLocalIso(new Date());
  const [choice, setChoice] = useState<ReportChoice>(() => monthToDate(today));
  const dimensions = useDimensions();
  const costAllowed = useMethodsGranted("hrStaffCostReport");
  const query = reportQuery(choice);
  const people = useQuery({
    queryKey: ["db", "people", "reports", "headcount", query],
    queryFn: async () => ((await db.hrHeadcountReport(query)) ?? []) as HrReportRow[],
    retry: false,
    meta: { inlineError: true },
  });
  const turnover = useQuery({
    queryKey: ["db", "people", "reports", "turnover", query],
    queryFn: async () => ((await db.hrTurnoverReport(query)) ?? []) as HrReportRow[],
    retry: false,
    meta: { inlineError: true },
  });
  const cost = useQuery({
    queryKey: ["db", "people", "reports", "staff-cost", query],
    queryFn: async () => ((await db.hrStaffCostReport(query)) ?? []) as StaffCostRow[],
    enabled: costAllowed,
    retry: false,
    meta: { inlineError: true },
  });
  const dimensionName = (id: string | undefined, none: string) => (id ? (dimensions.all.find((dimension) => dimension.id === id)?.name ?? id) : none);
  const branchItems = [{ value: ALL_BRANCHES, label: "All branches" }, ...dimensions.active.branch.map((branch) => ({ value: branch.id, label: branch.name }))];

  const downloadRegister = async () => {
    try {
      const filter = choice.branch ? { asAt: choice.to, dims: { branch: choice.branch } } : { asAt: choice.to };
      const csv = (await db.employeeRegisterCsv(filter)) as string;
      if (await saveFile(csv, registerFileName(choice.to), "csv")) toast.success("Employee register saved.");
    } catch (error) {
      toast.error(errorText(error));
    }
  };

  return (
    <section className="mx-auto flex w-full max-w-5xl flex-col gap-4">
      <PageHeader
        title="People reports"
        breadcrumb={
          <Link to="/people" className="underline-offset-2 hover:underline">
            People
          </Link>
        }
        description="Headcount, joiners, leavers and turnover month by month, the employee register and what payroll cost."
        actions={
          <Button variant="outline" onClick={() => void downloadRegister()}>
            Download register (CSV)
          </Button>
        }
      />
      <Card>
        <CardContent>
          <div className="flex flex-wrap items-end gap-3" data-slot="report-choice">
            <div className="flex flex-col gap-1 text-sm">
              <span className="text-muted-foreground">From</span>
              <DatePicker aria-label="From" value={choice.from} onValueChange={(from) => from && setChoice({ ...choice, from })} className="min-w-44" />
            </div>
            <div className="flex flex-col gap-1 text-sm">
              <span className="text-muted-foreground">To</span>
              <DatePicker aria-label="To" value={choice.to} onValueChange={(to) => to && setChoice({ ...choice, to })} className="min-w-44" />
            </div>
            {dimensions.on && dimensions.active.branch.length > 0 && (
              <div className="flex flex-col gap-1 text-sm">
                <span className="text-muted-foreground">Branch</span>
                <Select aria-label="Branch" items={branchItems} value={choice.branch} onValueChange={(branch) => setChoice({ ...choice, branch })} className="min-w-48" />
              </div>
            )}
          </div>
        </CardContent>
      </Card>
      <ReportCard title="Headcount" state={people}>
        {(rows) => (
          <Table head={["Month", "Headcount", "Joiners", "Leavers"]}>
            {rows.map((row) => (
              <tr key={row.period} className="border-t">
                <Cell>{formatMonth(row.period)}</Cell>
                <Cell number>{row.headcount}</Cell>
                <Cell number>{row.joiners}</Cell>
                <Cell number>{row.leavers}</Cell>
              </tr>
            ))}
          </Table>
        )}
      </ReportCard>
      <ReportCard title="Turnover" state={turnover}>
        {(rows) => (
          <Table head={["Month", "Leavers", "Turnover"]}>
            {rows.map((row) => (
              <tr key={row.period} className="border-t">
                <Cell>{formatMonth(row.period)}</Cell>
                <Cell number>{row.leavers}</Cell>
                <Cell number>{turnoverPercent(row.turnoverBps)}</Cell>
              </tr>
            ))}
          </Table>
        )}
      </ReportCard>
      {costAllowed && (
        <ReportCard title="Staff cost" state={cost} empty="No posted pay runs in this period.">
          {(rows) => {
            const { lines, gross, contributions, total } = staffCostLines(rows);
            return (
              <Table head={["Month", "Branch", "Department", "Gross pay", "Employer contributions", "Total cost"]}>
                {lines.map((line) => (
                  <tr key={`${line.period}:${JSON.stringify(line.dims)}`} className="border-t">
                    <Cell>{formatMonth(line.period)}</Cell>
                    <Cell>{dimensionName(line.dims.branch, "No branch")}</Cell>
                    <Cell>{dimensionName(line.dims.department, "No department")}</Cell>
                    <Cell number>{money(line.gross)}</Cell>
                    <Cell number>{money(line.contributions)}</Cell>
                    <Cell number>{money(line.employerCost)}</Cell>
                  </tr>
                ))}
                <tr className="border-t font-medium">
                  <Cell>Total</Cell>
                  <Cell />
                  <Cell />
                  <Cell number>{money(gross)}</Cell>
                  <Cell number>{money(contributions)}</Cell>
                  <Cell number>{money(total)}</Cell>
                </tr>
              </Table>
            );
          }}
        </ReportCard>
      )}
    </section>
  );
}

interface QueryState<T> {
  isPending: boolean;
  isError: boolean;
  error: unknown;
  data: T[] | undefined;
}

function ReportCard<T>({ title, state, empty, children }: { title: string; state: QueryState<T>; empty?: string; children: (rows: T[]) => ReactNode }) {
  let body: ReactNode;
  if (state.isPending) body = <Skeleton className="h-24" />;
  else if (state.isError)
    body = (
      <Alert variant="destructive">
        <AlertTitle>{title} could not be made</AlertTitle>
        <AlertDescription>{errorText(state.error)}</AlertDescription>
      </Alert>
    );
  else if (empty && (state.data ?? []).length === 0) body = <p className="text-sm text-muted-foreground">{empty}</p>;
  else body = children(state.data ?? []);
  return (
    <Card>
      <CardContent>
        <h2 className="mb-3 text-base font-semibold">{title}</h2>
        {body}
      </CardContent>
    </Card>
  );
}

function Table({ head, children }: { head: string[]; children: ReactNode }) {
  return (
    <div className="overflow-x-auto">
      <table className="w-full text-sm">
        <thead>
          <tr>
            {head.map((label, index) => (
              <th key={label} className={index === 0 || TEXT_COLUMNS.has(label) ? "py-1 pr-3 text-left font-medium text-muted-foreground" : "py-1 pl-3 text-right font-medium text-muted-foreground"}>
                {label}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>{children}</tbody>
      </table>
    </div>
  );
}

function Cell({ number = false, children }: { number?: boolean; children?: ReactNode }) {
  return <td className={number ? "py-1 pl-3 text-right tabular-nums" : "py-1 pr-3"}>{children}</td>;
}
