// What a review holds, as HR and the employee both read it: the goals with their weights
// and both sides' ratings, the overall comments and score, the check-ins and the two
// signatures. The employee's copy shows the manager's part once it is written.
import type { ReactNode } from "react";
import { Badge } from "@/kit";
import { usePeopleFormat } from "../people-format";
import { scoreText } from "./perf-rules";
import type { PerfReview, ReviewStatus } from "./perf-types";
import { PERF_WORDS as W } from "./perf-words";

const STATUS_VARIANTS = { goals: "outline", in_review: "warning", sign_off: "info", completed: "success" } as const satisfies Record<ReviewStatus, string>;

export function ReviewStatusBadge({ status }: { status: ReviewStatus }) {
  return <Badge variant={STATUS_VARIANTS[status]}>{W.reviewStatuses[status]}</Badge>;
}

const dayOf = (instant: string) => instant.slice(0, 10);

/** A headed part of the review: its list, or a line saying it holds nothing yet. */
function Part({ label, empty, children }: { label: string; empty: string | false; children: ReactNode }) {
  return (
    <section aria-label={label} className="flex flex-col gap-2">
      <h2 className="text-sm font-medium text-muted-foreground">{label}</h2>
      {empty ? <p className="text-sm text-muted-foreground">{empty}</p> : children}
    </section>
  );
}

export function ReviewDetails({ review }: { review: PerfReview }) {
  const format = usePeopleFormat();
  return (
    <div className="flex flex-col gap-4">
      <Part label={W.goals} empty={review.goals.length === 0 && W.noGoals}>
        <ol className="flex flex-col divide-y">
          {review.goals.map((goal) => (
            <li key={goal.id} className="flex flex-col gap-1 py-2" data-slot="perf-goal">
              <span className="flex flex-wrap items-baseline justify-between gap-2">
                <span className="font-medium break-words">{goal.title}</span>
                <span className="text-sm text-muted-foreground">{W.weight(goal.weight)}</span>
              </span>
              {goal.detail && <span className="text-sm break-words text-muted-foreground">{goal.detail}</span>}
              <span className="flex flex-wrap gap-x-4 text-sm">
                <span>
                  {W.selfRating}: {W.rating(goal.selfRating)}
                </span>
                <span>
                  {W.managerRating}: {W.rating(goal.managerRating)}
                </span>
              </span>
              {goal.selfComment && <span className="text-sm break-words">{`${W.selfRating}: ${goal.selfComment}`}</span>}
              {goal.managerComment && <span className="text-sm break-words">{`${W.managerRating}: ${goal.managerComment}`}</span>}
            </li>
          ))}
        </ol>
      </Part>
      {(review.selfComment || review.managerRating !== null || review.managerComment) && (
        <section className="flex flex-col gap-1 text-sm">
          {review.selfComment && <p className="break-words">{`${W.selfComments}: ${review.selfComment}`}</p>}
          {review.managerRating !== null && <p className="font-medium">{W.overall(review.managerRating)}</p>}
          {review.weightedScoreMilli !== null && <p>{W.weightedScore(scoreText(review.weightedScoreMilli))}</p>}
          {review.managerComment && <p className="break-words">{`${W.managerComments(review.managerName ?? W.managerRating)}: ${review.managerComment}`}</p>}
        </section>
      )}
      <Part label={W.checkIns} empty={review.checkIns.length === 0 && W.noCheckIns}>
        <ol className="flex flex-col gap-2">
          {review.checkIns.map((checkIn) => (
            <li key={checkIn.id} className="flex flex-col text-sm" data-slot="perf-check-in">
              <span className="text-muted-foreground">
                {format.day(checkIn.onDate)} · {W.checkInBy(checkIn.actorName, checkIn.byEmployee)}
                {checkIn.progress !== null && ` · ${checkIn.progress}%`}
              </span>
              <span className="break-words whitespace-pre-line">{checkIn.note}</span>
            </li>
          ))}
        </ol>
      </Part>
      <section aria-label={W.signatures} className="flex flex-col gap-1 text-sm">
        <h2 className="font-medium text-muted-foreground">{W.signatures}</h2>
        <span>{review.employeeSignedAt ? W.employeeSigned(format.day(dayOf(review.employeeSignedAt))) : W.employeeNotSigned}</span>
        {review.employeeSignComment && <span className="break-words text-muted-foreground">{review.employeeSignComment}</span>}
        <span>{review.managerSignedAt ? W.managerSigned(review.managerSignedBy ?? W.managerRating, format.day(dayOf(review.managerSignedAt))) : W.managerNotSigned}</span>
      </section>
    </div>
  );
}
