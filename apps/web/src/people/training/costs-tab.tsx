// What training cost over a period: each course's sessions, places attended and cost, and
// each person's share of the sessions they attended, with the period's total. The period
// is the year so far until another is chosen.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { Card, CardContent, CardDescription, CardHeader, CardTitle, DateRow, EmptyState, FieldRow, RetryAlert, Skeleton } from "@/kit";
import { usePeopleFormat, type PeopleFormat } from "../people-format";
import { costReportQuery } from "./training-reads";
import { defaultPeriod } from "./training-rules";
import type { TrainingCostReport } from "./training-types";
import { TRAINING_WORDS as W } from "./training-words";

export function CostsTab() {
  const format = usePeopleFormat();
  const [period, setPeriod] = useState(() => defaultPeriod(format.today));
  const backwards = period.endDate < period.startDate;
  const report = useQuery({ ...costReportQuery(period.startDate, period.endDate), enabled: !backwards && !!period.startDate && !!period.endDate });
  let body;
  if (backwards) body = <p className="text-sm text-destructive">{W.periodBackwards}</p>;
  else if (report.isPending) body = <Skeleton className="h-24" />;
  else if (report.isError) body = <RetryAlert title={W.loadFailed} onRetry={() => void report.refetch()} error={report.error} />;
  else if (report.data.courses.length === 0) body = <EmptyState size="sm" title={W.noCosts} />;
  else body = <CostTables report={report.data} format={format} />;
  return (
    <Card size="sm" role="region" aria-label={W.costs}>
      <CardHeader>
        <CardTitle>{W.costs}</CardTitle>
        <CardDescription>{W.costsIntro}</CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-4">
        <FieldRow>
          <DateRow label={W.from} value={period.startDate} format={format.day} onChange={(startDate) => setPeriod({ ...period, startDate })} />
          <DateRow label={W.to} value={period.endDate} format={format.day} onChange={(endDate) => setPeriod({ ...period, endDate })} />
        </FieldRow>
        {body}
      </CardContent>
    </Card>
  );
}

function CostList({ label, rows, format }: { label: string; rows: { id: string; name: string; line: string; cost: number }[]; format: PeopleFormat }) {
  return (
    <section aria-label={label} className="flex flex-col gap-1 text-sm">
      <h3 className="font-medium">{label}</h3>
      <ul className="flex flex-col divide-y">
        {rows.map((row) => (
          <li key={row.id} aria-label={row.name} className="flex items-center justify-between gap-3 py-2">
            <span className="flex min-w-0 flex-col">
              <span className="truncate">{row.name}</span>
              <span className="text-muted-foreground">{row.line}</span>
            </span>
            <span className="whitespace-nowrap tabular-nums">{format.money(row.cost)}</span>
          </li>
        ))}
      </ul>
    </section>
  );
}

function CostTables({ report, format }: { report: TrainingCostReport; format: PeopleFormat }) {
  return (
    <div className="flex flex-col gap-4">
      <div className="flex items-baseline justify-between border-b pb-2">
        <span className="font-medium">{W.total}</span>
        <span className="text-lg font-semibold tabular-nums" data-slot="training-total">
          {format.money(report.total)}
        </span>
      </div>
      <div className="grid gap-4 md:grid-cols-2">
        <CostList label={W.byCourse} format={format} rows={report.courses.map((row) => ({ id: row.courseId, name: row.courseTitle, line: W.courseLine(row.sessions, row.attended), cost: row.cost }))} />
        {report.people.length > 0 && <CostList label={W.byPerson} format={format} rows={report.people.map((row) => ({ id: row.employeeId, name: row.name, line: W.personLine(row.sessions), cost: row.cost }))} />}
      </div>
    </div>
  );
}
