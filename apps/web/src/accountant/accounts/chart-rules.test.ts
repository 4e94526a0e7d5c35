import { describe, expect, it } from "vitest";
import { PACKS } from "@/packs/packs";
import {
  CODE_USED,
  codeAfterTypeChange,
  codeProblem,
  createAccountArgs,
  ENTER_CODE,
  suggestedCode,
  taxTagChoices,
  type NewAccountValues,
} from "./chart-rules";

const codes = (...taken: string[]) => taken.map((code) => ({ code }));
const range = (from: number, to: number, step = 1) => {
  const list: string[] = [];
  for (let code = from; code <= to; code += step) list.push(String(code));
  return list;
};

describe("suggestedCode", () => {
  it.each([
    ["asset", codes(), "1000"],
    ["liability", codes(), "2000"],
    ["equity", codes(), "3000"],
    ["income", codes(), "4000"],
    ["expense", codes(), "6000"],
    ["asset", codes("1000"), "1010"],
    ["asset", codes("1000", "1010", "1030"), "1020"],
    ["expense", codes(...range(6000, 6980, 10)), "6990"],
    // Every tenth number taken up to start + 990: then every number from the start.
    ["asset", codes(...range(1000, 1990, 10)), "1001"],
    ["asset", codes(...range(1000, 1990, 10), "1001", "1002"), "1003"],
    ["asset", codes(...range(1000, 1998)), "1999"],
    ["asset", codes(...range(1000, 1999)), null],
    // Codes are text: "01000" does not hold 1000.
    ["asset", codes("01000", "1000.0"), "1000"],
  ] as const)("%s with %j taken → %j", (type, accounts, code) => {
    expect(suggestedCode(type, accounts)).toBe(code);
  });
});

describe("codeAfterTypeChange", () => {
  const chart = codes("1000", "6000");
  it.each([
    ["the expense suggestion follows the type", "6010", "asset", "1010"],
    ["the suggestion of any type follows it", "2000", "income", "4000"],
    ["an empty code takes the suggestion", "  ", "equity", "3000"],
    ["a code typed by hand is kept", "6420", "asset", "6420"],
    ["a taken code typed by hand is kept, for the check to refuse", "6000", "asset", "6000"],
  ] as const)("%s", (_name, code, type, after) => {
    expect(codeAfterTypeChange(code, type, chart)).toBe(after);
  });

  it("is empty when the new type has no free code", () => {
    expect(codeAfterTypeChange("6010", "asset", codes("6000", ...range(1000, 1999)))).toBe("");
  });
});

describe("codeProblem", () => {
  const chart = [{ code: "6000" }, { code: "6010", archived: true }];
  it.each([
    ["", ENTER_CODE],
    ["   ", ENTER_CODE],
    ["6000", CODE_USED],
    [" 6000 ", CODE_USED],
    // An archived account keeps its code.
    ["6010", CODE_USED],
    ["6020", null],
  ])("%j → %j", (code, problem) => {
    expect(codeProblem(code, chart)).toBe(problem);
  });
});

describe("createAccountArgs", () => {
  const values = (extra: Partial<NewAccountValues>): NewAccountValues => ({ type: "expense", code: " 6010 ", name: " Fuel ", taxTag: "", moneyAccount: "no", ...extra });
  it.each([
    ["trimmed, without tag or role", values({}), { code: "6010", name: "Fuel", type: "expense" }],
    ["a chosen tax tag", values({ type: "income", taxTag: "ke.turnover" }), { code: "6010", name: "Fuel", type: "income", taxTag: "ke.turnover" }],
    ["a money asset's role", values({ type: "asset", moneyAccount: "mobileMoney" }), { code: "6010", name: "Fuel", type: "asset", role: "mobileMoney" }],
    ["an asset that is no money account", values({ type: "asset", moneyAccount: "no" }), { code: "6010", name: "Fuel", type: "asset" }],
    // A choice left from when the type was an asset is not sent for another type.
    ["no role for another type", values({ type: "liability", moneyAccount: "bank" }), { code: "6010", name: "Fuel", type: "liability" }],
  ] as const)("%s", (_name, given, args) => {
    expect(createAccountArgs(given)).toEqual(args);
  });
});

describe("taxTagChoices", () => {
  it("offers the Kenyan template's distinct tags in its order", () => {
    const ke = PACKS.find((pack) => pack.id === "ke")!;
    expect(taxTagChoices(ke.chartOfAccounts)).toEqual([
      { value: "ke.vat.input", label: "VAT on purchases" },
      { value: "ke.vat.withheld", label: "VAT withheld by customers" },
      { value: "ke.vat.output", label: "VAT on sales" },
      { value: "ke.turnover", label: "Sales for turnover tax" },
      { value: "ke.rental", label: "Rent received" },
    ]);
  });

  it("offers nothing for a template without tags", () => {
    expect(taxTagChoices([{ code: "1000", name: "Cash", type: "asset" }])).toEqual([]);
  });
});
