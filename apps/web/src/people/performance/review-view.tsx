// One review on HR's screen: its standing and everything it holds, with the actions its
// cycle and sides allow: goals, a check-in, the manager review, the manager's signature
// and the PDF.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { Button, Card, CardContent, CardDescription, CardHeader, CardTitle, GatedConfirmDialog, RetryAlert, Skeleton, useMethodsAllowed, useMethodsGranted } from "@/kit";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { toast } from "@/notify/notify";
import { saveQuietly } from "../me/me-files";
import { usePeopleFormat } from "../people-format";
import { attempt } from "../people-write";
import { CheckInDialog, GoalsDialog, RatingsDialog } from "./perf-dialogs";
import { reviewQuery } from "./perf-reads";
import { reviewActions } from "./perf-rules";
import type { PerfReview } from "./perf-types";
import { PERF_WORDS as W } from "./perf-words";
import { ReviewDetails, ReviewStatusBadge } from "./review-details";

type Open = "goals" | "checkIn" | "managerReview" | "sign" | null;

export function ReviewView({ reviewId }: { reviewId: string }) {
  const format = usePeopleFormat();
  const read = useQuery(reviewQuery(reviewId));
  const [open, setOpen] = useState<Open>(null);
  const allowed = {
    goals: useMethodsAllowed("savePerfGoals"),
    checkIn: useMethodsAllowed("addPerfCheckIn"),
    managerReview: useMethodsAllowed("submitManagerReview"),
    sign: useMethodsAllowed("signPerfReview"),
  };
  const pdf = useMethodsGranted("perfReviewPdf");
  if (read.isPending) return <Skeleton className="h-64" />;
  if (read.isError) return <RetryAlert title={W.reviewFailed} onRetry={() => void read.refetch()} error={read.error} />;
  const review: PerfReview = read.data;
  const may = reviewActions(review);
  const close = () => setOpen(null);
  return (
    <Card data-slot="perf-review">
      <CardHeader>
        <CardTitle className="flex flex-wrap items-center gap-2">
          <span>{review.employeeName}</span>
          <ReviewStatusBadge status={review.status} />
        </CardTitle>
        <CardDescription>
          {review.cycleName} · {W.period(format.day(review.periodStart), format.day(review.periodEnd))}
        </CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-4">
        <div className="flex flex-wrap gap-2">
          {allowed.goals && may.goals && <Button onClick={() => setOpen("goals")}>{W.setGoals}</Button>}
          {allowed.managerReview && may.managerReview && (
            <Button variant={may.goals ? "outline" : "default"} onClick={() => setOpen("managerReview")}>
              {W.managerReview}
            </Button>
          )}
          {allowed.checkIn && may.checkIn && (
            <Button variant="outline" onClick={() => setOpen("checkIn")}>
              {W.addCheckIn}
            </Button>
          )}
          {allowed.sign && may.sign && (
            <Button variant="outline" onClick={() => setOpen("sign")}>
              {W.sign}
            </Button>
          )}
          {pdf && (
            <Button variant="ghost" aria-label={W.reviewPdf(review.employeeName)} onClick={saveQuietly(() => db.perfReviewPdf(review.id))}>
              {W.pdf}
            </Button>
          )}
        </div>
        <ReviewDetails review={review} />
      </CardContent>
      {open === "goals" && <GoalsDialog review={review} onClose={close} />}
      {open === "checkIn" && <CheckInDialog reviewId={review.id} mine={false} onClose={close} />}
      {open === "managerReview" && <RatingsDialog review={review} side="manager" onClose={close} />}
      <GatedConfirmDialog
        open={open === "sign"}
        onOpenChange={(next) => !next && close()}
        method="signPerfReview"
        title={W.signTitle}
        description={W.signHint}
        confirmLabel={W.sign}
        onConfirm={async () => {
          await attempt(() => db.signPerfReview({ reviewId: review.id }));
          toast.success(W.signed);
          void invalidateBooks();
        }}
      />
    </Card>
  );
}
