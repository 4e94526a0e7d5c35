// Money and date texts as screens show them: formatter, typed amounts, field codec, days.
// @vitest-environment node
import { dayFormatter, formatDayRange, formatDayText, formatStampText } from "./day-format";
import { fieldMoney, formatDisplayAmount, relativeDay, STRICT_MONEY_MESSAGE } from "./field-money";
import {
  currencyInfo,
  exportFileName,
  formatDay,
  formatLongDate,
  formatMonth,
  MADE_WITH,
  makeMoney,
  parsePositiveAmount,
} from "./format";

vi.mock("@/wasm/core", () => import("./test/fake-core"));

describe("money formatter", () => {
  const money = makeMoney("KES", "en-KE");

  it("writes negatives with the minus sign U+2212, the symbol and a space", () => {
    expect(money(-250_000)).toBe("\u2212KSh 2,500");
    expect(money.exact(-250_000)).toBe("\u2212KSh 2,500.00");
  });

  it.each([
    [150_000, false, "1,500"],
    [150_050, false, "1,500.50"],
    [150_000, true, "1,500.00"],
    [-5, false, "0.05"],
  ])("digits of %i (exact %s) are %s", (amount, exact, text) => {
    expect(money.digits(amount, exact)).toBe(text);
  });

  it("keeps the ASCII sign in the plain form that inputs read back", () => {
    expect(money.plain(-150_000)).toBe("-1,500.00");
    expect(money.parse(money.plain(150_000))).toBe(150_000);
  });

  it("knows the pack currencies and falls back for others", () => {
    expect(makeMoney("ZAR", "en-ZA")(12_345)).toBe("R 123.45");
    expect(makeMoney("NGN", "en-NG")(100)).toBe("₦ 1");
    expect(currencyInfo(undefined)).toEqual({ code: "KES", exponent: 2, symbol: "KSh" });
    expect(currencyInfo("gbp")).toEqual({ code: "GBP", exponent: 2, symbol: "GBP" });
  });
});

describe("parsePositiveAmount", () => {
  it.each([
    ["KSh 1,500/=", 150_000],
    ["1,500.50", 150_050],
    ["kes 20 /-", 2_000],
    ["R1 250", 125_000],
    ["-500", null],
    ["1500 shillings", null],
    ["KSh", null],
    ["abc", null],
  ])("%s → %s", (text, expected) => {
    expect(parsePositiveAmount(text, "KES")).toBe(expected);
  });
});

describe("field money codec", () => {
  const codec = fieldMoney("KES", "en-KE");

  it.each([
    ["KSh1,500", {}, 150_000],
    ["1,500 sh.", {}, 150_000],
    ["$ 20", {}, 2_000],
    ["-1,500.50", {}, null],
    ["-1,500.50", { allowNegative: true }, -150_050],
    ["1500 shillings", {}, null],
    ["１５", {}, null],
  ])("parse %s %o → %s", (text, options, expected) => {
    expect(codec.parse(text, options)).toBe(expected);
  });

  it("strict parse names the expected form, and an empty field is no amount", () => {
    expect(() => codec.parseStrict("12abc")).toThrow(STRICT_MONEY_MESSAGE);
    expect(codec.parseStrict("  ")).toBeNull();
  });

  it("displays with an ASCII minus and decimals only for a fraction", () => {
    expect(codec.display(-150_000)).toBe("-KSh 1,500");
    expect(codec.display(150_050)).toBe("KSh 1,500.50");
    expect(formatDisplayAmount(150_000, "KES")).toBe("KES 1,500");
    expect(formatDisplayAmount(150_000, "KES", { keepZeroFraction: true })).toBe("KES 1,500.00");
  });
});

describe("dates", () => {
  const today = "2024-03-05";

  it.each([
    ["2024-03-05", "Today"],
    ["2024-03-04", "Yesterday"],
    ["2024-03-06", "Tomorrow"],
    ["2024-01-31", "31 Jan"],
    ["2023-12-31", "31 Dec 2023"],
  ])("formatDay %s is %s", (date, text) => {
    expect(formatDay(date, today)).toBe(text);
  });

  it("crosses a year boundary for yesterday", () => {
    expect(formatDay("2023-12-31", "2024-01-01")).toBe("Yesterday");
  });

  it.each(["en-KE", "en-ZA", "en-NG"])("never moves a day in %s, whatever the device's zone", (locale) => {
    expect(formatLongDate("2024-03-01", locale)).toMatch(/^0?1 Mar 2024$/);
    expect(formatMonth("2024-12", locale)).toBe("December 2024");
    expect(formatMonth("2024-12", locale, true)).toBe("Dec");
  });

  it("shows unreadable dates as they came", () => {
    expect(formatLongDate("soon")).toBe("soon");
    expect(formatDayText("2024-02-30")).toBe("2024-02-30");
  });

  it("joins ranges with the year at the end, and one date when both are equal", () => {
    expect(formatDayRange("2024-03-01", "2024-03-31")).toBe("1 Mar – 31 Mar 2024");
    expect(formatDayRange("2024-03-01", "2024-03-01")).toBe("1 Mar 2024");
    expect(dayFormatter("en-KE", true)).toBe(dayFormatter("en-KE", true));
  });

  // The clock stands for the book's zone, three hours ahead of UTC.
  const clock = { day: (at: string) => new Date(Date.parse(at) + 3 * 3_600_000).toISOString().slice(0, 10), time: (at: string) => new Date(Date.parse(at) + 3 * 3_600_000).toISOString().slice(11, 16) };
  it.each([
    ["an instant in UTC, read in the book's zone", "2026-12-31T22:14:03.120Z", "1 Jan 2027, 01:14"],
    ["an instant with its offset", "2026-12-31T11:14:03+03:00", "31 Dec 2026, 11:14"],
    ["a wall-clock time", "2026-12-31T11:14:03", "31 Dec 2026, 11:14"],
    ["KRA's fourteen digits", "20261231111403", "31 Dec 2026, 11:14"],
    ["an impossible day", "2026-02-30T11:14:03", "2026-02-30T11:14:03"],
    ["an hour past the day", "2026-12-31T25:14:03", "2026-12-31T25:14:03"],
    ["other text", "soon", "soon"],
  ])("writes %s as a date and time of day", (_, text, shown) => {
    expect(formatStampText(text, clock)).toBe(shown);
  });

  it("relative days look back only", () => {
    expect(relativeDay("2024-03-04", today)).toBe("Yesterday");
    expect(relativeDay("2024-03-06", today)).toBe("6 Mar 2024");
  });
});

describe("product words", () => {
  it("names export files after the product", () => {
    expect(exportFileName("profit-and-loss", "2024-03-31")).toBe("tavoro-profit-and-loss-2024-03-31");
    expect(MADE_WITH).toBe("Made with Tavoro");
  });
});
