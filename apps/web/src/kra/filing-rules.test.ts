// Filing from the tax screen: which working files what, the PIN it files with,
// where a filing stands, the TOT figures and the estimate-differs sentence.
import type { KraPin, KraStatus } from "./kra-gateway";
import { estimateDiffersText, filingOffer, filingPin, filingRecordOf, filingState, returnPeriod, totFigures, TURNOVER_UNKNOWN, type WorkingResultLike } from "./filing-rules";

const pin = (value: string, state: KraPin["state"]): KraPin => ({ pin: value, name: "", state, verifiedAt: null });
const status = (products: KraStatus["products"], pins: KraPin[] = []): KraStatus => ({ enabled: true, products, pins, environment: "production" });
const result = (...amounts: (number | null)[]): WorkingResultLike => ({ title: "VAT", lines: amounts.map((amount, index) => ({ label: `Line ${index}`, amount })) });

describe("which return a working may file", () => {
  const both = status(["tot", "nil"]);
  it.each([
    ["TOT when the gateway offers it", { workingId: "ke.tot", status: both, result: result(500), periodIncome: null }, { kind: "tot" }],
    ["no TOT without the product", { workingId: "ke.tot", status: status(["nil"]), result: result(500), periodIncome: null }, null],
    ["TOT needs an enabled gateway", { workingId: "ke.tot", status: { ...both, enabled: false }, result: null, periodIncome: null }, null],
    ["a nil VAT return when every line is null or 0", { workingId: "ke.vat", status: both, result: result(0, null, 0), periodIncome: null }, { kind: "nil", obligationCode: "5" }],
    ["no nil VAT return with a figure", { workingId: "ke.vat", status: both, result: result(0, 1), periodIncome: null }, null],
    ["no nil return for a working that failed", { workingId: "ke.vat", status: both, result: null, periodIncome: null }, null],
    ["a nil MRI return", { workingId: "ke.mri", status: both, result: result(null), periodIncome: null }, { kind: "nil", obligationCode: "8" }],
    ["a nil income tax return on no income, whatever the lines", { workingId: "ke.income-tax", status: both, result: result(-5_000), periodIncome: 0 }, { kind: "nil", obligationCode: "1" }],
    ["no nil income tax return with income", { workingId: "ke.income-tax", status: both, result: result(0), periodIncome: 100 }, null],
    ["no nil income tax return while the income is unknown", { workingId: "ke.income-tax", status: both, result: result(0), periodIncome: null }, null],
    ["no nil return without the product", { workingId: "ke.vat", status: status(["tot"]), result: result(0), periodIncome: null }, null],
    ["nothing for other workings", { workingId: "za.vat201", status: both, result: result(0), periodIncome: null }, null],
  ])("%s", (_name, input, offer) => {
    expect(filingOffer(input)).toEqual(offer);
  });
});

describe("the PIN a return is filed with", () => {
  it.each<[string, KraPin[], string | null, string | null, boolean]>([
    ["the verified PIN equal to the profile's", [pin("A111111111A", "verified"), pin("A012345678B", "verified")], "a012 345 678b", "A012345678B", false],
    ["else the only verified PIN", [pin("A111111111A", "verified")], "A012345678B", "A111111111A", false],
    ["none among several verified PINs", [pin("A111111111A", "verified"), pin("A222222222A", "verified")], "A012345678B", null, false],
    ["the profile's PIN in review beside the single verified one", [pin("A012345678B", "review"), pin("A111111111A", "verified")], "A012345678B", "A111111111A", true],
    ["the profile's PIN in review beside two verified ones", [pin("A012345678B", "review"), pin("A111111111A", "verified"), pin("A222222222A", "verified")], "A012345678B", null, true],
    ["another PIN in review and none verified", [pin("A111111111A", "review")], null, null, true],
    ["another PIN in review beside a verified one", [pin("A111111111A", "review"), pin("A012345678B", "verified")], "A012345678B", "A012345678B", false],
    ["no PINs", [], "A012345678B", null, false],
  ])("%s", (_name, pins, profile, expected, beingChecked) => {
    expect(filingPin(status(["tot"], pins), profile)).toEqual({ pin: expected, beingChecked });
  });
});

describe("where a filing stands", () => {
  const ready = { pin: "A012345678B", beingChecked: false };
  it.each([
    ["filed whatever else", { filed: true, fullTo: "2026-03-31", today: "2026-03-10", pin: ready }, "filed"],
    ["not ended on the period's last day", { filed: false, fullTo: "2026-03-31", today: "2026-03-31", pin: ready }, "not-ended"],
    ["ready the day after", { filed: false, fullTo: "2026-03-31", today: "2026-04-01", pin: ready }, "ready"],
    ["review while the only PIN is checked", { filed: false, fullTo: "2026-03-31", today: "2026-04-01", pin: { pin: null, beingChecked: true } }, "review"],
    ["ready with a verified PIN while another is checked", { filed: false, fullTo: "2026-03-31", today: "2026-04-01", pin: { ...ready, beingChecked: true } }, "ready"],
    ["needs a PIN", { filed: false, fullTo: "2026-03-31", today: "2026-04-01", pin: { pin: null, beingChecked: false } }, "needs-pin"],
  ])("%s", (_name, input, state) => {
    expect(filingState(input)).toBe(state);
  });

  it("files the month and year of the period's last day", () => {
    expect(returnPeriod("2026-02-28")).toEqual({ period: "2026-02", month: "02", year: "2026" });
  });
});

describe("TOT figures and what iTax said", () => {
  const tot = (gross: number | null, tax: number | null): WorkingResultLike => ({
    title: "Turnover tax",
    lines: [
      { label: "Gross turnover (sales)", amount: gross },
      { label: "Rate", amount: null, note: "1.5%" },
      { label: "Turnover tax", amount: tax, emphasis: true },
    ],
  });

  it("takes the gross turnover line and the emphasised line, and refuses what is missing or negative", () => {
    expect(totFigures(tot(10_000_000, 150_000))).toEqual({ grossTurnover: 10_000_000, estimate: 150_000, problem: null });
    expect(totFigures(tot(0, 0)).problem).toBeNull();
    expect(totFigures(tot(-1, 0)).problem).toBe(TURNOVER_UNKNOWN);
    expect(totFigures(tot(null, 0)).problem).toBe(TURNOVER_UNKNOWN);
    expect(totFigures(tot(100, null)).problem).toBe(TURNOVER_UNKNOWN);
    expect(totFigures({ title: "x", lines: [{ label: "Sales", amount: 5, emphasis: true }] }).problem).toBe(TURNOVER_UNKNOWN);
    expect(totFigures(null).problem).toBe(TURNOVER_UNKNOWN);
  });

  it("says the estimate differs only beyond 100 minor units", () => {
    const money = (amount: number) => `KSh ${amount / 100}`;
    expect(estimateDiffersText(150_000, 150_100, money)).toBeNull();
    expect(estimateDiffersText(150_000, 149_900, money)).toBeNull();
    expect(estimateDiffersText(150_000, 150_101, money)).toBe("Our estimate was KSh 1500; iTax worked out KSh 1501.01. iTax's figure is the one to pay.");
    expect(estimateDiffersText(null, 1, money)).toBeNull();
    expect(estimateDiffersText(1, null, money)).toBeNull();
  });

  it("records a nil filing without TOT figures and a TOT filing with them", () => {
    const figures = { grossTurnover: 10_000_000, estimate: 150_000, problem: null };
    const base = { fullTo: "2026-03-31", pin: "A012345678B", figures, filedAt: "2026-04-02T08:00:00.000Z", sandbox: true };
    expect(filingRecordOf({ ...base, workingId: "ke.vat", offer: { kind: "nil", obligationCode: "5" }, answer: { ackNumber: "KRA1" } })).toEqual({
      workingId: "ke.vat", kind: "nil", obligationCode: "5", period: "2026-03", pin: "A012345678B", ackNumber: "KRA1", prn: null,
      grossTurnover: null, estimate: null, computedTax: null, utilizedCredit: null, taxPayable: null, filedAt: "2026-04-02T08:00:00.000Z", sandbox: true,
    });
    const filed = filingRecordOf({ ...base, workingId: "ke.tot", offer: { kind: "tot" }, answer: { ackNumber: "KRA2", prn: "P1", computedTax: 150_000, utilizedCredit: 0, taxPayable: 150_000 } });
    expect([filed.kind, filed.obligationCode, filed.grossTurnover, filed.estimate, filed.prn, filed.taxPayable]).toEqual(["tot", null, 10_000_000, 150_000, "P1", 150_000]);
  });
});
