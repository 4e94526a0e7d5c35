import { describe, expect, it } from "vitest";
import type { ConsolidatedLine } from "../group-types";
import { codeNames, debitCredit, eliminationRows, eliminationTotals, entityAmount, shownCode } from "./report-rules";

const line = (code: string, name: string, signed: number): ConsolidatedLine => ({
  code,
  name,
  type: "asset",
  cashFlow: "operating",
  signed,
  amount: Math.abs(signed),
  entities: [{ entityId: "parent", signed }],
  eliminations: 0,
  sources: [],
});

describe("elimination lines", () => {
  const names = codeNames({ trialBalance: { rows: [line("1300", "Owed by Duka", 0), line("~icdiff", "Intercompany differences", 0)], totalDebit: 0, totalCredit: 0, balanced: true } });

  it("splits each line into its debit or credit and names it by the report's own lines", () => {
    const rows = eliminationRows({ lines: [{ code: "2300", signed: 45_000 }, { code: "1300", signed: -50_000 }, { code: "~icdiff", signed: 5_000 }] }, names);
    expect(rows).toEqual([
      { code: "2300", name: "2300", debit: 45_000, credit: 0 },
      { code: "1300", name: "Owed by Duka", debit: 0, credit: 50_000 },
      { code: "~icdiff", name: "Intercompany differences", debit: 5_000, credit: 0 },
    ]);
    expect(eliminationTotals(rows)).toEqual({ debit: 50_000, credit: 50_000 });
    expect(rows.map((row) => shownCode(row.code))).toEqual(["2300", "1300", ""]);
  });

  it.each([
    [1_500, { debit: 1_500, credit: 0 }],
    [-1_500, { debit: 0, credit: 1_500 }],
    [0, { debit: 0, credit: 0 }],
  ])("%d is %j", (signed, columns) => {
    expect(debitCredit(signed)).toEqual(columns);
  });

  it("gives a company's amount on a line, none as zero", () => {
    expect(entityAmount(line("1", "x", 700), "parent")).toBe(700);
    expect(entityAmount(line("1", "x", 700), "duka")).toBe(0);
  });
});
