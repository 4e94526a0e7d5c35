import type { Account } from "./categories";
import { defaultVatOn, rateLabel, sentVat, vatDescription, vatSettings } from "./vat";

vi.mock("@/wasm/core", () => ({
  core: {
    vatRateChoices: (pack: string, date: string) => {
      if (pack === "ke") return [{ class: "standard", rateBps: date < "2021-01-01" ? 1400 : 1600 }, { class: "reduced", rateBps: 800 }];
      if (pack === "za") return [{ class: "standard", rateBps: 1500 }];
      throw new Error(`No value in effect on ${date}`);
    },
    inclusiveTax: (gross: number, rate: number) => Math.round((gross * rate) / (10_000 + rate)),
  },
}));

const acct = (type: Account["type"], role?: string, taxTag?: string): Account => ({ id: "a", code: "1", name: "A", type, role, taxTag });

describe("VAT on recorded money", () => {
  it("offers the rate of the book's day, Kenya's reduced rate, and nothing when not registered", () => {
    const ke = vatSettings({ packId: "ke", vatRegistered: true, today: "2024-05-01" });
    expect(ke.classes.map((option) => [option.value, option.label, option.rateBps])).toEqual([
      ["standard", "16%", 1600],
      ["reduced", "8%", 800],
      ["zero_rated", "Zero-rated", 0],
      ["exempt", "Exempt", 0],
    ]);
    expect(vatSettings({ packId: "ke", vatRegistered: true, today: "2020-06-01" }).classes[0]!.label).toBe("14%");
    expect(vatSettings({ packId: "za", vatRegistered: true, today: "2024-05-01" }).classes.map((option) => option.value)).toEqual([
      "standard",
      "zero_rated",
      "exempt",
    ]);
    expect(vatSettings({ packId: "ng", vatRegistered: true, today: "2024-05-01" }).registered).toBe(false);
    expect(vatSettings({ packId: "ke", vatRegistered: false, today: "2024-05-01" }).registered).toBe(false);
    expect(rateLabel(1450)).toBe("14.5%");
  });

  it("sends the class and its rate only while the switch is on in a registered book", () => {
    const ke = vatSettings({ packId: "ke", vatRegistered: true, today: "2024-05-01" });
    expect(sentVat(ke, true, "standard")).toEqual({ class: "standard", rateBps: 1600 });
    expect(sentVat(ke, true, "exempt")).toEqual({ class: "exempt", rateBps: 0 });
    expect(sentVat(ke, false, "standard")).toBeNull();
    expect(sentVat(vatSettings({ packId: "ke", vatRegistered: false, today: "2024-05-01" }), true, "standard")).toBeNull();
  });

  it.each([
    ["unregistered book", false, acct("income", "sales"), "in", false, false],
    ["no category", true, undefined, "in", false, false],
    ["money in to sales", true, acct("income", "sales"), "in", false, true],
    ["money in to a turnover tag", true, acct("income", undefined, "ke.turnover"), "in", false, true],
    ["money in to other income", true, acct("income"), "in", false, false],
    ["money out on an income account", true, acct("income", "sales"), "out", false, false],
    ["money out on a cost with evidence", true, acct("expense"), "out", true, true],
    ["money out on a cost without evidence", true, acct("expense"), "out", false, false],
    ["money out on an asset with evidence", true, acct("asset"), "out", true, true],
    ["money out to a loan", true, acct("liability"), "out", true, false],
  ] as const)("the switch starts off or on: %s", (_, registered, category, direction, hasEvidence, on) => {
    expect(defaultVatOn({ registered, category, direction, hasEvidence })).toBe(on);
  });

  it("says how much of the amount is VAT", () => {
    const money = (minor: number) => `KSh ${minor / 100}`;
    expect(vatDescription({ value: "standard", label: "16%", rateBps: 1600 }, 11_600, money)).toBe("KSh 16 of this is VAT at 16%.");
    expect(vatDescription({ value: "exempt", label: "Exempt", rateBps: 0 }, 11_600, money)).toBe("Exempt.");
  });
});
