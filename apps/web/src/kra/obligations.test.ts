// Obligation kinds read from KRA's names, first rule first, and the plain labels.
import { obligationKind, obligationLabel, obligationsCountText, type ObligationKind } from "./obligations";

describe("the kind of an obligation", () => {
  it.each<[string, ObligationKind]>([
    ["Turnover Tax", "tot"],
    ["Income Tax - Turnover Tax", "tot"],
    ["Monthly Rental Income", "mri"],
    ["Income Tax - Rent Income (MRI)", "mri"],
    ["Income Tax - Rental  Income", "mri"],
    ["MRI", "mri"],
    ["Rental Services", "other"],
    ["Withholding Income Tax", "withholding"],
    ["Income Tax - PAYE", "paye"],
    ["Payer", "other"],
    ["Value Added Tax (VAT)", "vat"],
    ["VAT", "vat"],
    ["VAT on Imported Services", "other"],
    ["Innovative taxes", "other"],
    ["Income Tax - Company", "incomeCompany"],
    ["Income Tax - Corporation", "incomeCompany"],
    ["Income Tax - Non-Individual", "incomeCompany"],
    ["Income Tax - Non Individual", "incomeCompany"],
    ["Income Tax - Resident Individual", "incomeIndividual"],
    ["Income Tax - Partnership", "incomeIndividual"],
    ["Excise Duty", "other"],
  ])("%s is %s", (name, kind) => {
    expect(obligationKind(name)).toBe(kind);
  });

  it("labels known kinds plainly and keeps KRA's own name for the rest", () => {
    expect(obligationLabel({ name: "Income Tax - Resident Individual" })).toBe("Income tax: yearly return on your profit");
    expect(obligationLabel({ name: "Turnover Tax" })).toBe("Turnover Tax: monthly, a share of your sales");
    expect(obligationLabel({ name: "VAT on Imported Services" })).toBe("VAT on Imported Services");
    expect([0, 1, 4].map(obligationsCountText)).toEqual([
      "KRA lists no taxes on this PIN yet.",
      "KRA has 1 tax on your PIN:",
      "KRA has 4 taxes on your PIN:",
    ]);
  });
});
