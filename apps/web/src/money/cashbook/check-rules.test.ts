import { describe, expect, it } from "vitest";
import type { Account } from "@/books";
import { checkAccounts, skippedCount, skippedGroups, startPlan } from "./check-rules";

describe("the check before a cash book comes in", () => {
  const refuse = (reason: string | null) => () => reason;
  it.each([
    { name: "no start date", dates: ["2026-01-03"], start: null, reason: null, plan: { kind: "inside" } },
    { name: "every row inside", dates: ["2026-01-05", "2026-02-01"], start: "2026-01-05", reason: null, plan: { kind: "inside" } },
    { name: "rows before a start that can move", dates: ["2026-01-04", "2026-01-03", "2026-02-01"], start: "2026-01-05", reason: null, plan: { kind: "move", first: "2026-01-03", earlier: 2 } },
    { name: "rows before a start that cannot move", dates: ["2015-01-03", "2026-02-01"], start: "2026-01-05", reason: "Pick a day in the last 10 years", plan: { kind: "leftOut", earlier: 1, reason: "Pick a day in the last 10 years" } },
  ])("$name", async ({ dates, start, reason, plan }) => {
    const first = dates.reduce((a, b) => (b < a ? b : a));
    expect(await startPlan(first, start, async (day) => dates.filter((date) => date < day).length, refuse(reason))).toEqual(plan);
  });

  it("groups the rows left out in the order shown, at most 40 a group, with the tab when there are several", () => {
    const skipped = [
      { row: 2, tab: "Jan", reason: "blank" as const },
      ...Array.from({ length: 42 }, (_, at) => ({ row: at + 10, tab: "Feb", reason: "heading" as const })),
      { row: 9, tab: "Jan", reason: "totals" as const },
    ];
    const groups = skippedGroups(skipped, true);
    expect(groups.map((group) => [group.label, group.rows.length, group.more])).toEqual([
      ["Totals", 1, 0],
      ["Headings and notes", 40, 2],
      ["Empty rows", 1, 0],
    ]);
    expect(groups[0]!.rows).toEqual(["Jan, row 9"]);
    expect(skippedGroups(skipped.slice(0, 1), false)[0]!.rows).toEqual(["Row 2"]);
  });

  it("names the first rows of a run of empty rows and counts every row of it", () => {
    const skipped = [
      { row: 2, tab: "Cash", reason: "blank" as const, last: 3 },
      { row: 5, tab: "Cash", reason: "totals" as const },
      { row: 6, tab: "Cash", reason: "blank" as const, last: 1_048_575 },
    ];
    const [totals, blank] = skippedGroups(skipped, false);
    expect(totals!.rows).toEqual(["Row 5"]);
    expect(blank!.rows.slice(0, 4)).toEqual(["Row 2", "Row 3", "Row 6", "Row 7"]);
    expect([blank!.rows.length, blank!.more]).toEqual([40, 1_048_572 - 40]);
    expect(skippedCount(skipped)).toBe(1_048_573);
  });

  it("offers cash first, then mobile money, then bank, leaving out archived accounts", () => {
    const account = (id: string, role: string, archived = false): Account => ({ id, code: id, name: id, type: "asset", role, archived });
    const accounts = [account("bank", "bank"), account("mpesa", "mobileMoney"), account("old-cash", "cash", true), account("cash", "cash"), account("sales", "sales")];
    expect(checkAccounts(accounts).map((each) => each.id)).toEqual(["cash", "mpesa", "bank"]);
  });
});
