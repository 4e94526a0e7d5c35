import { describe, expect, it } from "vitest";
import type { AssetMovement, DepreciationPreview } from "../asset-types";
import { computers, row } from "../test-rows";
import { movementTable, registerByClass, scheduleTable } from "./report-rules";

const furniture = { ...computers, id: "cls-furn", name: "Furniture" };
const vehicles = { ...computers, id: "cls-veh", name: "Vehicles" };

describe("register by class", () => {
  it("counts assets in use, sums every row not cancelled, and leaves empty classes out", () => {
    const rows = [
      row("1", { cost: 100, acc: 10 }),
      row("2", { status: "disposed", cost: 50, acc: 50 }),
      row("3", { classId: "cls-furn", status: "reversed", cost: 999 }),
      row("4", { classId: "cls-gone", cost: 20, acc: 0 }),
    ];
    rows[3]!.asset.policy = { ...computers, id: "cls-gone", name: "Old class" };
    const { lines, total } = registerByClass([computers, furniture, vehicles], rows);
    expect(lines.map((l) => [l.name, l.inUse, l.cost, l.accumulated, l.carrying])).toEqual([
      ["Computers", 1, 150, 60, 90],
      ["Old class", 1, 20, 0, 20],
    ]);
    expect([total.inUse, total.cost, total.accumulated, total.carrying]).toEqual([2, 170, 60, 110]);
  });
});

const preview = (period: string, items: [string, number][]): DepreciationPreview => ({
  period,
  date: `${period}-28`,
  items: items.map(([classId, amount], i) => ({ assetId: `a${i}`, classId, branch: null, calculated: amount, amount, note: null })),
  lines: [],
  total: items.reduce((sum, [, amount]) => sum + amount, 0),
});

describe("the schedule", () => {
  it("has a column per class with items, in the classes' order, with month and class totals", () => {
    const table = scheduleTable([preview("2024-04", [["cls-veh", 300], ["cls-pc", 100], ["cls-pc", 50]]), preview("2024-05", [["cls-veh", 300]])], [computers, furniture, vehicles], []);
    expect(table.classes.map((c) => c.name)).toEqual(["Computers", "Vehicles"]);
    expect(table.months.map((m) => [m.period, m.byClass["cls-pc"], m.byClass["cls-veh"], m.total])).toEqual([
      ["2024-04", 150, 300, 450],
      ["2024-05", 0, 300, 300],
    ]);
    expect([table.totals["cls-pc"], table.totals["cls-veh"], table.total]).toEqual([150, 600, 750]);
  });
});

const movement = (assetId: string, figures: Partial<AssetMovement>): AssetMovement => ({ assetId, opening: 0, additions: 0, depreciation: 0, disposals: 0, transfers: 0, closing: 0, ...figures });

describe("movements", () => {
  const movements = [
    movement("1", { opening: 1000, depreciation: 100, closing: 900 }),
    movement("2", { additions: 500, depreciation: 20, disposals: 480, closing: 0 }),
    movement("3", {}),
    movement("4", { additions: 70, closing: 70 }),
  ];
  const rows = [row("1"), row("2", { classId: "cls-furn", name: "Desk" }), row("3")];

  it("by class: grouped by the register at the end, unknown assets under Other, zero rows dropped, signs on what is taken off", () => {
    const { lines, total } = movementTable(movements, rows, [computers, furniture], "class");
    expect(lines.map((l) => [l.label, l.figures.opening, l.figures.additions, l.figures.depreciation, l.figures.disposals, l.figures.closing])).toEqual([
      ["Computers", 1000, 0, -100, 0, 900],
      ["Furniture", 0, 500, -20, -480, 0],
      ["Other", 0, 70, 0, 0, 70],
    ]);
    expect(total.figures).toEqual({ opening: 1000, additions: 570, depreciation: -120, disposals: -480, transfers: 0, closing: 970 });
  });

  it("by asset: one line per asset named with its tag", () => {
    expect(movementTable(movements, rows, [computers], "asset").lines.map((l) => l.label)).toEqual(["Laptop 1 · FA-1", "Desk · FA-2", "4"]);
  });
});
