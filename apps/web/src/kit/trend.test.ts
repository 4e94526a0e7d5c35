import { describe, expect, it } from "vitest";
import { trend } from "./trend";

describe("a trend against the month before", () => {
  it.each([
    [150, 100, false, { direction: "up", percent: 50, change: 50, good: true }],
    [50, -100, false, { direction: "up", percent: 150, change: 150, good: true }],
    [300, 0, false, { direction: "up", percent: null, change: 300, good: true }],
    [80, 100, true, { direction: "down", percent: -20, change: -20, good: true }],
    [100, 100, false, { direction: "flat", percent: 0, change: 0, good: null }],
  ])("%i against %i (good when down %s) is %j", (current, previous, goodWhenDown, expected) => {
    expect(trend(current, previous, goodWhenDown)).toEqual(expected);
  });
});
