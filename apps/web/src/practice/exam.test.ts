// The exam's kept answers: one per question, anything else in storage read as unanswered.
import { beforeEach, describe, expect, it } from "vitest";
import { examKey, keptAnswers } from "./exam";

beforeEach(() => sessionStorage.clear());

describe("kept exam answers", () => {
  it("reads one answer per question, each a choice from 0 to 9 or null", () => {
    sessionStorage.setItem(examKey("att_1"), JSON.stringify([2, null, 10, -1, 1.5, "3", 9, 4]));
    expect(keptAnswers("att_1", 7)).toEqual([2, null, null, null, null, null, 9]);
    expect(keptAnswers("att_2", 3)).toEqual([null, null, null]);
    sessionStorage.setItem(examKey("att_3"), "{not json");
    expect(keptAnswers("att_3", 2)).toEqual([null, null]);
  });
});
