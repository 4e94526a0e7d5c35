import { describe, expect, it } from "vitest";
import { lastMonths } from "./guardrails-page";
import { businessesDoc, cohortsDoc, partnerRateLine, payoutsDoc } from "./statement-docs";

const ROW = { id: "r1", businessLabel: "Duka", state: "day31", qualified: false, holds: [], cohort: "2026-11", earned: 1500, releasable: 500 };

describe("rewards exports", () => {
  it.each([
    [true, ["Business", "Status", "Joined", "Earned", "Ready"], ["Duka", "Qualified", "2026-11", 1500, 500]],
    [false, ["Business", "Status", "Joined", "Earned"], ["Duka", "Qualified", "2026-11", 1500]],
  ])("businesses of a cash-eligible (%s) member", (cash, labels, cells) => {
    const table = businessesDoc([ROW], cash).tables[0];
    expect(table?.columns.map((column) => column.label)).toEqual(labels);
    expect(table?.rows[0]?.cells).toEqual(cells);
  });

  it("totals the clients by month under the rate line", () => {
    const rate = partnerRateLine(0.2, 12);
    expect(rate).toBe("20% of net, paid months 1–12");
    const doc = cohortsDoc(
      [
        { cohort: "2026-11", count: 2, earned: 3000, releasable: 1000 },
        { cohort: "2026-10", count: 1, earned: 500, releasable: 0 },
      ],
      rate,
    );
    expect(doc.subtitle).toBe(rate);
    expect(doc.tables[0]?.rows.at(-1)).toEqual({ cells: ["Total", 3, 3500, 1000], style: "total" });
  });

  it("lists payouts newest first with their status and certificate", () => {
    const doc = payoutsDoc(
      [
        { id: "rewards:2026-10:a", status: "paid", gross: 100, withholding: 5, net: 95, reference: "R1", certificateId: "C1" },
        { id: "rewards:2026-11:b", status: "exported", gross: 50, withholding: 0, net: 50, reference: null, certificateId: null },
      ],
      "Paid on the 5th",
    );
    expect(doc.subtitle).toBe("Paid on the 5th");
    expect(doc.tables[0]?.rows.map((row) => row.cells)).toEqual([
      ["2026-11", 50, 0, 50, "", "Being paid", ""],
      ["2026-10", 100, 5, 95, "R1", "Paid", "C1"],
    ]);
  });

  it("offers the last 12 months across the year's turn", () => {
    const months = lastMonths(new Date("2026-02-10T00:00:00Z"));
    expect([months.length, months[0], months[2], months[11]]).toEqual([12, "2026-02", "2025-12", "2025-03"]);
  });
});
