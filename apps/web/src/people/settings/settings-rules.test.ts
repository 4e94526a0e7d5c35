import { describe, expect, it } from "vitest";
import { packFieldOptions, refusedOverride } from "./settings-rules";

describe("the departures from the pack", () => {
  it("offers every default of the pack by its place, with what it holds, never a research flag", () => {
    const pack = { restDayEvery: 7, verified: false, overtimeBps: { weekday: 15_000, weekdayVerified: true }, defaults: [{ key: "probation.maxMonths", value: 12, source: "EA s.42", verified: true }], holidays: { fixed: [{ monthDay: "01-01", name: "New Year" }] } };
    expect(packFieldOptions(pack).map((option) => option.label)).toEqual([
      "restDayEvery = 7",
      "overtimeBps.weekday = 15000",
      'defaults.0.key = "probation.maxMonths"',
      "defaults.0.value (probation.maxMonths) = 12",
      'defaults.0.source = "EA s.42"',
      'holidays.fixed.0.monthDay = "01-01"',
      'holidays.fixed.0.name = "New Year"',
    ]);
    expect(packFieldOptions(undefined)).toEqual([]);
  });

  it.each([
    ['The country default override "restDayEvery" can\'t be used: check the rest-day interval.', 1],
    ['The country default override "nowhere" can\'t be used: unknown country default.', null],
    ["The country default override number 1 can't be used: check the country default override.", 0],
    ["The country default override number 9 can't be used: check the country default override.", null],
    ["Weekly hours must be from 1 to 100", null],
  ])("%s marks row %s", (message, row) => {
    expect(refusedOverride(message, [{ field: "probationMonths" }, { field: "restDayEvery" }])).toBe(row);
  });
});
