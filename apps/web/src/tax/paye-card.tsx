// The PAYE figure of a month from its recorded (and not reversed) pay runs, with
// those runs listed; without payroll in this version of the books the card says
// the figure is unavailable.
import { useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { Link } from "@tanstack/react-router";
import { db, methodServed } from "@/engine/client";
import { Card, formatMonth, Select, useLinkShown, type MoneyFormatter } from "@/kit";
import type { FormatDay } from "./standing";

const PAYE_UNAVAILABLE = "PAYE unavailable";

interface PeriodTotals {
  paye?: unknown;
  gross?: unknown;
}

/** The parts of a pay run the card shows. */
interface PayRunSummary {
  id: string;
  period: string;
  kind: "regular" | "oneOff";
  status: string;
  label: string;
  dueDate: string;
  reversalEntryId: string | null;
}

/** This month and every month of a pay run, newest first. */
export function payeMonths(today: string, runs: readonly { period: string }[]): string[] {
  const months = new Set([today.slice(0, 7), ...runs.map((run) => run.period).filter((period) => /^\d{4}-\d{2}$/.test(period))]);
  return [...months].sort().reverse();
}

/** The runs a month's PAYE comes from: recorded and not reversed. */
export function standingRuns<Run extends PayRunSummary>(runs: readonly Run[], month: string): Run[] {
  return runs.filter((run) => run.period === month && run.status !== "draft" && !run.reversalEntryId);
}

function RunText({ run, formatDue }: { run: PayRunSummary; formatDue: FormatDay }) {
  return (
    <>
      <span className="font-medium">{run.kind === "oneOff" ? "One-off pay" : "Payroll"}</span> {run.label}
      <span className="text-muted-foreground"> · Due {formatDue(run.dueDate)}</span>
    </>
  );
}

export function PayeCard({ today, money, formatDue }: { today: string; money: MoneyFormatter; formatDue: FormatDay }) {
  const runsServed = methodServed("payrollRuns");
  // The same key as the payroll screens' list, so a run recorded there shows here.
  const runs = useQuery({
    queryKey: ["db", "payroll", "runs"],
    queryFn: async () => ((await db.payrollRuns()) ?? []) as PayRunSummary[],
    enabled: runsServed,
    meta: { inlineError: true },
  });
  const allRuns = runs.data ?? [];
  const months = payeMonths(today, allRuns);
  const [month, setMonth] = useState(today.slice(0, 7));
  const monthRuns = standingRuns(allRuns, month);
  const served = methodServed("payrollPeriodTotals");
  const shown = useLinkShown();
  const totals = useQuery({
    queryKey: ["db", "payrollPeriodTotals", month],
    queryFn: async () => (await db.payrollPeriodTotals(month)) as PeriodTotals | null,
    enabled: served,
    meta: { inlineError: true },
  });
  const paye = typeof totals.data?.paye === "number" ? totals.data.paye : null;
  // A month whose runs were all reversed, or never recorded, sums to nothing at all.
  const recorded = typeof totals.data?.gross === "number" ? totals.data.gross !== 0 || paye !== 0 : paye !== null && paye !== 0;
  const figure = !served || totals.isError || (totals.isSuccess && paye === null) ? PAYE_UNAVAILABLE : totals.isPending ? "Loading..." : money.exact(paye!);
  return (
    <Card size="sm" className="flex flex-col gap-3 p-4" data-slot="paye-card">
      <div className="flex flex-wrap items-end justify-between gap-3">
        <div className="flex flex-col gap-1">
          <span className="text-sm font-medium">PAYE</span>
          <span className="text-lg font-semibold tabular-nums">{figure}</span>
        </div>
        <div className="flex w-48 flex-col gap-1 text-sm">
          <span id="paye-period" className="text-muted-foreground">
            PAYE period
          </span>
          <Select
            aria-labelledby="paye-period"
            items={months.map((value) => ({ value, label: formatMonth(value) }))}
            value={month}
            onValueChange={setMonth}
          />
        </div>
      </div>
      {monthRuns.length > 0 && (
        <ul aria-label="Pay runs of this period" className="flex flex-col gap-1 text-sm">
          {monthRuns.map((run) => (
            <li key={run.id}>
              {shown("/payroll") ? (
                <Link to="/payroll/$id" params={{ id: run.id }} className="underline-offset-2 hover:underline">
                  <RunText run={run} formatDue={formatDue} />
                </Link>
              ) : (
                <RunText run={run} formatDue={formatDue} />
              )}
            </li>
          ))}
        </ul>
      )}
      <p className="text-sm text-muted-foreground">
        {totals.isSuccess && !recorded ? "No recorded payroll for this period." : "From the recorded pay runs of this period."}
        {shown("/payroll") && (
          <>
            {" "}
            <Link to={"/payroll" as never} className="underline underline-offset-2">
              Go to payroll
            </Link>
          </>
        )}
      </p>
    </Card>
  );
}
