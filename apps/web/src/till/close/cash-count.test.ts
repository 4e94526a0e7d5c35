import { closeInput, countedCash, countTotal, difference, typedCounts } from "./cash-count";

const parse = (text: string) => (/^\d+(\.\d{1,2})?$/.test(text.trim()) ? Math.round(Number(text) * 100) : null);
const form = (typed: Record<string, string>, countedText = "", extra: { note?: string; varianceAccountId?: string } = {}) => ({ typed, countedText, note: extra.note ?? "", varianceAccountId: extra.varianceAccountId ?? "" });

describe("the cash count at close", () => {
  it("totals whole counts above zero of each note and coin", () => {
    expect(countTotal({ 1000: "3", 40: "2" })).toBe(308_000);
    expect(countTotal({ 1000: "0", 500: "", 5: "1.5", 1: "-2", 20: " 4 " })).toBe(8_000);
    expect(typedCounts({ 1000: "0", 50: "2", 7: "9" })).toEqual({ 50: 2 });
  });

  it.each([
    [308_000, 310_000, { kind: "short", amount: 2_000 }],
    [310_100, 310_000, { kind: "over", amount: 100 }],
    [310_000, 310_000, { kind: "exact" }],
  ])("counted %d against %d", (counted, expected, gap) => {
    expect(difference(counted, expected)).toEqual(gap);
  });

  it("counts the notes when the counted field is cleared, and sends the counts with them", () => {
    const typed = { 1000: "3", 40: "2" };
    expect(countedCash(form(typed, ""), parse)).toBe(308_000);
    expect(closeInput("s1", "2026-03-10", form(typed, "  "), parse)).toEqual({ sessionId: "s1", date: "2026-03-10", countedCash: 308_000, count: { 40: 2, 1000: 3 }, note: null, varianceAccountId: null });
  });

  it("takes a typed counted amount over the count, and leaves the count out when none was typed", () => {
    expect(closeInput("s1", "2026-03-10", form({ 1000: "3" }, "3050"), parse)).toMatchObject({ countedCash: 305_000, count: { 1000: 3 } });
    expect(closeInput("s1", "2026-03-10", form({}, "0", { note: "  Float short ", varianceAccountId: "a6990" }), parse)).toEqual({
      sessionId: "s1",
      date: "2026-03-10",
      countedCash: 0,
      note: "Float short",
      varianceAccountId: "a6990",
    });
    expect(closeInput("s1", "2026-03-10", form({}, "lots"), parse)).toBeNull();
  });
});
