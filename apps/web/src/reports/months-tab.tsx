// Month by month: money in and out and what was earned and spent in each calendar month
// of the period, as a bar chart and, on request, the numbers.
import { keepPreviousData, useQuery } from "@tanstack/react-query";
import { db } from "@/engine/client";
import { Collapsible, ExportMenu, formatMonth, printDocument, Skeleton } from "@/kit";
import { BarChart } from "./bar-chart";
import { LoadFailed, NothingToShow } from "./load-failed";
import { isQuietYear, monthByMonthDoc } from "./months";
import { monthsInPeriod } from "./periods";
import { ReportPrint } from "./print-article";
import { readMonthly } from "./reads";
import { ReportTable, type ReportColumn } from "./report-table";
import type { ReportView } from "./report-view";
import { filterOptions } from "./scope";

const COLUMNS: ReportColumn[] = [{ label: "Earned" }, { label: "Spent" }, { label: "Profit" }];

export function MonthsTab({ view }: { view: ReportView }) {
  const { period, money, locale } = view;
  const months = monthsInPeriod(period.from, period.to);
  const options = filterOptions(view.scope);
  const totals = useQuery({
    queryKey: ["db", "monthlyTotals", months, period.to, options ?? null],
    queryFn: () => readMonthly(db, months, period.to, options),
    // The last months stay up while another scope or period is read, so the open table stays open.
    placeholderData: keepPreviousData,
    meta: { inlineError: true },
  });
  if (totals.error) return <LoadFailed error={totals.error} retry={() => void totals.refetch()} />;
  if (!totals.data) return <Skeleton className="h-64 w-full" />;
  if (isQuietYear(totals.data)) {
    return <NothingToShow />;
  }
  const rows = totals.data;
  const head = { from: period.from, to: period.to, subtitle: view.periodText, locale, ...(view.filters ? { filters: view.filters } : {}) };
  return (
    <div className="flex flex-col gap-4">
      <div className="flex flex-wrap items-center justify-between gap-3">
        <h2 className="text-lg font-semibold">Money in and out, month by month</h2>
        <ExportMenu build={() => monthByMonthDoc(rows, head)} onPrint={() => printDocument(`${view.business} month by month ${period.from} to ${period.to}`)} />
      </div>
      <BarChart months={rows.map((row) => ({ month: row.month, earned: row.income, spent: row.expenses }))} money={money} />
      <Collapsible trigger="Show the numbers" className="rounded-lg border p-3">
        <div className="mt-3 overflow-x-auto">
          <ReportTable
            slot="month-table"
            first="Month"
            columns={COLUMNS}
            rows={rows.map((row) => ({
              key: row.month,
              name: formatMonth(row.month, locale),
              cells: [money(row.income), money(row.expenses), money(row.income - row.expenses)],
            }))}
          />
        </div>
      </Collapsible>
      <ReportPrint
        title="Month by month"
        business={view.business}
        period={view.periodText}
        sections={rows.map((row) => ({
          title: formatMonth(row.month, locale),
          rows: [
            { label: "Earned", amount: money.exact(row.income) },
            { label: "Spent", amount: money.exact(row.expenses) },
          ],
          total: { label: "Profit", amount: money.exact(row.income - row.expenses) },
        }))}
      />
    </div>
  );
}
