import { describe, expect, it } from "vitest";
import { amountText, daysText, shownDays } from "./days";

describe("days as a person reads them", () => {
  it.each([
    [62_167, "working_days", "62 days"],
    [61_250, "working_days", "61.5 days"],
    [10_500, "calendar_days", "10.5 days"],
    [1_000, "working_days", "1 day"],
    [1_917, "months", "2 months"],
    [1_000, "months", "1 month"],
    [1_750, "months", "2 months"],
    [-1_500, "working_days", "-1.5 days"],
    [-200, "working_days", "0 days"],
    [0, "working_days", "0 days"],
  ] as const)("%d thousandths in %s read as %s", (milli, unit, text) => {
    expect(amountText(milli, unit)).toBe(text);
  });

  it("keeps the thousandths for the fields that edit them, and only there", () => {
    expect(daysText(62_167)).toBe("62.167");
    expect(shownDays(62_167)).toBe("62");
    expect(shownDays(8_750)).toBe("9");
  });
});
