// The drafts of the recruitment forms (opening, candidate, scorecard, offer, retention)
// with the checks the engine would refuse, so a form shows them beside its fields before
// it asks, and the inputs the engine's saves read.
import type { Candidate, EmploymentType, JobOffer, JobOpening, Recommendation, Scorecard } from "./recruitment-types";
import { RECRUITMENT_WORDS as W } from "./recruitment-words";

type Errors = Record<string, string>;
/** Reads a typed amount into minor units; null when it is no amount. */
type ParseMoney = (text: string) => number | null;

const wholeIn = (text: string, min: number, max: number) => /^\d+$/.test(text) && Number(text) >= min && Number(text) <= max;

export interface OpeningDraft {
  title: string;
  description: string;
  headcount: string;
  employmentType: EmploymentType;
  salaryBudget: string;
  closingOn: string;
  branch: string;
}

export const openingDraft = (opening: JobOpening | undefined, formatMoney: (minor: number) => string): OpeningDraft => ({
  title: opening?.input.title ?? "",
  description: opening?.input.description ?? "",
  headcount: String(opening?.input.headcount ?? 1),
  employmentType: opening?.input.employmentType ?? "permanent",
  salaryBudget: opening?.input.salaryBudget == null ? "" : formatMoney(opening.input.salaryBudget),
  closingOn: opening?.input.closingOn ?? "",
  branch: opening?.input.dims.branch ?? "",
});

export function checkOpening(draft: OpeningDraft, parseMoney: ParseMoney): Errors {
  const errors: Errors = {};
  if (!draft.title.trim()) errors.title = W.nameOpening;
  if (!wholeIn(draft.headcount.trim(), 1, 500)) errors.headcount = W.headcountRange;
  const budget = draft.salaryBudget.trim() ? parseMoney(draft.salaryBudget) : 0;
  if (budget === null || budget < 0) errors.salaryBudget = W.budgetNegative;
  return errors;
}

/**
 * The saved opening; `seesPay` false leaves the budget out, so the stored one stays
 * (the engine refuses a budget from someone who may not see pay).
 */
export function openingInput(draft: OpeningDraft, opening: JobOpening | undefined, parseMoney: ParseMoney, seesPay: boolean) {
  const dims = { ...(opening?.input.dims ?? {}) };
  if (draft.branch) dims.branch = draft.branch;
  else delete dims.branch;
  return {
    id: opening?.id ?? null,
    title: draft.title.trim(),
    description: draft.description.trim(),
    headcount: Number(draft.headcount.trim()),
    employmentType: draft.employmentType,
    ...(seesPay ? { salaryBudget: draft.salaryBudget.trim() ? parseMoney(draft.salaryBudget) : null } : {}),
    closingOn: draft.closingOn || null,
    dims,
  };
}

export interface CandidateDraft {
  name: string;
  email: string;
  phone: string;
  source: string;
  notes: string;
}

export const candidateDraft = (candidate?: Candidate): CandidateDraft => ({
  name: candidate?.input.name ?? "",
  email: candidate?.input.email ?? "",
  phone: candidate?.input.phone ?? "",
  source: candidate?.input.source ?? "",
  notes: candidate?.input.notes ?? "",
});

export function checkCandidate(draft: CandidateDraft): Errors {
  const errors: Errors = {};
  if (!draft.name.trim()) errors.name = W.enterName;
  const email = draft.email.trim();
  if (email && (!email.includes("@") || /\s/u.test(email))) errors.email = W.checkEmail;
  if (!/^[0-9 +\-()]*$/.test(draft.phone.trim())) errors.phone = W.checkPhone;
  return errors;
}

export const candidateInput = (draft: CandidateDraft, openingId: string, id: string | null) => ({
  id,
  openingId,
  name: draft.name.trim(),
  email: draft.email.trim() || null,
  phone: draft.phone.trim() || null,
  source: draft.source.trim() || null,
  notes: draft.notes.trim(),
});

export interface ScoreDraft {
  criterion: string;
  score: string;
}

export interface ScorecardDraft {
  interviewer: string;
  interviewOn: string;
  scores: ScoreDraft[];
  recommendation: Recommendation | "";
  notes: string;
}

export const scorecardDraft = (scorecard: Scorecard | undefined, today: string): ScorecardDraft => ({
  interviewer: scorecard?.input.interviewer ?? "",
  interviewOn: scorecard?.input.interviewOn ?? today,
  scores: scorecard ? scorecard.input.scores.map((s) => ({ criterion: s.criterion, score: String(s.score) })) : W.defaultCriteria.map((criterion) => ({ criterion, score: "" })),
  recommendation: scorecard?.input.recommendation ?? "",
  notes: scorecard?.input.notes ?? "",
});

export function checkScorecard(draft: ScorecardDraft, today: string): Errors {
  const errors: Errors = {};
  if (!draft.interviewer.trim()) errors.interviewer = W.nameInterviewer;
  if (draft.interviewOn > today) errors.interviewOn = W.interviewAhead;
  if (!draft.recommendation) errors.recommendation = W.chooseRecommendation;
  if (draft.scores.length < 1 || draft.scores.length > 20) errors.scores = W.criteriaRange;
  draft.scores.forEach((row, index) => {
    if (!row.criterion.trim()) errors[`criterion${index}`] = W.nameCriterion;
    if (!wholeIn(row.score, 1, 5)) errors[`score${index}`] = W.scoreRange;
  });
  return errors;
}

export const scorecardInput = (draft: ScorecardDraft, candidateId: string, id: string | null) => ({
  id,
  candidateId,
  interviewer: draft.interviewer.trim(),
  interviewOn: draft.interviewOn,
  scores: draft.scores.map((row) => ({ criterion: row.criterion.trim(), score: Number(row.score) })),
  recommendation: draft.recommendation,
  notes: draft.notes.trim(),
});

export interface OfferDraft {
  startDate: string;
  contractKind: EmploymentType;
  endDate: string;
  probationMonths: string;
  noticeDays: string;
  salary: string;
  respondBy: string;
  terms: string;
}

/** A new offer starts today, on the opening's kind of employment and its pay budget. */
export function offerDraft(offer: JobOffer | null, opening: JobOpening | undefined, today: string, formatMoney: (minor: number) => string): OfferDraft {
  const pay = offer?.salary ?? (offer ? null : (opening?.input.salaryBudget ?? null));
  return {
    startDate: offer?.startDate ?? today,
    contractKind: offer?.contractKind ?? opening?.input.employmentType ?? "permanent",
    endDate: offer?.endDate ?? "",
    probationMonths: offer?.probationMonths == null ? "" : String(offer.probationMonths),
    noticeDays: offer?.noticeDays == null ? "" : String(offer.noticeDays),
    salary: pay === null ? "" : formatMoney(pay),
    respondBy: offer?.respondBy ?? "",
    terms: offer?.terms ?? "",
  };
}

export function checkOffer(draft: OfferDraft, parseMoney: ParseMoney): Errors {
  const errors: Errors = {};
  const pay = draft.salary.trim() ? parseMoney(draft.salary) : null;
  if (pay === null || pay <= 0) errors.salary = W.enterPay;
  const probation = draft.probationMonths.trim();
  if (probation && !wholeIn(probation, 0, 12)) errors.probationMonths = /^\d+$/.test(probation) ? W.probationRange : W.wholeNumber;
  const notice = draft.noticeDays.trim();
  if (notice && !wholeIn(notice, 0, 365)) errors.noticeDays = /^\d+$/.test(notice) ? W.noticeRange : W.wholeNumber;
  if (draft.contractKind === "fixed_term" && !draft.endDate) errors.endDate = W.fixedTermEnd;
  else if (draft.endDate && draft.endDate < draft.startDate) errors.endDate = W.endBeforeStart;
  return errors;
}

const optionalWhole = (text: string) => (text.trim() ? Number(text.trim()) : null);

export const offerInput = (draft: OfferDraft, candidateId: string, parseMoney: ParseMoney) => ({
  candidateId,
  startDate: draft.startDate,
  contractKind: draft.contractKind,
  endDate: draft.endDate || null,
  probationMonths: optionalWhole(draft.probationMonths),
  noticeDays: optionalWhole(draft.noticeDays),
  salary: parseMoney(draft.salary) ?? 0,
  respondBy: draft.respondBy || null,
  terms: draft.terms.trim(),
});

export function checkRetention(text: string): string | null {
  return wholeIn(text.trim(), 1, 36) ? null : W.retentionRange;
}
