import { describe, expect, it } from "vitest";
import { packFieldOptions, refusalInWords, refusedOverride } from "./settings-rules";

describe("the departures from the pack", () => {
  it("offers every default of the pack in words, with what it holds, never a research flag", () => {
    const pack = {
      restDayEvery: 7,
      verified: false,
      overtimeBps: { weekday: 15_000, weekdayVerified: true },
      defaults: [{ key: "probation.maxMonths", value: 12, source: "EA s.42", verified: true }],
      holidays: { fixed: [{ monthDay: "01-01", name: "New Year's Day" }], sundayToMonday: true },
      leaveTypes: [{ packKey: "ke.annual", name: "Annual leave", entitlementMilli: 21_000, payTiers: [{ daysMilli: 10_500, payBps: 5_000 }] }],
      componentRules: [{ item: "leave_pay", nssf: false }],
      redundancyOrder: ["seniority", "skill"],
    };
    expect(packFieldOptions(pack)).toEqual([
      { value: "restDayEvery", label: "Rest day every: 7" },
      { value: "overtimeBps.weekday", label: "Overtime › Weekday: 150%" },
      { value: "defaults.0.key", label: "Defaults › Probation max months › Key: probation.maxMonths" },
      { value: "defaults.0.value", label: "Defaults › Probation max months › Value: 12" },
      { value: "defaults.0.source", label: "Defaults › Probation max months › Source: EA s.42" },
      { value: "holidays.fixed.0.monthDay", label: "Holidays › Fixed › New Year's Day › Month day: 01-01" },
      { value: "holidays.fixed.0.name", label: "Holidays › Fixed › New Year's Day › Name: New Year's Day" },
      { value: "holidays.sundayToMonday", label: "Holidays › Sunday to monday: yes" },
      { value: "leaveTypes.0.packKey", label: "Leave types › Annual leave › Pack key: ke.annual" },
      { value: "leaveTypes.0.name", label: "Leave types › Annual leave › Name: Annual leave" },
      { value: "leaveTypes.0.entitlementMilli", label: "Leave types › Annual leave › Entitlement: 21" },
      { value: "leaveTypes.0.payTiers.0.daysMilli", label: "Leave types › Annual leave › Pay tiers › Number 1 › Days: 10.5" },
      { value: "leaveTypes.0.payTiers.0.payBps", label: "Leave types › Annual leave › Pay tiers › Number 1 › Pay: 50%" },
      { value: "componentRules.0.item", label: "Component rules › Leave pay › Item: leave_pay" },
      { value: "componentRules.0.nssf", label: "Component rules › Leave pay › NSSF: no" },
      { value: "redundancyOrder", label: "Redundancy order: seniority, skill" },
    ]);
    expect(packFieldOptions(undefined)).toEqual([]);
    expect(refusalInWords('The country default override "holidays.fixed.0.monthDay" can\'t be used: a fixed holiday must use a valid MM-DD date.', pack)).toBe(
      'The country default override "Holidays › Fixed › New Year\'s Day › Month day" can\'t be used: a fixed holiday must use a valid MM-DD date.',
    );
    expect(refusalInWords("Weekly hours must be from 1 to 100", pack)).toBe("Weekly hours must be from 1 to 100");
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
