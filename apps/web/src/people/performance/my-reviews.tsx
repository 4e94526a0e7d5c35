// The employee's own performance reviews on /me: the goals HR set, the self review they
// send once, their check-ins and signature, and the PDF of each. Reviews of a cycle
// still in draft stay out of sight, and someone never reviewed sees nothing of it.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { Button, Card, CardContent, CardDescription, CardHeader, CardTitle, NoteDialog, RetryAlert, Skeleton, useMethodsAllowed, useMethodsGranted } from "@/kit";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { toast } from "@/notify/notify";
import { saveQuietly } from "../me/me-files";
import { usePeopleFormat } from "../people-format";
import { attempt } from "../people-write";
import { CheckInDialog, RatingsDialog } from "./perf-dialogs";
import { myReviewsQuery } from "./perf-reads";
import { myReviewActions } from "./perf-rules";
import type { PerfReview } from "./perf-types";
import { PERF_WORDS as W } from "./perf-words";
import { ReviewDetails, ReviewStatusBadge } from "./review-details";

type Open = "self" | "checkIn" | "sign" | null;

function MyReview({ review, readOnly }: { review: PerfReview; readOnly: boolean }) {
  const format = usePeopleFormat();
  const [open, setOpen] = useState<Open>(null);
  const allowed = {
    self: useMethodsAllowed("mySelfReview") && !readOnly,
    checkIn: useMethodsAllowed("addMyCheckIn") && !readOnly,
    sign: useMethodsAllowed("signMyReview") && !readOnly,
    pdf: useMethodsAllowed("myReviewPdf"),
  };
  const may = myReviewActions(review);
  const close = () => setOpen(null);
  return (
    <li className="flex flex-col gap-3 py-4" data-slot="my-review" aria-label={review.cycleName}>
      <span className="flex flex-wrap items-center justify-between gap-2">
        <span className="flex flex-col">
          <span className="font-medium">{review.cycleName}</span>
          <span className="text-sm text-muted-foreground">{W.period(format.day(review.periodStart), format.day(review.periodEnd))}</span>
        </span>
        <ReviewStatusBadge status={review.status} />
      </span>
      <span className="flex flex-wrap gap-2">
        {allowed.self && may.selfReview && <Button onClick={() => setOpen("self")}>{W.selfReview}</Button>}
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
        {allowed.pdf && (
          <Button variant="ghost" aria-label={W.myPdf(review.cycleName)} onClick={saveQuietly(() => db.myReviewPdf(review.id))}>
            {W.pdf}
          </Button>
        )}
      </span>
      <ReviewDetails review={review} />
      {open === "self" && <RatingsDialog review={review} side="self" onClose={close} />}
      {open === "checkIn" && <CheckInDialog reviewId={review.id} mine onClose={close} />}
      <NoteDialog
        open={open === "sign"}
        onOpenChange={(next) => !next && close()}
        method="signMyReview"
        title={W.signTitle}
        description={W.mySignHint}
        confirmLabel={W.sign}
        label={W.signComment}
        noteOptional
        onConfirm={async (comment) => {
          await attempt(() => db.signMyReview({ reviewId: review.id, comment }));
          toast.success(W.signed);
          void invalidateBooks();
        }}
      />
    </li>
  );
}

function MyReviewsRead({ readOnly }: { readOnly: boolean }) {
  const read = useQuery(myReviewsQuery);
  if (read.isPending) return <Skeleton className="h-24" />;
  if (read.isSuccess && read.data.length === 0) return null;
  return (
    <Card>
      <CardHeader>
        <CardTitle>{W.myReviews}</CardTitle>
        <CardDescription>{W.myReviewsHint}</CardDescription>
      </CardHeader>
      <CardContent>
        {read.isError ? (
          <RetryAlert title={W.myReviewsFailed} onRetry={() => void read.refetch()} error={read.error} />
        ) : (
          <ul className="flex flex-col divide-y" aria-label={W.myReviews}>
            {read.data.map((review) => (
              <MyReview key={review.id} review={review} readOnly={readOnly} />
            ))}
          </ul>
        )}
      </CardContent>
    </Card>
  );
}

/** Shown only where the engine serves the employee's reviews. */
export function MyReviewsCard({ readOnly }: { readOnly: boolean }) {
  return useMethodsGranted("myGoals") ? <MyReviewsRead readOnly={readOnly} /> : null;
}
