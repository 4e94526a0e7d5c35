// The rota's overtime: days, once over, on which someone clocked more than their planned
// shifts. The claimable days are sent as overtime claims in one go; the engine says which
// it passed over and why.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { Alert, AlertDescription, AlertTitle, Badge, Button, Card, CardContent, DatePicker, EmptyState, RetryAlert, Skeleton, useMethodsAllowed } from "@/kit";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { toast } from "@/notify/notify";
import { ATTENDANCE_WORDS } from "../attendance/attendance-words";
import type { BranchChoice } from "../branch-choice";
import { usePeopleFormat } from "../people-format";
import { attempt } from "../people-write";
import { rotaOvertimeQuery } from "./shift-reads";
import { addDays, minutesAsHours, shortDay } from "./shift-rules";
import type { RotaOvertime, RotaOvertimeClaimed, SkippedShift } from "./shift-types";
import { SHIFT_WORDS as WORDS } from "./shift-words";

// Reasons the list already shows on each day; only the engine's other refusals are told.
const SHOWN_REASONS = new Set(["Already claimed", "Under 15 minutes", "Not eligible for overtime"]);

function OvertimeRow({ row }: { row: RotaOvertime }) {
  const format = usePeopleFormat();
  let state;
  if (row.claimId) state = <Badge variant="success">{WORDS.claimed}</Badge>;
  else if (!row.claimable) state = <Badge variant="outline">{WORDS.underMinimum}</Badge>;
  else if (!row.eligible) state = <Badge variant="secondary">{WORDS.notEligible}</Badge>;
  return (
    <li className="flex flex-col gap-1 py-2 sm:flex-row sm:items-center sm:justify-between" data-slot="rota-overtime" aria-label={`${row.employeeName}, ${row.date}`}>
      <span className="flex min-w-0 flex-col">
        <span className="font-medium">{row.employeeName}</span>
        <span className="text-sm text-muted-foreground">
          {format.day(row.date)} · {ATTENDANCE_WORDS.classes[row.class]} · {WORDS.overtimeLine(minutesAsHours(row.plannedMinutes), minutesAsHours(row.workedMinutes), minutesAsHours(row.overtimeMinutes))}
        </span>
      </span>
      {state}
    </li>
  );
}

export function RotaOvertimeTab({ week, branch }: { week: string; branch: BranchChoice }) {
  const format = usePeopleFormat();
  const [from, setFrom] = useState(week);
  const [to, setTo] = useState(() => (addDays(week, 6) < format.today ? addDays(week, 6) : format.today));
  const overtime = useQuery(rotaOvertimeQuery(from, to, branch));
  const canClaim = useMethodsAllowed("claimRotaOvertime");
  const [skipped, setSkipped] = useState<SkippedShift[]>([]);
  const [busy, setBusy] = useState(false);
  const open = (overtime.data ?? []).filter((row) => !row.claimId && row.claimable && row.eligible);

  const claim = async () => {
    setBusy(true);
    try {
      const reply = (await attempt(() => db.claimRotaOvertime(branch ? { startDate: from, endDate: to, branchId: branch } : { startDate: from, endDate: to }))) as RotaOvertimeClaimed;
      toast.success(WORDS.claimedDays(reply.claims.length));
      setSkipped(reply.skipped.filter((row) => !SHOWN_REASONS.has(row.reason)));
      void invalidateBooks();
    } catch {
      // told by the toast of the attempt
    } finally {
      setBusy(false);
    }
  };

  let body;
  if (overtime.isPending) body = <Skeleton className="h-40" />;
  else if (overtime.isError) body = <RetryAlert title={WORDS.overtimeFailed} onRetry={() => void overtime.refetch()} error={overtime.error} />;
  else if (overtime.data.length === 0) body = <EmptyState size="sm" title={WORDS.noOvertime} description={WORDS.noOvertimeHint} />;
  else
    body = (
      <ul className="flex flex-col divide-y" aria-label={WORDS.tabs.overtime}>
        {overtime.data.map((row) => (
          <OvertimeRow key={`${row.employeeId}-${row.date}`} row={row} />
        ))}
      </ul>
    );

  const names = new Map((overtime.data ?? []).map((row) => [row.employeeId, row.employeeName]));
  return (
    <Card>
      <CardContent className="flex flex-col gap-4">
        <div className="flex flex-wrap items-center justify-between gap-2">
          <div className="flex flex-wrap items-center gap-2">
            <DatePicker aria-label={WORDS.from} className="w-44" value={from} max={to} formatDate={format.day} onValueChange={(next) => next && setFrom(next)} />
            <span aria-hidden="true">–</span>
            <DatePicker aria-label={WORDS.to} className="w-44" value={to} min={from} max={format.today} formatDate={format.day} onValueChange={(next) => next && setTo(next)} />
          </div>
          {canClaim && (
            <Button disabled={busy || open.length === 0} aria-busy={busy || undefined} onClick={() => void claim()}>
              {WORDS.claimAll}
            </Button>
          )}
        </div>
        {skipped.length > 0 && (
          <Alert variant="warning" data-slot="skipped">
            <AlertTitle>{WORDS.skippedDays}</AlertTitle>
            <AlertDescription>
              <ul className="flex flex-col gap-1">
                {skipped.map((row) => (
                  <li key={`${row.employeeId}-${row.date}`}>{WORDS.skippedRow(names.get(row.employeeId) ?? row.employeeId, shortDay(row.date), row.reason)}</li>
                ))}
              </ul>
            </AlertDescription>
          </Alert>
        )}
        {body}
      </CardContent>
    </Card>
  );
}
