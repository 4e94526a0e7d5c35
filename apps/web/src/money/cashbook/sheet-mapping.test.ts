import { describe, expect, it } from "vitest";
import { sheetMappingFromRoles, sheetRolesFromMapping, type SheetRole } from "./sheet-mapping";
import type { CashBookDirection } from "@/wasm/importers";

describe("the cash book column mapper", () => {
  // Each case is a row of roles by column; the first failing check is the one shown.
  const cases: { name: string; roles: SheetRole[]; direction?: CashBookDirection; message: string | null }[] = [
    { name: "one role twice", roles: ["date", "description", "amount", "amount"], message: 'Only one column can be "Amount".' },
    { name: "a repeat is told before a missing date", roles: ["description", "category", "category"], message: 'Only one column can be "Category".' },
    { name: "no date", roles: ["description", "amount"], message: "Choose which column has the date." },
    { name: "nothing says what a row was", roles: ["date", "amount", "balance"], message: "Choose which column says what each row was." },
    { name: "a category alone says what a row was", roles: ["date", "category", "amount"], message: null },
    { name: "a counterparty alone says what a row was", roles: ["date", "counterparty", "amount"], message: null },
    { name: "no amount", roles: ["date", "description", "balance"], message: "Choose an Amount column, or both a Money in and a Money out column." },
    { name: "money in without money out", roles: ["date", "description", "moneyIn"], message: "Choose an Amount column, or both a Money in and a Money out column." },
    { name: "amount and money in together", roles: ["date", "description", "amount", "moneyIn"], message: "Use either one Amount column or Money in + Money out, not both." },
    { name: "the category decides without a category", roles: ["date", "description", "amount"], direction: "category", message: "Choose the Category column, or say which way the amounts go." },
    { name: "the category decides with one", roles: ["date", "description", "amount", "category"], direction: "category", message: null },
    { name: "split columns need no direction", roles: ["date", "description", "moneyIn", "moneyOut"], direction: "category", message: null },
    { name: "a Dr/Cr column without an amount", roles: ["date", "description", "moneyIn", "moneyOut", "marker"], message: "A Dr/Cr column signs one Amount column. Choose an Amount column for it." },
    { name: "a Dr/Cr column beside its amount", roles: ["date", "description", "amount", "marker"], message: null },
    { name: "two Dr/Cr columns, read either way", roles: ["date", "description", "amount", "marker", "markerOut"], message: 'Only one column can be "Dr/Cr".' },
    { name: "a Dr/Cr column read a bank's way without an amount", roles: ["date", "description", "moneyIn", "moneyOut", "markerOut"], message: "A Dr/Cr column signs one Amount column. Choose an Amount column for it." },
  ];
  it.each(cases)("$name", ({ roles, direction = "signed", message }) => {
    const answer = sheetMappingFromRoles(roles, 2, direction);
    expect(answer.ok ? null : answer.message).toBe(message);
  });

  it("gives the columns, the header row and the direction only with one amount column, and shows them again as roles", () => {
    const roles: SheetRole[] = ["ignore", "date", "description", "category", "amount", "balance", "marker"];
    const answer = sheetMappingFromRoles(roles, 3, "out");
    expect(answer).toEqual({ ok: true, mapping: { headerRow: 3, date: 1, description: 2, category: 3, amount: 4, balance: 5, marker: 6, direction: "out" } });
    expect(answer.ok && sheetRolesFromMapping(answer.mapping, 7)).toEqual(roles);
    // A Dr/Cr column read a bank's way, and markers inside the amounts as the guess offered them.
    const bankWay: SheetRole[] = ["date", "description", "amount", "markerOut"];
    const marked = sheetMappingFromRoles(bankWay, 0, "signed");
    expect(marked).toEqual({ ok: true, mapping: { headerRow: 0, date: 0, description: 1, amount: 2, marker: 3, markerDrOut: true, direction: "signed" } });
    expect(marked.ok && sheetRolesFromMapping(marked.mapping, 4)).toEqual(bankWay);
    const inCells = sheetMappingFromRoles(["date", "description", "amount"], 0, "signed", true);
    expect(inCells.ok && inCells.mapping.markerDrOut).toBe(true);
    const split = sheetMappingFromRoles(["date", "counterparty", "moneyIn", "moneyOut"], 0, "in");
    expect(split.ok && split.mapping).toEqual({ headerRow: 0, date: 0, counterparty: 1, moneyIn: 2, moneyOut: 3 });
  });
});
