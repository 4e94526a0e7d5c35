import { describe, expect, it } from "vitest";
import { fiscalMonths, type Budget, type ChartAccount } from "../budget-model";
import { budgetDocument, budgetTemplate, gridFromRows } from "./budget-files";

const months = fiscalMonths(2026, "07-01");
const header = ["account_code", "branch", ...months].join(",");

const accounts: ChartAccount[] = [
  { id: "a10", code: "10", name: "Fees", type: "income" },
  { id: "a9", code: "9", name: "Sales", type: "income" },
  { id: "x", code: "6100", name: "Rent", type: "expense" },
  { id: "old", code: "6900", name: "Old", type: "expense", archived: true },
  { id: "bank", code: "1000", name: "Bank", type: "asset" },
];

const budget: Budget = {
  id: "v1",
  familyId: "v1",
  name: "Plan",
  year: 2026,
  version: 3,
  versionSeries: "",
  approvalEpoch: 0,
  status: "draft",
  fiscalStart: "07-01",
  note: null,
  lines: [
    { accountId: "x", month: "2026-07", branch: "b2", amount: 100 },
    { accountId: "x", month: "2026-08", branch: null, amount: 200 },
    { accountId: "a10", month: "2027-06", branch: null, amount: 5 },
    { accountId: "a9", month: "2026-07", branch: null, amount: 7 },
    { accountId: "a9", month: "2026-08", branch: "b1", amount: 0 },
  ],
};

describe("the template and the export", () => {
  it("writes every open income then expense account by code with an empty branch and zeros", () => {
    const file = budgetTemplate(budget, accounts);
    expect(file.name).toBe("budget-template-2026.csv");
    const zeros = Array(12).fill("0").join(",");
    expect(file.text).toBe(`${header}\r\n9,,${zeros}\r\n10,,${zeros}\r\n6100,,${zeros}\r\n`);
  });

  it("has one row per account and branch with a figure, by code (numbers in order) then branch, with totals", () => {
    const doc = budgetDocument(budget, accounts);
    expect(doc.kind).toBe("report.budget");
    expect(doc.title).toBe("Plan FY 2026/27 v3");
    const table = doc.tables[0]!;
    expect(table.columns.map((column) => column.label)).toEqual(["account_code", "account", "branch", ...months, "total"]);
    expect(table.rows.map((row) => row.cells.slice(0, 3).concat(row.cells.slice(-1)))).toEqual([
      ["9", "Sales", "", 7],
      ["10", "Fees", "", 5],
      ["6100", "Rent", "", 200],
      ["6100", "Rent", "b2", 100],
    ]);
    expect(table.rows[1]!.cells[14]).toBe(5);
  });
});

describe("reading an imported sheet", () => {
  const row = (code: string, branch: string, first: string) => [code, branch, first, ...Array(11).fill("")];

  it("finds the header below a title, in any case and order, and turns amounts into minor units", () => {
    const rows = [
      ["Plan for the year"],
      [],
      ["BRANCH", ...months, " Account_Code "],
      ["", ...Array(12).fill("1"), ""],
      ["b1", "1,250.5", ...Array(11).fill(""), " 4000 "],
      ["", "-3", "+2.005", " 12 000 ", "x1", "", "", "", "", "", "", "", "", "6100"],
    ];
    const lines = gridFromRows(rows, months, 2).split("\r\n");
    expect(lines[0]).toBe(header);
    // The row without an account code is skipped; a thousands comma and spaces go.
    expect(lines[1]).toBe(`4000,b1,125050,${Array(11).fill("0").join(",")}`);
    // Half a minor unit rounds away from zero; text that is no number goes on for the engine to refuse.
    expect(lines[2]).toBe(`6100,,-300,201,1200000,x1,${Array(8).fill("0").join(",")}`);
    expect(lines).toHaveLength(4);
  });

  it("refuses a sheet without account_code and names a missing column", () => {
    expect(() => gridFromRows([["code", "branch"]], months, 2)).toThrow("Use the budget template's headers");
    expect(() => gridFromRows([["account_code", ...months]], months, 2)).toThrow("Add the branch column from the template");
    expect(() => gridFromRows([["account_code", "branch", ...months.slice(1)]], months, 2)).toThrow("Add the 2026-07 column from the template");
  });

  it("quotes cells that hold commas or quotes, so the engine reads them as one cell", () => {
    const text = gridFromRows([["account_code", "branch", ...months], row('4,0"0', "", "1")], months, 0);
    expect(text.split("\r\n")[1]).toBe(`"4,0""0",,1,${Array(11).fill("0").join(",")}`);
  });
});
