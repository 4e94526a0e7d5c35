// The summary lines of the VAT files and the worksheets, with counts in the singular
// and plural and the lines that show only when they have something to say.
import type { TaxWorkingResult } from "@/wasm/tax";
import { incomeTaxSummary, mriSummary, sectionBSummary, sectionDSummary, sectionFSummary, totSummary } from "./summaries";
import type { VatSales } from "./vat-files";

const money = (minor: number) => `KSh ${(minor / 100).toFixed(2)}`;
const applyRate = (minor: number, rateBps: number) => Math.round((minor * rateBps) / 10_000);

function sales(parts: Partial<VatSales>): VatSales {
  return { rows: [], sectionB: { count: 0, net: 0 }, sectionD: { count: 0, net: 0 }, withoutPin: 0, withoutPinRates: [], zeroRated: 0, exempt: 0, ...parts };
}

describe("VAT file summaries", () => {
  it.each([
    [sales({}), ["No sales to customers with a KRA PIN."]],
    [sales({ sectionB: { count: 1, net: 200_000 } }), ["1 sale to customers with a KRA PIN, KSh 2000.00 before VAT."]],
    [
      sales({ sectionB: { count: 3, net: 50 }, withoutPin: 1_500, zeroRated: 700, exempt: -300 }),
      [
        "3 sales to customers with a KRA PIN, KSh 0.50 before VAT.",
        "Type KSh 15.00 as sales to customers not registered for VAT.",
        "Zero-rated KSh 7.00",
        "Exempt KSh -3.00",
      ],
    ],
  ])("Section B of %o", (figures, lines) => {
    expect(sectionBSummary(figures, money, applyRate)).toEqual(lines);
  });

  // Two sales of 3.16 without a PIN: each carries 0.51 VAT (0.5056 rounded), 1.02
  // in all, where iTax works 16% of the 6.32 typed out as 1.01.
  it.each([
    [[{ rateBps: 1600, net: 632, vat: 102 }], ["iTax works out KSh 1.01 VAT on that, where these sales' own VAT adds up to KSh 1.02 (each sale rounded on its own): the return's VAT payable comes KSh 0.01 below this working's."]],
    [[{ rateBps: 1600, net: 3_009, vat: 480 }], ["iTax works out KSh 4.81 VAT on that, where these sales' own VAT adds up to KSh 4.80 (each sale rounded on its own): the return's VAT payable comes KSh 0.01 above this working's."]],
    [[{ rateBps: 1600, net: 10_000, vat: 1_600 }], []],
  ])("says what iTax makes of the typed total when each sale's rounding differs: %o", (rates, extra) => {
    const figures = sales({ withoutPin: rates[0]!.net, withoutPinRates: rates });
    expect(sectionBSummary(figures, money, applyRate).slice(2)).toEqual(extra);
  });

  it("Section D counts only its own sales", () => {
    expect(sectionDSummary(sales({ sectionB: { count: 4, net: 9 }, sectionD: { count: 2, net: 1_000 } }), money)).toEqual([
      "2 sales to customers with a KRA PIN, KSh 10.00 before VAT.",
    ]);
  });

  it.each([
    [0, 0, 0, 0, ["0 purchases, KSh 0.00 input VAT."]],
    [1, 1_600, 1, 800, ["1 purchase, KSh 16.00 input VAT.", "1 purchase with KSh 8.00 VAT left out: no eTIMS invoice or supplier PIN yet."]],
    [2, 3_200, 3, 100, ["2 purchases, KSh 32.00 input VAT.", "3 purchases with KSh 1.00 VAT left out: no eTIMS invoice or supplier PIN yet."]],
  ])("Section F with %i rows and %i VAT, %i left out", (count, inputVat, leftCount, leftVat, lines) => {
    const rows = Array.from({ length: count }, () => ({ supplierPin: "", supplierName: "", invoiceDate: "", invoiceNumber: "", taxable: 0, vat: 0 }));
    expect(sectionFSummary({ rows, inputVat, leftOut: { count: leftCount, vat: leftVat } }, money)).toEqual(lines);
  });
});

const result = (lines: TaxWorkingResult["lines"]): TaxWorkingResult => ({ title: "", period: { to: "2026-03-31" }, lines, warnings: [], usesUnverifiedRules: false });

describe("worksheet summaries", () => {
  it("take the working's figure lines and its result line", () => {
    const tot = result([
      { label: "Gross turnover for the period", amount: 1_000_000 },
      { label: "TOT rate", amount: null, note: "1.5%" },
      { label: "TOT payable", amount: 15_000, emphasis: true },
    ]);
    expect(totSummary(tot, money)).toEqual(["Gross sales KSh 10000.00, TOT KSh 150.00."]);
    const mri = result([
      { label: "Residential rent received", amount: 0 },
      { label: "MRI rate", amount: null },
      { label: "MRI payable", amount: 0, emphasis: true },
    ]);
    expect(mriSummary(mri, money)).toEqual(["Rent received KSh 0.00, MRI KSh 0.00."]);
  });

  it("falls back to the last line when none is emphasised", () => {
    const tax = result([
      { label: "Net business profit", amount: 500_000 },
      { label: "Estimated income tax", amount: 12_345 },
    ]);
    expect(incomeTaxSummary(tax, 480_000, money)).toEqual(["Profit KSh 4800.00, estimated tax KSh 123.45."]);
  });
});
