import { describe, expect, it } from "vitest";
import { amountText, daysText, leftText, shownDays } from "./days";

describe("days as a person reads them", () => {
  // Every figure as it stands: none shown above what is there, none below.
  it.each([
    [26_250, "working_days", "26.25 days"],
    [61_250, "working_days", "61.25 days"],
    [50_750, "working_days", "50.75 days"],
    [62_167, "working_days", "62.167 days"],
    [10_500, "calendar_days", "10.5 days"],
    [1_000, "working_days", "1 day"],
    [-1_000, "working_days", "-1 day"],
    [1_000, "months", "1 month"],
    [1_750, "months", "1.75 months"],
    [-1_750, "months", "-1.75 months"],
    [-1_500, "working_days", "-1.5 days"],
    [-200, "working_days", "-0.2 days"],
    [0, "working_days", "0 days"],
    [1_234_500, "working_days", "1,234.5 days"],
  ] as const)("%d thousandths in %s read as %s", (milli, unit, text) => {
    expect(amountText(milli, unit)).toBe(text);
    expect(leftText(milli, unit)).toBe(text);
    expect(shownDays(milli)).toBe(daysText(milli));
  });

  it("writes the number as the engine's warnings write it", () => {
    expect(daysText(26_250)).toBe("26.25");
    expect(daysText(8_750)).toBe("8.75");
    expect(daysText(-22_750)).toBe("-22.75");
  });
});
