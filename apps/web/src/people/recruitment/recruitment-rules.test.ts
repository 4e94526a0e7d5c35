import { describe, expect, it } from "vitest";
import { checkOffer, checkScorecard, offerDraft, openingDraft, openingInput } from "./recruitment-drafts";
import { candidateActions, scoreText } from "./recruitment-rules";
import type { Candidate, JobOffer, JobOpening, OfferStatus } from "./recruitment-types";

const money = { format: (minor: number) => (minor / 100).toFixed(2), parse: (text: string) => (/^\d+(\.\d+)?$/.test(text.trim()) ? Math.round(Number(text) * 100) : null) };

const offer = (status: OfferStatus): JobOffer => ({
  candidateId: "c1", startDate: "2026-06-01", contractKind: "permanent", endDate: null, probationMonths: 3, noticeDays: 30, salary: 4_500_000,
  respondBy: null, terms: "", status, sentOn: null, respondedOn: null,
});

const opening: JobOpening = {
  id: "o1", status: "draft", requesterId: null, closeNote: "", pipeline: [], hired: 0, createdAt: "2026-05-01T08:00:00Z",
  input: { id: "o1", title: "Shop attendant", description: "", headcount: 2, employmentType: "fixed_term", salaryBudget: 3_000_000, closingOn: null, dims: { branch: "b1", project: "p1" } },
};

describe("the steps a candidate offers", () => {
  const cases: [string, Pick<Candidate, "stage" | "deletedOn" | "offer">, Partial<ReturnType<typeof candidateActions>>][] = [
    ["a new applicant is scored and offered, not sent", { stage: "applied", deletedOn: null, offer: null }, { moves: ["shortlisted", "interview", "rejected"], score: true, writeOffer: true, send: false, hire: false }],
    ["a drafted offer is sent", { stage: "interview", deletedOn: null, offer: offer("draft") }, { send: true, answer: false }],
    ["a sent offer takes the answer", { stage: "offer", deletedOn: null, offer: offer("sent") }, { send: false, answer: true, writeOffer: true }],
    ["an accepted offer is hired, never rewritten", { stage: "offer", deletedOn: null, offer: offer("accepted") }, { hire: true, writeOffer: false }],
    ["a rejected candidate may come back but not be scored", { stage: "rejected", deletedOn: null, offer: offer("declined") }, { moves: ["applied", "shortlisted", "interview"], score: false, writeOffer: false, deleteData: true }],
    ["a hired candidate is final", { stage: "hired", deletedOn: null, offer: offer("accepted") }, { moves: [], cv: false, hire: false, deleteData: false }],
    ["an erased candidate takes nothing", { stage: "rejected", deletedOn: "2026-05-20", offer: null }, { moves: [], edit: false, cv: false, deleteData: false }],
  ];
  it.each(cases)("%s", (_, candidate, expected) => {
    expect(candidateActions(candidate)).toMatchObject(expected);
  });
});

describe("the offer form", () => {
  const draft = { ...offerDraft(null, opening, "2026-05-20", money.format), endDate: "" };
  it("starts from the opening's kind and budget", () => {
    expect(draft).toMatchObject({ startDate: "2026-05-20", contractKind: "fixed_term", salary: "30000.00" });
  });
  it.each([
    ["a fixed term without its end", {}, { endDate: "A fixed-term offer needs an end date" }],
    ["an end before the start", { endDate: "2026-05-19" }, { endDate: "The end date must be on or after the start date" }],
    ["no pay, too long a probation and notice", { endDate: "2026-12-31", salary: "0", probationMonths: "13", noticeDays: "366" }, { salary: "Enter the monthly pay", probationMonths: "Probation is at most 12 months", noticeDays: "Notice is at most 365 days" }],
    ["a permanent offer with zero probation", { contractKind: "permanent" as const, probationMonths: "0", noticeDays: "365" }, {}],
  ])("%s", (_, change, errors) => {
    expect(checkOffer({ ...draft, ...change }, money.parse)).toEqual(errors);
  });
});

it("a scorecard is refused ahead of its interview and with a criterion unscored or unnamed", () => {
  const errors = checkScorecard({ interviewer: " ", interviewOn: "2026-05-21", recommendation: "", notes: "", scores: [{ criterion: "Skills", score: "4" }, { criterion: "", score: "" }] }, "2026-05-20");
  expect(errors).toEqual({ interviewer: "Name the interviewer", interviewOn: "Score an interview once it has happened", recommendation: "Choose a recommendation", criterion1: "Name each criterion", score1: "Scores run from 1 to 5" });
});

it("an opening saved by someone who cannot see pay leaves its budget out, and the branch goes with the other dimensions kept", () => {
  const draft = { ...openingDraft(opening, money.format), branch: "" };
  expect(openingInput(draft, opening, money.parse, false)).toEqual({ id: "o1", title: "Shop attendant", description: "", headcount: 2, employmentType: "fixed_term", closingOn: null, dims: { project: "p1" } });
  expect(openingInput({ ...draft, salaryBudget: "" }, opening, money.parse, true)).toMatchObject({ salaryBudget: null });
});

it("shows an average in tenths with one decimal", () => {
  expect([45, 40, 0].map(scoreText)).toEqual(["4.5", "4.0", "0.0"]);
});
