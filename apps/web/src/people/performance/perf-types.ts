// Review cycles and reviews as the engine hands them back. A review's status is the
// engine's, derived from what each side has written.
export type CycleStatus = "draft" | "open" | "closed";
export type ReviewStatus = "goals" | "in_review" | "sign_off" | "completed";

export interface PerfProgress {
  reviews: number;
  goalsSet: number;
  selfDone: number;
  managerDone: number;
  completed: number;
}

export interface PerfCycle {
  id: string;
  name: string;
  periodStart: string;
  periodEnd: string;
  selfReviewDue: string | null;
  managerReviewDue: string | null;
  status: CycleStatus;
  progress: PerfProgress;
}

export interface PerfGoal {
  id: string;
  title: string;
  detail: string;
  weight: number;
  selfRating: number | null;
  selfComment: string | null;
  managerRating: number | null;
  managerComment: string | null;
}

export interface PerfCheckIn {
  id: string;
  onDate: string;
  note: string;
  progress: number | null;
  byEmployee: boolean;
  actorName: string;
  createdAt: string;
}

export interface PerfReview {
  id: string;
  cycleId: string;
  cycleName: string;
  cycleStatus: CycleStatus;
  periodStart: string;
  periodEnd: string;
  employeeId: string;
  employeeName: string;
  status: ReviewStatus;
  goals: PerfGoal[];
  selfComment: string | null;
  selfSubmittedAt: string | null;
  managerRating: number | null;
  managerComment: string | null;
  managerName: string | null;
  managerSubmittedAt: string | null;
  weightedScoreMilli: number | null;
  employeeSignedAt: string | null;
  employeeSignComment: string | null;
  managerSignedAt: string | null;
  managerSignedBy: string | null;
  checkIns: PerfCheckIn[];
}
