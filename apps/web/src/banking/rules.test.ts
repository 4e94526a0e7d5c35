// The rules panel's own steps: where a rule came from, its conditions in words, and
// the `addRule` match built from the fields, an empty field setting no condition.
import { describe, expect, it } from "vitest";
import { draftMatch, listField, matchWords, priorityField, ruleOrigin, type RuleDraft, type RuleMatch } from "./rules";

const money = (minor: number) => `KSh ${minor / 100}`;
const blank: RuleDraft = { words: "", pattern: "", direction: "", minAbs: null, maxAbs: null, sources: "" };

describe("category rules", () => {
  it("tells a learned rule, a pack's rule and one added by hand apart", () => {
    const pack = new Set(["ke.kplc", "ke.kra"]);
    expect(ruleOrigin({ id: "user.abc" }, pack)).toBe("learned");
    expect(ruleOrigin({ id: "ke.kplc" }, pack)).toBe("pack");
    expect(ruleOrigin({ id: "0194f1c2" }, pack)).toBe("added");
    // A rule of the pack's that the user learned over is still the user's.
    expect(ruleOrigin({ id: "user.ke.kplc" }, pack)).toBe("learned");
  });

  it.each<[RuleMatch, string]>([
    [{}, "every line"],
    [{ descriptionIncludes: ["kplc", "token"], direction: "out" }, 'text has "kplc" or "token" · money out'],
    [{ descriptionRegex: "^pos \\d+", minAbsAmount: 100, maxAbsAmount: 50_000 }, "text fits /^pos \\d+/ · KSh 1 to KSh 500"],
    [{ maxAbsAmount: 2_000, sources: ["ke.mpesa-business", "ke.kcb"] }, "at most KSh 20 · from ke.mpesa-business, ke.kcb"],
    [{ minAbsAmount: 0, direction: "in" }, "money in · at least KSh 0"],
  ])("reads %j as %s", (match, words) => {
    expect(matchWords(match, money)).toBe(words);
  });

  it("builds only the conditions that were filled in, lists split at commas and new lines", () => {
    expect(draftMatch(blank)).toEqual({});
    expect(listField(" kplc ,, token\nprepaid , ")).toEqual(["kplc", "token", "prepaid"]);
    expect(draftMatch({ words: "kplc, token", pattern: "  ^kp  ", direction: "out", minAbs: 0, maxAbs: 500_000, sources: "ke.mpesa-business" })).toEqual({
      descriptionIncludes: ["kplc", "token"],
      descriptionRegex: "^kp",
      direction: "out",
      minAbsAmount: 0,
      maxAbsAmount: 500_000,
      sources: ["ke.mpesa-business"],
    });
  });

  it.each([
    ["50", 50],
    [" -20 ", -20],
    ["2147483648", 2_147_483_648],
    ["5.5", null],
    ["", null],
    ["ten", null],
  ])("reads the priority %j as %j", (text, value) => {
    expect(priorityField(text)).toBe(value);
  });
});
