// What the performance screens decide before they ask the engine: which actions a cycle
// and a review offer as they stand, for HR and for the employee, the goal weights' total,
// the score as people read it, and what the goal and rating forms send.
import type { CycleStatus, PerfCycle, PerfReview } from "./perf-types";

export const RATINGS = [1, 2, 3, 4, 5] as const;

/** The weighted goal score, kept in thousandths, as a rating to two places ("3.45"): cut, never rounded up. */
export function scoreText(milli: number): string {
  const hundredths = Math.floor(milli / 10);
  return `${Math.floor(hundredths / 100)}.${String(hundredths % 100).padStart(2, "0")}`;
}

export const cycleActions = (cycle: Pick<PerfCycle, "status">) => ({
  edit: cycle.status !== "closed",
  open: cycle.status === "draft",
  close: cycle.status === "open",
  addPeople: cycle.status !== "closed",
});

const bothIn = (review: PerfReview) => review.selfSubmittedAt !== null && review.managerSubmittedAt !== null;
const notClosed = (status: CycleStatus) => status !== "closed";

/** What HR (or the manager through HR's screen) may do with a review now. */
export function reviewActions(review: PerfReview) {
  const live = notClosed(review.cycleStatus);
  return {
    goals: live && review.selfSubmittedAt === null && review.managerSubmittedAt === null,
    checkIn: live,
    managerReview: review.cycleStatus === "open" && review.managerSignedAt === null && review.goals.length > 0,
    sign: live && bothIn(review) && review.managerSignedAt === null,
  };
}

/** What the employee may do with their own review now: only an open cycle takes their writes. */
export function myReviewActions(review: PerfReview) {
  const open = review.cycleStatus === "open";
  return {
    selfReview: open && review.selfSubmittedAt === null && review.goals.length > 0,
    checkIn: open,
    sign: open && bothIn(review) && review.employeeSignedAt === null,
  };
}

export interface GoalRow {
  title: string;
  detail: string;
  weight: string;
}

export const blankGoal = (): GoalRow => ({ title: "", detail: "", weight: "" });

/** The goals as they stand, for editing; a review without any starts with one empty row. */
export const goalRowsOf = (review: PerfReview): GoalRow[] =>
  review.goals.length > 0 ? review.goals.map((goal) => ({ title: goal.title, detail: goal.detail, weight: String(goal.weight) })) : [blankGoal()];

const weightOf = (row: GoalRow) => (/^\d{1,3}$/.test(row.weight.trim()) ? Number(row.weight.trim()) : 0);

/** The weights typed so far, added up: the engine takes goals only when they make 100. */
export const weightTotal = (rows: readonly GoalRow[]) => rows.reduce((sum, row) => sum + weightOf(row), 0);

export const goalsInput = (reviewId: string, rows: readonly GoalRow[]) => ({
  reviewId,
  goals: rows.map((row) => ({ title: row.title, detail: row.detail, weight: weightOf(row) })),
});

export interface RatingRow {
  rating: string;
  comment: string;
}

/** The ratings given, in goal order; a goal left unrated is left out, for the engine to name it. */
export const ratingsOf = (review: PerfReview, rows: Readonly<Record<string, RatingRow>>) =>
  review.goals.filter((goal) => rows[goal.id]?.rating).map((goal) => ({ goalId: goal.id, rating: Number(rows[goal.id]!.rating), comment: rows[goal.id]!.comment }));

/** A check-in's progress: empty is none, whole digits a percent, anything else unreadable (undefined). */
export function progressOf(text: string): number | null | undefined {
  const trimmed = text.trim();
  if (trimmed === "") return null;
  return /^\d{1,3}$/.test(trimmed) ? Number(trimmed) : undefined;
}
