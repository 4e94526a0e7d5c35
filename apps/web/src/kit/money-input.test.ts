// The interface's own reader of typed and imported amounts, and its formatter.
// @vitest-environment node
import { formatMoneyInput, parseMoneyInput } from "./money-input";

describe("money input parser", () => {
  it.each([
    ["1.234,56", 123_456],
    ["1,234", 123_400],
    ["1,23", 123],
    ["1,234,5", null],
    ["1.500", 150_000],
    ["1.005", 100_500],
    ["1,234.5", 123_450],
    ["1 234,50", 123_450],
    ["1\u00A0234,50", 123_450],
    ["1\u202F234.50", 123_450],
    ["1'234.50", 123_450],
    ["12,34,567", null],
    ["1.2.3", null],
    ["1,000.000", 100_000],
    ["1.001", 100_100],
    ["0.105", 10_500],
    [".5", 50],
    ["5.", 500],
    ["KSh 1,500/=", 150_000],
    ["Kshs.1,500", 150_000],
    ["1,500 /-", 150_000],
    ["N 2,000", 200_000],
    ["₦2,000.50", 200_050],
    ["R 99", 9_900],
    ["+1,500", 150_000],
    ["", null],
    ["   ", null],
    ["1,500 shillings", null],
    ["12a", null],
    [",", null],
    ["90071992547409.91", 9_007_199_254_740_991],
    ["90071992547409.92", null],
  ])("%j → %s", (text, expected) => {
    expect(parseMoneyInput(text)).toBe(expected);
  });

  it.each([
    ["(1,200)", null, -120_000],
    ["-1,200", null, -120_000],
    ["\u22121,200", null, -120_000],
    ["1,200-", null, -120_000],
    ["KSh -1,200", null, -120_000],
    ["-KSh 1,200", null, -120_000],
    ["--5", null, null],
    ["(-5)", null, null],
    ["-5-", null, null],
    ["-0", 0, 0],
  ])("negative %j → %s, or %s with negatives allowed", (text, plain, allowed) => {
    expect(parseMoneyInput(text)).toBe(plain);
    expect(parseMoneyInput(text, { allowNegative: true })).toBe(allowed);
  });

  it("reads three decimals as decimals once the currency has three", () => {
    expect(parseMoneyInput("1.005", { exponent: 3 })).toBe(1_005);
    expect(parseMoneyInput("7", { exponent: 0 })).toBe(7);
  });

  it.each([
    ["en-KE", "1,234,567.89"],
    ["en-NG", "1,234,567.89"],
    ["en-ZA", "1\u00A0234\u00A0567,89"],
  ])("formats in %s so that the parser reads it back", (locale, text) => {
    expect(formatMoneyInput(123_456_789, { locale })).toBe(text);
    expect(parseMoneyInput(text)).toBe(123_456_789);
    expect(formatMoneyInput(-5, { locale })).toMatch(/^-0[.,]05$/);
    expect(formatMoneyInput(150_000, { locale, trimZeroCents: true })).toMatch(/^1.500$/);
  });
});
