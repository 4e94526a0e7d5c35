import { describe, expect, it } from "vitest";
import {
  gauge,
  nextPayoutDate,
  normalisePin,
  ordinal,
  percentText,
  readTerms,
  sortPayouts,
  stageOf,
  stageSummary,
  stageTip,
} from "./rules";

describe("KRA PIN", () => {
  it.each([
    ["a012 345 678b", "A012345678B"],
    ["P051234567X", "P051234567X"],
    ["B012345678C", null],
    ["A01234567B", null],
    ["A0123456789", null],
  ])("%j → %j", (typed, kept) => {
    expect(normalisePin(typed)).toBe(kept);
  });
});

describe("next payout", () => {
  it.each([
    [5, 3, "2026-03-03", "2026-03-05"],
    [5, 3, "2026-03-04", "2026-04-05"],
    [31, 31, "2026-02-10", "2026-02-28"],
    [5, 10, "2026-12-06", "2027-01-05"],
    [5, 0, "2026-05-01", "2026-05-05"],
  ])("payout day %i, cut-off %i, on %s → %s", (payout, cutoff, today, next) => {
    expect(nextPayoutDate(payout, cutoff, new Date(`${today}T23:30:00Z`))).toBe(next);
  });

  it.each([
    [1, "1st"],
    [2, "2nd"],
    [3, "3rd"],
    [4, "4th"],
    [11, "11th"],
    [12, "12th"],
    [13, "13th"],
    [21, "21st"],
    [22, "22nd"],
    [28, "28th"],
  ])("ordinal of %i is %s", (day, text) => {
    expect(ordinal(day)).toBe(text);
  });
});

describe("referral stage", () => {
  it.each([
    [{ state: "day31" }, "Qualified"],
    [{ state: "active" }, "Qualified"],
    [{ state: "installed", qualified: true }, "qualified"],
    [{ state: "clawed_back", qualified: true }, "Ended"],
    [{ state: "rejected" }, "Ended"],
    [{ state: "referred" }, "referred"],
    [{ state: "installed" }, "installed"],
    [{ state: "something_new" }, "Paid"],
    [{}, "Paid"],
  ])("%j → %s", (row, expected) => {
    const stage = stageOf(row);
    expect(stage.toLowerCase()).toBe(expected.toLowerCase());
  });

  it("shows known holds and skips unknown ones, else the stage's help", () => {
    expect(stageTip("paid", ["pin_required", "mystery", "card_hold"])).toBe(
      "Waiting for the business's KRA PIN · Card payment hold",
    );
    expect(stageTip("paid", ["mystery"])).toBe("Paying. Rewards follow their cleared payments.");
  });

  it.each([
    [{ referred: 2, installed: 0, day31: 1 }, "2 referred · 1 qualified"],
    [{ day31: 2, active: 3, clawed_back: 1, rejected: 1, ended: 1 }, "5 qualified · 3 ended"],
    [{ trial: 1, paying: 2, installed: 1 }, "1 installed · 3 paid"],
    [{ active: "2", referred: -1, ended: Number.NaN }, "2 qualified"],
    [{}, ""],
  ])("sums the counts by state %j into stages: %s", (counts, expected) => {
    expect(stageSummary(counts)).toBe(expected);
  });
});

describe("payouts and gauges", () => {
  it("orders payouts newest month first with cancelled ones last in their month", () => {
    const ids = sortPayouts([
      { id: "rewards:2026-01:a", status: "paid" },
      { id: "rewards:2026-02:b", status: "cancelled" },
      { id: "rewards:2026-02:c", status: "approved" },
    ]).map((payout) => payout.id);
    expect(ids).toEqual(["rewards:2026-02:c", "rewards:2026-02:b", "rewards:2026-01:a"]);
  });

  it.each([
    ["clawbacks at the ceiling", 500, 500, true, true],
    ["cost at the ceiling", 500, 500, false, false],
    ["cost above", 501, 500, false, true],
    ["fraud below", 499, 500, true, false],
  ])("%s", (_name, value, ceiling, atCeiling, over) => {
    expect(gauge(value, ceiling, atCeiling).over).toBe(over);
  });

  it("writes basis points as a percentage of one decimal", () => {
    expect([percentText(1234), percentText(500), percentText(3)]).toEqual(["12.3%", "5%", "0%"]);
  });
});

describe("terms", () => {
  const values = {
    "referral.payout.min": 500,
    "referral.payout.day": 5,
    "referral.payout.cutoff_day": "3",
    "referral.legal.minimum_age": 18,
    "referral.legal.terms_version": "2026-10",
    "referral.partner.rate": 0.2,
    "referral.partner.months": 12,
    "referral.reward.solo": 150,
    "referral.reward.team": 300,
  };

  it("reads the terms with the smallest monthly reward", () => {
    expect(readTerms(values)).toMatchObject({ cutoffDay: 3, smallestReward: 150, termsVersion: "2026-10" });
  });

  it.each([
    ["referral.payout.day", undefined, "Rewards config is missing referral.payout.day."],
    ["referral.partner.rate", "a fifth", "Rewards config referral.partner.rate is not a number."],
  ])("%s as %j fails", (key, value, message) => {
    const broken: Record<string, unknown> = { ...values };
    if (value === undefined) delete broken[key];
    else broken[key] = value;
    expect(() => readTerms(broken)).toThrow(message);
  });
});
