// The performance screens' own rules: the score as people read it, what a cycle and a
// review offer as they stand, and what the goal, rating and check-in forms send.
import { describe, expect, it } from "vitest";
import { cycleActions, goalsInput, myReviewActions, progressOf, ratingsOf, reviewActions, scoreText, weightTotal } from "./perf-rules";
import type { PerfReview } from "./perf-types";

const review = (patch: Partial<PerfReview> = {}): PerfReview => ({
  id: "cy:e1",
  cycleId: "cy",
  cycleName: "2026 H1",
  cycleStatus: "open",
  periodStart: "2026-01-01",
  periodEnd: "2026-06-30",
  employeeId: "e1",
  employeeName: "Achieng Otieno",
  status: "in_review",
  goals: [
    { id: "g1", title: "Sales", detail: "", weight: 60, selfRating: null, selfComment: null, managerRating: null, managerComment: null },
    { id: "g2", title: "Stock", detail: "", weight: 40, selfRating: null, selfComment: null, managerRating: null, managerComment: null },
  ],
  selfComment: null,
  selfSubmittedAt: null,
  managerRating: null,
  managerComment: null,
  managerName: null,
  managerSubmittedAt: null,
  weightedScoreMilli: null,
  employeeSignedAt: null,
  employeeSignComment: null,
  managerSignedAt: null,
  managerSignedBy: null,
  checkIns: [],
  ...patch,
});

it.each([
  [3456, "3.45"],
  [3050, "3.05"],
  [5000, "5.00"],
  [1009, "1.00"],
])("a score of %i thousandths reads %s", (milli, text) => {
  expect(scoreText(milli)).toBe(text);
});

it.each([
  ["draft", { edit: true, open: true, close: false, addPeople: true }],
  ["open", { edit: true, open: false, close: true, addPeople: true }],
  ["closed", { edit: false, open: false, close: false, addPeople: false }],
] as const)("a %s cycle offers %o", (status, offered) => {
  expect(cycleActions({ status })).toEqual(offered);
});

describe("what a review offers", () => {
  const both = { selfSubmittedAt: "2026-06-01T08:00:00Z", managerSubmittedAt: "2026-06-02T08:00:00Z" };
  it.each<[string, Partial<PerfReview>, ReturnType<typeof reviewActions>, ReturnType<typeof myReviewActions>]>([
    ["goals set, nothing written", {}, { goals: true, checkIn: true, managerReview: true, sign: false }, { selfReview: true, checkIn: true, sign: false }],
    ["no goals yet", { goals: [] }, { goals: true, checkIn: true, managerReview: false, sign: false }, { selfReview: false, checkIn: true, sign: false }],
    ["in a draft cycle", { cycleStatus: "draft" }, { goals: true, checkIn: true, managerReview: false, sign: false }, { selfReview: false, checkIn: false, sign: false }],
    ["both reviews in", both, { goals: false, checkIn: true, managerReview: true, sign: true }, { selfReview: false, checkIn: true, sign: true }],
    ["both reviews in and both signed", { ...both, managerSignedAt: "x", employeeSignedAt: "y" }, { goals: false, checkIn: true, managerReview: false, sign: false }, { selfReview: false, checkIn: true, sign: false }],
    ["in a closed cycle", { ...both, cycleStatus: "closed" }, { goals: false, checkIn: false, managerReview: false, sign: false }, { selfReview: false, checkIn: false, sign: false }],
  ])("%s", (_, patch, hr, mine) => {
    expect(reviewActions(review(patch))).toEqual(hr);
    expect(myReviewActions(review(patch))).toEqual(mine);
  });
});

it("sends the goals with whole weights, an unreadable weight as 0 for the engine to refuse", () => {
  const rows = [
    { title: "Sales", detail: "Up 10%", weight: "60" },
    { title: "Stock", detail: "", weight: "4o" },
  ];
  expect(weightTotal(rows)).toBe(60);
  expect(goalsInput("cy:e1", rows)).toEqual({ reviewId: "cy:e1", goals: [{ title: "Sales", detail: "Up 10%", weight: 60 }, { title: "Stock", detail: "", weight: 0 }] });
});

it("sends the ratings given in goal order, leaving an unrated goal for the engine to name", () => {
  expect(ratingsOf(review(), { g2: { rating: "3", comment: "Fine" }, g1: { rating: "", comment: "x" } })).toEqual([{ goalId: "g2", rating: 3, comment: "Fine" }]);
});

it.each([
  ["", null],
  [" 40 ", 40],
  ["100", 100],
  ["4o", undefined],
  ["-1", undefined],
])("a progress of %j reads %j", (text, read) => {
  expect(progressOf(text)).toBe(read);
});
