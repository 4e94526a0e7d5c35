import { describe, expect, it } from "vitest";
import { roleLabel, taxTagLabel } from "./account-labels";

describe("taxTagLabel", () => {
  it.each([
    ["ke.vat.input", "VAT on purchases"],
    ["ke.vat.output", "VAT on sales"],
    ["ke.vat.withheld", "VAT withheld by customers"],
    ["ke.turnover", "Sales for turnover tax"],
    ["ke.rental", "Rent received"],
    ["za.vat", "VAT"],
    ["tot", "Turnover tax"],
    ["ke.mri", "Rental income tax"],
    // No fixed label: runs of dots and underscores become one space.
    ["ke.excise__duty.goods", "Excise duty goods"],
    // Only a two-letter prefix is a pack's.
    ["kra.vat", "Kra vat"],
  ])("%s reads %j", (tag, label) => {
    expect(taxTagLabel(tag)).toBe(label);
  });
});

describe("roleLabel", () => {
  it.each([
    ["vatWithheldByCustomers", "VAT withheld by customers"],
    ["mobileMoney", "Mobile money"],
    ["whtPayable", "Withholding tax payable"],
    ["payePayable", "PAYE payable"],
    ["nssfPayable", "NSSF payable"],
    ["shifPayable", "SHIF payable"],
    ["nitaPayable", "NITA payable"],
    ["vatInput", "VAT input"],
    ["cash", "Cash"],
  ])("%s reads %j", (role, label) => {
    expect(roleLabel(role)).toBe(label);
  });
});
