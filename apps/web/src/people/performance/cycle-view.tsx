// One review cycle: its period, due dates and progress, the actions its status allows
// (edit, open, add people, close) and the reviews in it, each leading to the review.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { Badge, Button, Card, CardContent, CardDescription, CardHeader, CardTitle, EmptyState, GatedConfirmDialog, NoteDialog, RetryAlert, Skeleton, useMethodsAllowed } from "@/kit";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { toast } from "@/notify/notify";
import { usePeopleFormat } from "../people-format";
import { attempt } from "../people-write";
import { AddPeopleDialog, CycleDialog } from "./perf-dialogs";
import { cycleQuery, cycleReviewsQuery } from "./perf-reads";
import { cycleActions, scoreText } from "./perf-rules";
import type { PerfCycle, PerfReview } from "./perf-types";
import { PERF_WORDS as W } from "./perf-words";
import { ReviewStatusBadge } from "./review-details";
import { CycleFacts } from "./cycle-facts";

type Open = "edit" | "open" | "close" | "people" | null;

function ReviewRow({ review, onOpen }: { review: PerfReview; onOpen: () => void }) {
  return (
    <li data-slot="perf-review-row" aria-label={review.employeeName}>
      <button type="button" onClick={onOpen} className="flex w-full flex-wrap items-center justify-between gap-2 py-3 text-left hover:bg-accent/40 sm:px-2">
        <span className="font-medium">{review.employeeName}</span>
        <span className="flex flex-wrap items-center gap-2 text-sm">
          {review.weightedScoreMilli !== null && <span>{W.score(scoreText(review.weightedScoreMilli))}</span>}
          <ReviewStatusBadge status={review.status} />
        </span>
      </button>
    </li>
  );
}

function CycleReviews({ cycle, onReview }: { cycle: PerfCycle; onReview: (id: string) => void }) {
  const reviews = useQuery(cycleReviewsQuery(cycle.id));
  if (reviews.isPending) return <Skeleton className="h-24" />;
  if (reviews.isError) return <RetryAlert title={W.reviewsFailed} onRetry={() => void reviews.refetch()} error={reviews.error} />;
  if (reviews.data.length === 0) return <EmptyState size="sm" title={W.noReviews} description={W.noReviewsHint} />;
  return (
    <ul className="flex flex-col divide-y" aria-label={W.reviews}>
      {reviews.data.map((review) => (
        <ReviewRow key={review.id} review={review} onOpen={() => onReview(review.id)} />
      ))}
    </ul>
  );
}

export function CycleView({ cycleId, onReview }: { cycleId: string; onReview: (id: string) => void }) {
  const format = usePeopleFormat();
  const read = useQuery(cycleQuery(cycleId));
  const [open, setOpen] = useState<Open>(null);
  const allowed = {
    edit: useMethodsAllowed("savePerfCycle"),
    open: useMethodsAllowed("openPerfCycle"),
    close: useMethodsAllowed("closePerfCycle"),
    addPeople: useMethodsAllowed(["addPerfReviews", "employeeDirectory"]),
  };
  if (read.isPending) return <Skeleton className="h-64" />;
  if (read.isError) return <RetryAlert title={W.loadFailed} onRetry={() => void read.refetch()} error={read.error} />;
  const cycle = read.data;
  const may = cycleActions(cycle);
  const close = () => setOpen(null);
  return (
    <Card data-slot="perf-cycle">
      <CardHeader>
        <CardTitle className="flex flex-wrap items-center gap-2">
          <span>{cycle.name}</span>
          <Badge variant={cycle.status === "open" ? "success" : cycle.status === "draft" ? "outline" : "secondary"}>{W.cycleStatuses[cycle.status]}</Badge>
        </CardTitle>
        <CardDescription className="flex flex-col gap-1">
          <span>{W.period(format.day(cycle.periodStart), format.day(cycle.periodEnd))}</span>
          {cycle.selfReviewDue && <span>{W.selfDue(format.day(cycle.selfReviewDue))}</span>}
          {cycle.managerReviewDue && <span>{W.managerDue(format.day(cycle.managerReviewDue))}</span>}
        </CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-4">
        <CycleFacts progress={cycle.progress} />
        <div className="flex flex-wrap gap-2">
          {allowed.addPeople && may.addPeople && <Button onClick={() => setOpen("people")}>{W.addPeople}</Button>}
          {allowed.open && may.open && (
            <Button variant="outline" onClick={() => setOpen("open")}>
              {W.openCycle}
            </Button>
          )}
          {allowed.edit && may.edit && (
            <Button variant="outline" onClick={() => setOpen("edit")}>
              {W.editCycle}
            </Button>
          )}
          {allowed.close && may.close && (
            <Button variant="ghost" onClick={() => setOpen("close")}>
              {W.closeCycle}
            </Button>
          )}
        </div>
        <CycleReviews cycle={cycle} onReview={onReview} />
      </CardContent>
      {open === "edit" && <CycleDialog cycle={cycle} onClose={close} />}
      {open === "people" && <AddPeopleDialog cycle={cycle} onClose={close} />}
      <GatedConfirmDialog
        open={open === "open"}
        onOpenChange={(next) => !next && close()}
        method="openPerfCycle"
        title={W.openTitle(cycle.name)}
        description={W.openHint}
        confirmLabel={W.openCycle}
        onConfirm={async () => {
          await attempt(() => db.openPerfCycle(cycle.id));
          toast.success(W.opened(cycle.name));
          void invalidateBooks();
        }}
      />
      <NoteDialog
        open={open === "close"}
        onOpenChange={(next) => !next && close()}
        method="closePerfCycle"
        title={W.closeTitle(cycle.name)}
        description={W.closeHint}
        confirmLabel={W.closeCycle}
        label={W.closeNote}
        noteOptional
        onConfirm={async (note) => {
          await attempt(() => db.closePerfCycle({ id: cycle.id, note }));
          toast.success(W.closed(cycle.name));
          void invalidateBooks();
        }}
      />
    </Card>
  );
}
