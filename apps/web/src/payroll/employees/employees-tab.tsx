// The employees with their pay records as of today: statutory numbers the reply shows (or
// its warnings where one is missing), pay frequency, basic pay and how net pay goes out.
// Adding and editing need the employee save; where nothing serves it they are not offered.
// Where hiring is served, adding someone is the hire on the people screens, which keeps
// the whole record and the first contract, and a row opens the person's profile there:
// pay, job and start date change through dated events, never by editing the record.
// People who share pay details are named above the list.
import { useQuery } from "@tanstack/react-query";
import { Link, useNavigate } from "@tanstack/react-router";
import { useMemo, useState } from "react";
import { Badge, Button, buttonClass, useMethodsAllowed, createGridColumnHelper, DataGrid, DataGridCard, EmptyState, OfflineReason, RetryAlert, Skeleton, useDataGrid, useWriteGate } from "@/kit";
import { employeesQuery } from "../payroll-reads";
import type { Employee } from "../payroll-types";
import { WORDS } from "../payroll-words";
import { usePayrollFormat } from "../page/payroll-format";
import { AdvancesCard } from "./advances-card";
import { EmployeeDialog } from "./employee-dialog";
import { P9Dialog } from "./p9-dialog";
import { SharedDetailsAlert } from "../runs/staff-checks";

const helper = createGridColumnHelper<Employee>();

function methodText(employee: Employee): string {
  const method = employee.data.paymentMethod;
  if (method.kind === "mpesa") return `${WORDS.paymentMethods.mpesa} ${method.number}`;
  if (method.kind === "bank") return `${method.bank} ${method.account}`.trim();
  return WORDS.paymentMethods.cash;
}

function Warnings({ employee }: { employee: Employee }) {
  // The reply keeps the numbers back; no warning means each is on record.
  if (employee.warnings.length === 0) return <span className="text-sm text-muted-foreground">{WORDS.onRecord}</span>;
  return (
    <span className="flex flex-wrap gap-1">
      {employee.warnings.map((warning) => (
        <Badge key={warning} variant="warning">
          {warning}
        </Badge>
      ))}
    </span>
  );
}

export function EmployeesTab() {
  const format = usePayrollFormat();
  const employees = useQuery(employeesQuery);
  const saveGate = useWriteGate(["saveEmployee"]);
  const [editing, setEditing] = useState<{ employee: Employee | null } | null>(null);
  const [p9Open, setP9Open] = useState(false);
  const p9Served = useMethodsAllowed("payrollP9");
  const advancesServed = useMethodsAllowed("salaryAdvanceBalances");
  const hireGate = useWriteGate(["hireEmployee"]);
  const navigate = useNavigate();

  const columns = useMemo(
    () => [
      helper.accessor((row) => row.data.name, {
        id: "name",
        header: WORDS.employee,
        cell: (info) => (
          <span className="flex flex-col">
            <span className="font-medium">{info.getValue()}</span>
            {info.row.original.data.jobTitle && <span className="text-xs text-muted-foreground">{info.row.original.data.jobTitle}</span>}
          </span>
        ),
        meta: { truncate: true, mobile: "title" },
      }),
      helper.accessor((row) => WORDS.frequencies[row.data.frequency], { id: "frequency", header: WORDS.frequency, meta: { width: 110 } }),
      helper.accessor((row) => methodText(row), { id: "method", header: WORDS.paidBy, meta: { width: 180, hideBelow: "lg" } }),
      helper.display({ id: "warnings", header: WORDS.statutory, cell: (info) => <Warnings employee={info.row.original} />, meta: { width: 260, hideBelow: "lg" } }),
      helper.accessor((row) => row.data.basicPay, {
        id: "basic",
        header: WORDS.basicPay,
        cell: (info) => <span className="tabular-nums">{format.figure(info.getValue())}</span>,
        meta: { width: 140, align: "right", mobile: "amount" },
      }),
    ],
    [format],
  );
  const rows = employees.data ?? [];
  const openEmployee =
    hireGate === "ready"
      ? (employee: Employee) => void navigate({ to: "/people/$id", params: { id: employee.id } })
      : saveGate === "ready"
        ? (employee: Employee) => setEditing({ employee })
        : undefined;
  const table = useDataGrid({ data: rows, columns, getRowId: (row) => row.id });

  if (employees.isPending) return <Skeleton className="h-64" />;
  if (employees.isError) return <RetryAlert title={WORDS.loadFailed} onRetry={() => void employees.refetch()} error={employees.error} />;

  const addButton = hireGate === "ready" ? (
    <Link to="/people" search={{ hire: true } as never} className={buttonClass("default", "sm")}>
      {WORDS.addEmployee}
    </Link>
  ) : saveGate !== "hidden" && (
    <OfflineReason gate={saveGate}>
      <Button size="sm" disabled={saveGate !== "ready"} onClick={() => setEditing({ employee: null })}>
        {WORDS.addEmployee}
      </Button>
    </OfflineReason>
  );

  return (
    <div className="flex flex-col gap-3">
      <SharedDetailsAlert />
      {rows.length === 0 ? (
        <EmptyState bordered title={WORDS.noEmployees} description={saveGate === "hidden" ? `${WORDS.noEmployeesHint} ${WORDS.noEmployeesWaits}` : WORDS.noEmployeesHint} action={addButton || undefined} />
      ) : (
        <>
          {(addButton || p9Served) && (
            <div className="flex justify-end gap-2">
              {p9Served && (
                <Button size="sm" variant="outline" onClick={() => setP9Open(true)}>
                  {WORDS.p9}
                </Button>
              )}
              {addButton}
            </div>
          )}
          <DataGrid
            table={table}
            label={WORDS.employees}
            search="Search employees…"
            viewOptions={false}
            countLabel={(n) => WORDS.employeesCount(n)}
            onRowActivate={openEmployee && ((row) => openEmployee(row.original))}
            renderCard={(row) => (
              <DataGridCard
                title={row.original.data.name}
                amount={format.figure(row.original.data.basicPay)}
                meta={
                  <>
                    <span>{WORDS.frequencies[row.original.data.frequency]}</span>
                    <span>{methodText(row.original)}</span>
                    <Warnings employee={row.original} />
                  </>
                }
                onActivate={openEmployee && (() => openEmployee(row.original))}
              />
            )}
          />
        </>
      )}
      {rows.length > 0 && advancesServed && <AdvancesCard employees={rows.filter((e) => e.data.active)} />}
      {p9Open && <P9Dialog employees={rows} onClose={() => setP9Open(false)} />}
      {editing && <EmployeeDialog employee={editing.employee} onClose={() => setEditing(null)} />}
    </div>
  );
}
