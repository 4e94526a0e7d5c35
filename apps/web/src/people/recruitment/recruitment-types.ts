// The recruitment records as the engine replies with them. Pay (an opening's budget, an
// offer's salary) comes back null to a reader without the right to see pay.
import type { ContractKind } from "../people-types";

export type OpeningStatus = "draft" | "pending" | "open" | "rejected" | "closed" | "filled";
export type CandidateStage = "applied" | "shortlisted" | "interview" | "offer" | "hired" | "rejected";
export type Recommendation = "strong_yes" | "yes" | "no" | "strong_no";
export type OfferStatus = "draft" | "sent" | "accepted" | "declined" | "withdrawn";
export type EmploymentType = ContractKind;

/** The pipeline's stages in the order they are always listed. */
export const STAGES: readonly CandidateStage[] = ["applied", "shortlisted", "interview", "offer", "hired", "rejected"];

export interface OpeningDims {
  branch?: string;
  department?: string;
  project?: string;
}

export interface JobOpeningInput {
  id: string | null;
  title: string;
  description: string;
  headcount: number;
  employmentType: EmploymentType;
  salaryBudget: number | null;
  closingOn: string | null;
  dims: OpeningDims;
}

export interface StageCount {
  stage: CandidateStage;
  count: number;
}

export interface JobOpening {
  id: string;
  input: JobOpeningInput;
  status: OpeningStatus;
  requesterId: string | null;
  closeNote: string;
  pipeline: StageCount[];
  hired: number;
  createdAt: string;
}

export interface CandidateInput {
  id: string | null;
  openingId: string;
  name: string;
  email: string | null;
  phone: string | null;
  source: string | null;
  notes: string;
}

export interface JobOffer {
  candidateId: string;
  startDate: string;
  contractKind: EmploymentType;
  endDate: string | null;
  probationMonths: number | null;
  noticeDays: number | null;
  salary: number | null;
  respondBy: string | null;
  terms: string;
  status: OfferStatus;
  sentOn: string | null;
  respondedOn: string | null;
}

export interface CriterionScore {
  criterion: string;
  score: number;
}

export interface ScorecardInput {
  id: string | null;
  candidateId: string;
  interviewer: string;
  interviewOn: string;
  scores: CriterionScore[];
  recommendation: Recommendation;
  notes: string;
}

export interface Scorecard {
  id: string;
  input: ScorecardInput;
  averageTenths: number;
  createdAt: string;
}

export interface StageMove {
  stage: CandidateStage;
  onDate: string;
  actorName: string;
}

export interface Candidate {
  id: string;
  input: CandidateInput;
  stage: CandidateStage;
  stageOn: string;
  rejectionReason: string | null;
  rejectedOn: string | null;
  retainUntil: string | null;
  cvName: string | null;
  employeeId: string | null;
  deletedOn: string | null;
  averageTenths: number | null;
  offer: JobOffer | null;
  scorecards: Scorecard[];
  history: StageMove[];
  createdAt: string;
}

export interface HireCandidateResult {
  candidate: Candidate;
  employeeId: string;
  warnings: { code: string; text: string }[];
}

export interface RecruitmentSettings {
  retentionMonths: number;
}

export interface HrFile {
  name: string;
  mime: string;
  bytes: number[];
}
