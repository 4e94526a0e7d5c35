// The trial balance file: an empty side is an empty cell, not a zero, and the totals
// close the one table.
import { describe, expect, it } from "vitest";
import { trialBalanceDocument } from "./trial-balance";

describe("the trial balance export", () => {
  it("leaves an empty side empty and ends with the totals", () => {
    const trial = {
      rows: [
        { accountId: "a1", code: "1000", name: "Cash on hand", type: "asset" as const, debit: 1_250_050, credit: 0 },
        { accountId: "a2", code: "4000", name: "Sales", type: "income" as const, debit: 0, credit: 1_250_050 },
      ],
      totalDebit: 1_250_050,
      totalCredit: 1_250_050,
      balanced: true,
    };
    const doc = trialBalanceDocument(trial, { to: "2026-03-31", longDate: "31 March 2026", filters: "Branch: Nairobi" });
    expect(doc).toMatchObject({ kind: "report.trialBalance", title: "Trial balance", subtitle: "As at 31 March 2026", to: "2026-03-31", filters: "Branch: Nairobi" });
    const [table] = doc.tables;
    expect(table!.columns.map((column) => [column.label, column.kind, column.weight])).toEqual([
      ["Code", "text", 1],
      ["Account", "text", 4],
      ["Debit", "money", 1.5],
      ["Credit", "money", 1.5],
    ]);
    expect(table!.rows).toEqual([
      { cells: ["1000", "Cash on hand", 1_250_050, null] },
      { cells: ["4000", "Sales", null, 1_250_050] },
      { cells: ["Totals", null, 1_250_050, 1_250_050], style: "total" },
    ]);
  });

  it("names no filter when the whole book is shown", () => {
    const doc = trialBalanceDocument({ rows: [], totalDebit: 0, totalCredit: 0, balanced: true }, { to: "2026-03-31", longDate: "31 March 2026", filters: "" });
    expect(doc).not.toHaveProperty("filters");
  });
});
