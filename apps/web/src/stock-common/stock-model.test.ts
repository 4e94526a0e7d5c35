import { describe, expect, it } from "vitest";
import { formatQuantity, readQuantity, signedQuantity, stockLevel } from "./stock-model";

describe("stock model", () => {
  it.each([
    ["12", 12],
    [" 2.5 ", 2.5],
    ["2,5", 2.5],
    ["1 250", 1250],
    ["0.125", 0.125],
    ["0.1255", null],
    ["-1", null],
    ["1e3", null],
    ["", null],
    ["2,5,1", null],
  ])("reads %j as %j", (text, expected) => {
    expect(readQuantity(text)).toBe(expected);
  });

  it("grades levels: below zero oversold, zero out, at the reorder level low", () => {
    expect([stockLevel(-2, 5), stockLevel(0, null), stockLevel(5, 5), stockLevel(6, 5), stockLevel(1, null)]).toEqual([
      "oversold",
      "out",
      "low",
      "ok",
      "ok",
    ]);
  });

  it("signs movements by direction and leaves a change of cost at zero", () => {
    expect([signedQuantity("purchase", 3), signedQuantity("transfer_out", 3), signedQuantity("revalue", 3)]).toEqual([3, -3, 0]);
  });

  it("shows at most three decimals, in each book's own locale", () => {
    expect(formatQuantity(1234.5678)).toBe("1,234.568");
    // Locales asked in turn each keep their own separators.
    expect([formatQuantity(1234.5, "de-DE"), formatQuantity(1234.5, "en-KE"), formatQuantity(1234.5, "de-DE")]).toEqual(["1.234,5", "1,234.5", "1.234,5"]);
  });
});
