// Who is away in a month: on a wide screen one row per person across the month's days,
// on a phone the stretches of leave as a list. Waiting leave carries "(pending)" and a
// health matter reads only "Leave" for those who may not see it, as the engine gives it.
import { useQuery, type UseQueryOptions } from "@tanstack/react-query";
import { useState } from "react";
import { Card, CardContent, cn, EmptyState, RetryAlert, Skeleton, useMinWidth, BREAKPOINTS } from "@/kit";
import { usePeopleFormat } from "../people-format";
import { leaveCalendarQuery } from "./leave-reads";
import { awayOn, awayRows, monthDates, monthOf, type AwayRow } from "./leave-rules";
import { MonthStepper } from "./month-stepper";
import type { LeaveCalendarEntry } from "./leave-types";
import { LEAVE_WORDS as WORDS } from "./leave-words";

const pending = (label: string) => label.endsWith(WORDS.pending);
const weekend = (date: string) => [0, 6].includes(new Date(`${date}T00:00:00Z`).getUTCDay());

function MonthGrid({ rows, month }: { rows: AwayRow[]; month: string }) {
  const dates = monthDates(month);
  return (
    <div className="overflow-x-auto">
      <table className="w-full border-collapse text-xs" aria-label={WORDS.awayTable}>
        <thead>
          <tr>
            <th scope="col" className="sticky left-0 bg-card px-2 py-1 text-left font-medium">
              {WORDS.employee}
            </th>
            {dates.map((date) => (
              <th key={date} scope="col" className={cn("w-6 px-0 py-1 text-center font-normal text-muted-foreground", weekend(date) && "bg-muted/60")}>
                {Number(date.slice(8))}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {rows.map((row) => (
            <tr key={row.employeeId} className="border-t">
              <th scope="row" className="sticky left-0 whitespace-nowrap bg-card px-2 py-1.5 text-left font-medium">
                {row.name}
                <span className="block font-normal text-muted-foreground">{[...new Set(row.spans.map((span) => span.label))].join(", ")}</span>
              </th>
              {dates.map((date) => {
                const label = awayOn(row, date);
                return (
                  <td key={date} className={cn("px-px py-1.5", weekend(date) && "bg-muted/60")} title={label ?? undefined}>
                    {label && <span className={cn("block h-4 rounded-sm", pending(label) ? "bg-primary/30" : "bg-primary")} aria-label={`${date}: ${label}`} />}
                  </td>
                );
              })}
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}

function AwayList({ entries }: { entries: LeaveCalendarEntry[] }) {
  const format = usePeopleFormat();
  return (
    <ul className="flex flex-col divide-y text-sm" aria-label={WORDS.awayTable}>
      {entries.map((entry) => (
        <li key={`${entry.employee.id}-${entry.startDate}`} className="flex flex-col gap-0.5 py-2">
          <span className="font-medium">{entry.employee.name}</span>
          <span className="text-muted-foreground">
            {entry.label} · {WORDS.dates(format.day(entry.startDate), format.day(entry.endDate))}
          </span>
        </li>
      ))}
    </ul>
  );
}

/** The read of a month's leave ("YYYY-MM"): everyone's for HR, the team's for a manager. */
export type CalendarRead = (month: string) => UseQueryOptions<LeaveCalendarEntry[], Error, LeaveCalendarEntry[], string[]>;

export function CalendarTab({ read = leaveCalendarQuery }: { read?: CalendarRead }) {
  const format = usePeopleFormat();
  const [month, setMonth] = useState(() => monthOf(format.today));
  const calendar = useQuery(read(month));
  const wide = useMinWidth(BREAKPOINTS.md);
  let body;
  if (calendar.isPending) body = <Skeleton className="h-40" />;
  else if (calendar.isError) body = <RetryAlert title={WORDS.calendarFailed} onRetry={() => void calendar.refetch()} error={calendar.error} />;
  else if (calendar.data.length === 0) body = <EmptyState size="sm" title={WORDS.nobodyAway} />;
  else body = wide ? <MonthGrid rows={awayRows(calendar.data)} month={month} /> : <AwayList entries={calendar.data} />;
  return (
    <Card>
      <CardContent className="flex flex-col gap-4">
        <MonthStepper month={month} onChange={setMonth} />
        {body}
      </CardContent>
    </Card>
  );
}
