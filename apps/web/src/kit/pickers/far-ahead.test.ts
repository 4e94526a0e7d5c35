import { farAheadQuestion } from "./far-ahead";

describe("a date far ahead", () => {
  it.each([
    ["today", "2026-03-16", null],
    ["a year on to the day", "2027-03-16", null],
    ["a year and a day on", "2027-03-17", "This is dated 17 Mar 2027, more than a year from today. Check the year before it goes into your books."],
    ["ten years on", "2036-03-16", "This is dated 16 Mar 2036, more than a year from today. Check the year before it goes into your books."],
    ["in the past", "2016-03-16", null],
  ])("%s is %s", (_case, date, question) => {
    expect(farAheadQuestion(date, "2026-03-16")).toBe(question);
  });
});
