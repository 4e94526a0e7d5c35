// The PAYE figure of a month from the payroll's totals; without payroll in this
// version of the books the card says the figure is unavailable.
import { useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { Link } from "@tanstack/react-router";
import { db, methodServed } from "@/engine/client";
import { Card, formatMonth, Select, useLinkShown, type MoneyFormatter } from "@/kit";

const PAYE_UNAVAILABLE = "PAYE unavailable";

interface PeriodTotals {
  paye?: unknown;
}

export function PayeCard({ today, money }: { today: string; money: MoneyFormatter }) {
  const months = [today.slice(0, 7)];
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
        No recorded payroll for this period.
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
