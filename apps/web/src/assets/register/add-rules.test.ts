import { describe, expect, it } from "vitest";
import { addAssetInput, checkAddForm, emptyAddForm, fundingChoices, type AddForm } from "./add-rules";

const START = "2024-01-01";
const bought = (extra: Partial<AddForm>): AddForm => ({ ...emptyAddForm("2024-03-10", "cls-pc"), name: "Laptop", cost: 100_000, fundingAccount: "a-bank", ...extra });
const owned = (extra: Partial<AddForm>): AddForm => bought({ owned: true, fundingAccount: "", boughtOn: "2022-05-01", ...extra });

describe("the add asset checks", () => {
  it.each([
    ["a bought asset", bought({}), {}],
    ["no name", bought({ name: "  " }), { name: "Enter a name." }],
    ["no class", bought({ classId: "" }), { classId: "Choose a class." }],
    ["no cost", bought({ cost: null }), { cost: "Enter what it cost." }],
    ["a cost of nothing", bought({ cost: 0 }), { cost: "Enter what it cost." }],
    ["residual above cost", bought({ residual: 100_001 }), { residual: "Residual value can't be more than the cost." }],
    ["residual equal to cost", bought({ residual: 100_000 }), {}],
    ["not paid from anywhere", bought({ fundingAccount: "" }), { fundingAccount: "Choose how it was paid for." }],
    ["an owned asset with its depreciation", owned({ openingDepreciation: 40_000, depreciatedTo: "2023-12-31" }), {}],
    ["owned but bought on the start day", owned({ boughtOn: START }), { boughtOn: "An asset you already owned was bought before your books start." }],
    ["depreciation above cost less residual", owned({ residual: 10_000, openingDepreciation: 90_001, depreciatedTo: "2023-12-31" }), { openingDepreciation: "More than the cost less residual value." }],
    ["depreciation without its date", owned({ openingDepreciation: 5_000 }), { depreciatedTo: "Pick the date this depreciation runs to." }],
    ["depreciated to before the purchase", owned({ openingDepreciation: 5_000, depreciatedTo: "2022-04-30" }), { depreciatedTo: "Between the purchase date and the day before your books start." }],
    ["depreciated to the start day", owned({ openingDepreciation: 5_000, depreciatedTo: START }), { depreciatedTo: "Between the purchase date and the day before your books start." }],
  ])("%s", (_name, form, errors) => expect(checkAddForm(form, START)).toEqual(errors));

  it("without a start date only the order of the dates is checked", () => {
    expect(checkAddForm(owned({ boughtOn: "2024-02-01", openingDepreciation: 1, depreciatedTo: "2024-02-29" }), null)).toEqual({});
  });
});

describe("the createAsset input", () => {
  it("sends blank texts as null, and no opening figures or date for a bought asset", () => {
    const input = addAssetInput(bought({ name: " Laptop ", tag: " ", serial: " SN-1 ", openingDepreciation: 5_000, depreciatedTo: "2024-01-31" }));
    expect(input).toMatchObject({ name: "Laptop", tag: null, serial: "SN-1", notes: null, branch: null, opening: false, openingDepreciation: 0, depreciatedTo: null, fundingAccount: "a-bank", billLineReference: null, custodianEmployee: null });
  });

  it("an owned asset has no funding account, and keeps its depreciation to date and who holds it", () => {
    const input = addAssetInput(owned({ fundingAccount: "a-bank", openingDepreciation: 40_000, depreciatedTo: "2023-12-31", branch: "br-1", custodian: "emp-3" }));
    expect(input).toMatchObject({ opening: true, fundingAccount: null, openingDepreciation: 40_000, depreciatedTo: "2023-12-31", branch: "br-1", custodianEmployee: "emp-3" });
  });
});

describe("paid from", () => {
  it("offers money accounts first, then liabilities on credit, leaving archived and other accounts out", () => {
    const choices = fundingChoices([
      { id: "l", code: "2100", name: "Bank loan", type: "liability" },
      { id: "b", code: "1010", name: "Equity Bank", type: "asset", role: "bank" },
      { id: "x", code: "1020", name: "Old till", type: "asset", role: "cash", archived: true },
      { id: "s", code: "5000", name: "Rent", type: "expense" },
      { id: "m", code: "1030", name: "M-Pesa", type: "asset", role: "mobileMoney" },
    ]);
    expect(choices.map((c) => [c.value, c.group])).toEqual([["b", "Money accounts"], ["m", "Money accounts"], ["l", "On credit or a loan"]]);
  });
});
