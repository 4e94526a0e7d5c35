// The PAYE figure of a month from its recorded (and not reversed) pay runs; without
// payroll in this version of the books the card says the figure is unavailable.
import { useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { Link } from "@tanstack/react-router";
import { db, methodServed } from "@/engine/client";
import { core } from "@/wasm/core";
import { Card, formatMonth, Select, useLinkShown, type MoneyFormatter } from "@/kit";

const PAYE_UNAVAILABLE = "PAYE unavailable";

interface PeriodTotals {
  paye?: unknown;
  gross?: unknown;
}

const MONTHS_OFFERED = 12;

/** This month and the eleven before it, newest first. */
export function payeMonths(today: string): string[] {
  const months: string[] = [];
  let first = `${today.slice(0, 7)}-01`;
  for (let i = 0; i < MONTHS_OFFERED; i++) {
    months.push(first.slice(0, 7));
    first = `${core.addDays(first, -1).slice(0, 7)}-01`;
  }
  return months;
}

export function PayeCard({ today, money }: { today: string; money: MoneyFormatter }) {
  const months = payeMonths(today);
  const [month, setMonth] = useState(months[0]!);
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
