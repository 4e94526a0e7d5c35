// The employee's own clock, attendance and overtime in /me: clocking in and out with the last
// punch shown in the book's time, the days of a month as the books hold them, and the
// overtime they claimed with where each claim stands.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { Button, Card, CardContent, CardHeader, CardTitle, EmptyState, RetryAlert, Skeleton, useMethodsAllowed } from "@/kit";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { formMessage } from "@/notify/errors";
import { toast } from "@/notify/notify";
import { useBookClock } from "@/page/book-today";
import { usePeopleFormat } from "../people-format";
import { WarningList } from "../warning-list";
import { monthOf } from "../leave/leave-rules";
import { MonthStepper } from "../leave/month-stepper";
import { myAttendanceQuery, myClockQuery, myOvertimeQuery } from "./attendance-reads";
import { clockedIn, hoursText } from "./attendance-rules";
import type { ClockEvent, OvertimeClaim } from "./attendance-types";
import { ATTENDANCE_WORDS as WORDS } from "./attendance-words";
import { OvertimeDialog } from "./overtime-dialog";
import { ClaimSummary } from "./overtime-tab";

export function MyClockCard() {
  const format = usePeopleFormat();
  const clock = useBookClock();
  const last = useQuery(myClockQuery);
  const canClock = useMethodsAllowed(["clockIn", "clockOut"]);
  const [busy, setBusy] = useState(false);
  const inside = clockedIn(last.data);

  const punch = async () => {
    setBusy(true);
    try {
      const event = (await (inside ? db.clockOut({ deviceId: null }) : db.clockIn({ deviceId: null }))) as ClockEvent;
      toast.success(`${event.kind === "in" ? WORDS.clockedIn : WORDS.clockedOut} · ${clock.time(event.at)}`);
      void invalidateBooks();
    } catch (error) {
      toast.error(formMessage(error));
    } finally {
      setBusy(false);
    }
  };

  let state;
  if (last.isPending) state = <Skeleton className="h-6 w-48" />;
  else if (last.isError) state = <RetryAlert title={WORDS.clockFailed} onRetry={() => void last.refetch()} error={last.error} />;
  else if (!last.data) state = <p className="text-sm text-muted-foreground">{WORDS.notClockedYet}</p>;
  else {
    const day = clock.day(last.data.at);
    const when = day === format.today ? clock.time(last.data.at) : `${format.day(day)} ${clock.time(last.data.at)}`;
    state = (
      <p className="text-sm" data-slot="last-punch">
        {inside ? WORDS.clockedInSince(when) : WORDS.clockedOutAt(when)}
      </p>
    );
  }

  return (
    <Card>
      <CardHeader>
        <CardTitle>{WORDS.clockTitle}</CardTitle>
      </CardHeader>
      <CardContent className="flex flex-col gap-3 sm:flex-row sm:items-center sm:justify-between">
        {state}
        {canClock && !last.isError && (
          <Button size="lg" className="w-full sm:w-auto" variant={inside ? "outline" : "default"} disabled={busy || last.isPending} aria-busy={busy || undefined} onClick={() => void punch()}>
            {inside ? WORDS.clockOut : WORDS.clockIn}
          </Button>
        )}
      </CardContent>
    </Card>
  );
}

export function MyOvertimeCard() {
  const claims = useQuery(myOvertimeQuery);
  const canClaim = useMethodsAllowed("submitMyOvertime");
  const [claiming, setClaiming] = useState(false);

  let body;
  if (claims.isPending) body = <Skeleton className="h-20" />;
  else if (claims.isError) body = <RetryAlert title={WORDS.myOvertimeFailed} onRetry={() => void claims.refetch()} error={claims.error} />;
  else if (claims.data.length === 0) body = <EmptyState size="sm" title={WORDS.noMyClaims} />;
  else
    body = (
      <ul className="flex flex-col divide-y" aria-label={WORDS.myOvertime}>
        {claims.data.map((claim) => (
          <li key={claim.id} className="flex flex-col gap-1 py-2" data-slot="my-overtime">
            <ClaimSummary claim={claim} />
            {claim.input.note && <span className="text-sm">{claim.input.note}</span>}
            <WarningList warnings={claim.warnings} />
          </li>
        ))}
      </ul>
    );

  return (
    <Card>
      <CardHeader className="flex flex-row items-center justify-between gap-2">
        <CardTitle>{WORDS.myOvertime}</CardTitle>
        {canClaim && (
          <Button size="sm" variant="outline" onClick={() => setClaiming(true)}>
            {WORDS.claimMine}
          </Button>
        )}
      </CardHeader>
      <CardContent>{body}</CardContent>
      {claiming && (
        <OvertimeDialog
          onClose={() => setClaiming(false)}
          onSend={async ({ date, hoursMilli, class: kind, note }) => {
            const sent = (await db.submitMyOvertime({ date, hoursMilli, class: kind, note })) as OvertimeClaim;
            toast.success(WORDS.claimSent);
            void invalidateBooks();
            return sent;
          }}
        />
      )}
    </Card>
  );
}

/** The employee's month as the books hold it: each marked day, and the leave and holidays that fall on unmarked days. */
export function MyAttendanceCard() {
  const format = usePeopleFormat();
  const [month, setMonth] = useState(() => monthOf(format.today));
  const days = useQuery(myAttendanceQuery(month));
  let body;
  if (days.isPending) body = <Skeleton className="h-20" />;
  else if (days.isError) body = <RetryAlert title={WORDS.myAttendanceFailed} onRetry={() => void days.refetch()} error={days.error} />;
  else if (days.data.length === 0) body = <EmptyState size="sm" title={WORDS.noMyDays} description={WORDS.noMyDaysHint} />;
  else
    body = (
      <ul className="flex flex-col divide-y text-sm" aria-label={WORDS.myAttendance}>
        {days.data.map((day) => (
          <li key={day.date} className="flex flex-wrap items-center justify-between gap-2 py-2" data-slot="my-attendance-day">
            <span className="font-medium">{format.day(day.date)}</span>
            <span className="flex flex-wrap items-center gap-2 text-muted-foreground">
              <span>{WORDS.statuses[day.status]}</span>
              {day.hoursMilli !== null && <span className="tabular-nums">{WORDS.hoursShort(hoursText(day.hoursMilli))}</span>}
              {day.note && <span>{day.note}</span>}
            </span>
          </li>
        ))}
      </ul>
    );
  return (
    <Card>
      <CardHeader>
        <CardTitle>{WORDS.myAttendance}</CardTitle>
      </CardHeader>
      <CardContent className="flex flex-col gap-3">
        <MonthStepper month={month} onChange={setMonth} />
        {body}
      </CardContent>
    </Card>
  );
}
