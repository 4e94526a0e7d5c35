// @vitest-environment node
import { DbError } from "@/base/db-error";
import { serveBuiltModules, TEST_MODULE_URLS } from "./test-modules";

vi.mock("./asset-urls", () => TEST_MODULE_URLS);

const { core, coreRequest, loadCoreModule, MoneyError } = await import("./core");

function thrown(action: () => unknown): unknown {
  try {
    action();
  } catch (error) {
    return error;
  }
  throw new Error("expected a failure");
}

describe("core module (the real build)", () => {
  beforeAll(async () => {
    expect(() => core.addDays("2024-01-01", 1)).toThrow("The engine could not start. Reload the app and try again.");
    serveBuiltModules();
    await loadCoreModule();
  });
  afterAll(() => vi.unstubAllGlobals());

  it.each([
    ["en-KE", "KES", -123456789, "-KES 1,234,567.89"],
    ["en-ZA", "ZAR", -123456789, "-ZAR 1\u00a0234\u00a0567,89"],
    ["en-NG", "NGN", 5, "NGN 0.05"],
  ])("formats money in %s", (locale, currency, minor, text) => {
    expect(core.formatAmount(minor, currency, { locale, withSymbol: true })).toBe(text);
    expect(core.parseAmount(text, currency)).toBe(minor);
  });

  it("reads money as people type it", () => {
    expect(core.formatAmount(150000, "KES")).toBe("1,500.00");
    expect(core.parseAmount("KES 1,500", "KES")).toBe(150000);
    expect(core.parseAmount("1 500,5", "ZAR")).toBe(150050);
    expect(core.parseAmount("12.500", "NGN", { decimalSeparator: "." })).toBe(1250);
    expect(core.parseAmount("\u2212250", "KES")).toBe(-25000);
  });

  it("throws a MoneyError with the engine's sentence on unreadable money", () => {
    const error = thrown(() => core.parseAmount("12abc", "KES"));
    expect(error).toBeInstanceOf(MoneyError);
    expect(error).toBeInstanceOf(DbError);
    expect(error).toMatchObject({ message: "Enter an amount like 1,500 or -1,500.50", code: "INVALID_AMOUNT" });
  });

  it("keeps amounts whole and safe", () => {
    expect(core.assertMinor(-0)).toBe(0);
    expect(() => core.assertMinor(1.5)).toThrow("whole number of minor units");
    expect(() => core.assertMinor(2 ** 53)).toThrow("Amount must be a safe integer of minor units");
    expect(() => core.formatAmount(Number.NaN, "KES")).toThrow(DbError);
    expect(core.applyRate(5, 1000)).toBe(1);
    expect(core.inclusiveTax(11600, 1600)).toBe(1600);
  });

  it("does date arithmetic on calendar dates", () => {
    expect(core.addDays("2024-03-01", -1)).toBe("2024-02-29");
    expect(core.daysBetween("2024-01-01", "2024-03-01")).toBe(60);
    expect(core.periodDays("2024-02-01", "2024-02-29")).toBe(29);
    expect(core.periodFor("bimonth", "2024-04-09")).toEqual({ from: "2024-03-01", to: "2024-04-09" });
    expect(core.fiscalYearOf("2024-02-10", "03-01")).toEqual({ from: "2023-03-01", to: "2024-02-29" });
    expect(core.todayIso(new Date(2024, 1, 29, 23, 59))).toBe("2024-02-29");
    // Nairobi is three hours ahead: half past nine at night in UTC is already tomorrow there.
    expect(core.booksToday(null, "ke", new Date(Date.UTC(2024, 5, 30, 21, 30)))).toBe("2024-07-01");
    expect(core.booksToday("", null, new Date(Date.UTC(2024, 5, 30, 21, 30)))).toBe("2024-06-30");
    expect(core.isIsoDate("2023-02-29")).toBe(false);
    expect(core.isIsoDate(20240229)).toBe(false);
    expect(() => core.addDays("9999-12-31", 1)).toThrow("Enter a valid date in YYYY-MM-DD format");
  });

  it("reads the packs' VAT rate tables on the day", () => {
    expect(core.vatRateChoices("ke", "2020-06-30")).toEqual([
      { class: "standard", rateBps: 1400 },
      { class: "reduced", rateBps: 800 },
    ]);
    expect(core.vatRateChoices("za", "2024-06-30")).toEqual([{ class: "standard", rateBps: 1500 }]);
    expect(() => core.vatRateChoices("xx", "2024-06-30")).toThrow("No value in effect on 2024-06-30");
  });

  it("gives a sale line the KRA tax band the books send it under", () => {
    expect([core.etimsTaxBand("zero_rated", 0), core.etimsTaxBand(null, 1600), core.etimsTaxBand("standard", 800), core.etimsTaxBand("standard", 1400)]).toEqual(["C", "B", "E", null]);
  });

  it("builds statements and CSV with the engine's rules", () => {
    const accounts = [
      { id: "c", code: "1000", name: "Cash", type: "asset" as const },
      { id: "s", code: "4000", name: "Sales", type: "income" as const },
    ];
    const balances = core.balancesByAccount([
      { date: "2024-01-05", lines: [{ accountId: "c", amount: 700 }, { accountId: "s", amount: -700 }] },
    ]);
    expect(core.trialBalanceFromBalances(accounts, balances)).toMatchObject({ totalDebit: 700, balanced: true });
    expect(core.balanceSheetFromBalances(accounts, balances).equity[0]?.accountId).toBe("__earnings__");
    expect(core.naturalBalance("income", -700)).toBe(700);
    expect(core.toCsv([["=2+2", -5], ["a\u0000b", "x"]], [1])).toBe("'=2+2,-5\r\na\u0000b,x");
  });

  it("builds the statements of a book of 5,000 accounts", () => {
    const accounts = Array.from({ length: 5_000 }, (_, i) => ({
      id: `a${i}`,
      code: String(10_000 + i),
      name: `Account ${i}`,
      type: i % 2 === 0 ? ("asset" as const) : ("income" as const),
    }));
    const balances = Object.fromEntries(accounts.map((account, i) => [account.id, i % 2 === 0 ? 100 : -100]));
    expect(core.trialBalanceFromBalances(accounts, balances)).toMatchObject({ totalDebit: 250_000, balanced: true });
    expect(core.profitAndLossFromBalances(accounts, balances).totalIncome).toBe(250_000);
    expect(core.balanceSheetFromBalances(accounts, balances).totalAssets).toBe(250_000);
  });

  it("matches rules without regard to letter case", () => {
    const rules = [{ match: { descriptionRegex: "m-?pesa" }, priority: 1 }];
    expect(core.categorize([{ description: "Paid via MPESA", amount: -1 }, { description: "Cash", amount: 1 }], rules)).toEqual([0, null]);
  });

  it("matches rules with the module's own RE2: linear time, and RE2's dialect", () => {
    const thirtyA = { description: `${"a".repeat(30)}b`, amount: 1 };
    // Past the engine's own nested-repetition check; a backtracking engine would
    // try some 10^15 ways of sharing the a's out before giving up.
    const adjacentRepeats = { match: { descriptionRegex: `${"a*".repeat(25)}c` } };
    expect(core.categorize([thirtyA], [adjacentRepeats])).toEqual([null]);
    // Patterns the page's engine takes and RE2 refuses, natively and here: the
    // rule cannot be used, so it never matches.
    for (const [pattern, description] of [
      ["(a)\\1", "aa"],
      ["foo(?=bar)", "foobar"],
      ["(?<=foo)bar", "foobar"],
    ] as const) {
      expect(core.categorize([{ description, amount: 1 }], [{ match: { descriptionRegex: pattern } }]), pattern).toEqual([null]);
    }
    expect(core.categorize([{ description: "Bank charges", amount: -1 }], [{ match: { descriptionRegex: "\\bcharges?\\b" } }])).toEqual([0]);
  });

  it("sends errors across as messages and codes", () => {
    expect(() => coreRequest("noSuchFunction", [])).toThrow("Unknown engine function");
    expect(thrown(() => core.inclusiveTax(116, -10000))).toMatchObject({
      name: "DbError",
      message: "Rate denominator must not be zero",
      code: "INVALID_INPUT",
    });
  });
});
