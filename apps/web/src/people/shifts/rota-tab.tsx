// The rota of a week for a branch: moving week by week, the grid of people and days, the
// week's conflicts, and the week operations: copy last week in, clear it, publish it.
import { useQuery } from "@tanstack/react-query";
import { useMemo, useState } from "react";
import { Alert, AlertDescription, AlertTitle, Badge, BREAKPOINTS, Button, Card, CardContent, Checkbox, EmptyState, GatedConfirmDialog, RetryAlert, Skeleton, useAsked, useMethodsAllowed, useMinWidth } from "@/kit";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { toast } from "@/notify/notify";
import { useBookClock } from "@/page/book-today";
import { BranchChoiceSelect, type BranchChoice } from "../branch-choice";
import { usePeopleFormat } from "../people-format";
import { attempt } from "../people-write";
import { RotaDayList, RotaGrid } from "./rota-grid";
import { ShiftDialog, type ShiftTarget } from "./shift-dialog";
import { rotaQuery, shiftTemplatesQuery } from "./shift-reads";
import { addDays, conflictedShifts, rotaLines, shortDay, weekCounts, weekStartOf, type RotaLine } from "./shift-rules";
import type { PublishedWeek, Rota, Shift, SkippedShift, WeekChange } from "./shift-types";
import { SHIFT_WORDS as WORDS } from "./shift-words";

type WeekStep = "copy" | "clear" | "publish";

function Skipped({ skipped, names }: { skipped: readonly SkippedShift[]; names: ReadonlyMap<string, string> }) {
  if (skipped.length === 0) return null;
  return (
    <Alert variant="warning" data-slot="skipped">
      <AlertTitle>{WORDS.skippedTitle}</AlertTitle>
      <AlertDescription>
        <ul className="flex flex-col gap-1">
          {skipped.map((row) => (
            <li key={`${row.employeeId}-${row.date}-${row.reason}`}>{WORDS.skippedRow(names.get(row.employeeId) ?? row.employeeId, shortDay(row.date), row.reason)}</li>
          ))}
        </ul>
      </AlertDescription>
    </Alert>
  );
}

function WeekState({ rota }: { rota: Rota }) {
  const clock = useBookClock();
  const format = usePeopleFormat();
  const counts = weekCounts(rota);
  return (
    <span className="flex flex-wrap items-center gap-2 text-sm text-muted-foreground" data-slot="week-state">
      <span>{WORDS.counts(counts.shifts, counts.people)}</span>
      {rota.publishedAt ? (
        <Badge variant="success">{WORDS.published(`${format.day(clock.day(rota.publishedAt))} ${clock.time(rota.publishedAt)}`)}</Badge>
      ) : (
        <Badge variant="outline">{WORDS.notPublished}</Badge>
      )}
      {rota.publishedAt && rota.changedSincePublish > 0 && <Badge variant="warning">{WORDS.changedSince(rota.changedSincePublish)}</Badge>}
    </span>
  );
}

export function RotaTab({ week, branch, onWeek, onBranch }: { week: string; branch: BranchChoice; onWeek: (week: string) => void; onBranch: (branch: BranchChoice) => void }) {
  const format = usePeopleFormat();
  const wide = useMinWidth(BREAKPOINTS.sm);
  const rota = useQuery(rotaQuery(week, branch));
  const templates = useQuery(shiftTemplatesQuery);
  const canPlan = useMethodsAllowed("saveShift");
  const canCopy = useMethodsAllowed("copyShiftWeek");
  const canClear = useMethodsAllowed("clearShiftWeek");
  const canPublish = useMethodsAllowed("publishShiftWeek");
  const [target, setTarget] = useState<ShiftTarget | null>(null);
  const { asked: step, shown, ask: setStep, close: closeStep } = useAsked<WeekStep>("publish");
  const [replace, setReplace] = useState(false);
  const [skipped, setSkipped] = useState<SkippedShift[]>([]);
  const lines = useMemo(() => (rota.data ? rotaLines(rota.data) : []), [rota.data]);
  const conflicted = useMemo(() => conflictedShifts(rota.data?.conflicts ?? []), [rota.data]);
  const names = useMemo(() => new Map(lines.map((line) => [line.employeeId, line.name])), [lines]);
  const branchId = branch ?? null;

  const runStep = async () => {
    if (step === "copy") {
      const change = (await attempt(() => db.copyShiftWeek({ fromWeek: addDays(week, -7), toWeek: week, branchId, replace }))) as WeekChange;
      toast.success(WORDS.copied(change.created, change.removed));
      setSkipped(change.skipped);
    } else if (step === "clear") {
      const change = (await attempt(() => db.clearShiftWeek({ weekStart: week, branchId }))) as WeekChange;
      toast.success(WORDS.cleared(change.removed));
      setSkipped([]);
    } else if (step === "publish") {
      const published = (await attempt(() => db.publishShiftWeek({ weekStart: week, branchId }))) as PublishedWeek;
      toast.success(WORDS.publishedWeek(published.shifts, published.people));
    }
    void invalidateBooks();
  };

  let body;
  if (rota.isPending) body = <Skeleton className="h-80" />;
  else if (rota.isError) body = <RetryAlert title={WORDS.rotaFailed} onRetry={() => void rota.refetch()} error={rota.error} />;
  else if (lines.length === 0) body = <EmptyState size="sm" title={WORDS.noPeople} description={WORDS.noPeopleHint} />;
  else {
    const grid = {
      lines,
      days: rota.data.days,
      dayLabel: shortDay,
      limit: rota.data.maxWeeklyMinutes,
      conflicted,
      onPlan: canPlan && templates.data ? (line: RotaLine, date: string) => setTarget({ employeeId: line.employeeId, name: line.name, date }) : undefined,
      onOpen: canPlan && templates.data ? (line: RotaLine, shift: Shift) => setTarget({ employeeId: line.employeeId, name: line.name, date: shift.date, shift }) : undefined,
    };
    body = wide ? <RotaGrid {...grid} /> : <RotaDayList key={week} {...grid} today={format.today} />;
  }

  const conflicts = rota.data?.conflicts ?? [];
  return (
    <Card>
      <CardContent className="flex flex-col gap-4">
        <div className="flex flex-wrap items-center justify-between gap-2">
          <div className="flex flex-wrap items-center gap-2">
            <Button variant="outline" size="sm" aria-label={WORDS.previousWeek} onClick={() => onWeek(addDays(week, -7))}>
              ‹
            </Button>
            <h2 className="font-semibold">{WORDS.weekOf(format.day(week))}</h2>
            <Button variant="outline" size="sm" aria-label={WORDS.nextWeek} onClick={() => onWeek(addDays(week, 7))}>
              ›
            </Button>
            {week !== weekStartOf(format.today) && (
              <Button variant="ghost" size="sm" onClick={() => onWeek(weekStartOf(format.today))}>
                {WORDS.thisWeek}
              </Button>
            )}
            <BranchChoiceSelect value={branch} onChange={onBranch} words={WORDS} />
          </div>
          <div className="flex flex-wrap gap-2">
            {canCopy && (
              <Button variant="outline" disabled={!rota.data} onClick={() => setStep("copy")}>
                {WORDS.copyLastWeek}
              </Button>
            )}
            {canClear && (
              <Button variant="ghost" disabled={!rota.data} onClick={() => setStep("clear")}>
                {WORDS.clearWeek}
              </Button>
            )}
            {canPublish && (
              <Button disabled={!rota.data} onClick={() => setStep("publish")}>
                {rota.data?.publishedAt ? WORDS.publishAgain : WORDS.publish}
              </Button>
            )}
          </div>
        </div>
        {rota.data && <WeekState rota={rota.data} />}
        <Skipped skipped={skipped} names={names} />
        {body}
        {conflicts.length > 0 && (
          <Alert variant="warning" data-slot="conflicts">
            <AlertTitle>{WORDS.conflictsTitle}</AlertTitle>
            <AlertDescription>
              <ul className="flex flex-col gap-1">
                {conflicts.map((conflict) => (
                  <li key={`${conflict.code}-${conflict.employeeId}-${conflict.date}-${conflict.shiftIds.join("-")}`}>
                    {names.get(conflict.employeeId) ?? conflict.employeeId}, {shortDay(conflict.date)}: {conflict.text}
                  </li>
                ))}
              </ul>
            </AlertDescription>
          </Alert>
        )}
      </CardContent>
      {target && templates.data && <ShiftDialog target={target} templates={templates.data} onClose={() => setTarget(null)} />}
      <GatedConfirmDialog
        open={step !== null}
        onOpenChange={(open) => !open && closeStep()}
        method={shown === "copy" ? "copyShiftWeek" : shown === "clear" ? "clearShiftWeek" : "publishShiftWeek"}
        title={shown === "copy" ? WORDS.copyTitle : shown === "clear" ? WORDS.clearTitle : WORDS.publishTitle}
        description={shown === "copy" ? WORDS.copyHint : shown === "clear" ? WORDS.clearHint : WORDS.publishHint}
        confirmLabel={shown === "copy" ? WORDS.copyLastWeek : shown === "clear" ? WORDS.clearWeek : WORDS.publish}
        destructive={shown === "clear"}
        onConfirm={runStep}
      >
        {shown === "copy" && (
          <label className="flex items-center gap-2 text-sm">
            <Checkbox checked={replace} onCheckedChange={setReplace} />
            {WORDS.copyReplace}
          </label>
        )}
      </GatedConfirmDialog>
    </Card>
  );
}
