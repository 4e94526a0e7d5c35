import { describe, expect, it } from "vitest";
import type { DirectoryEmployee } from "../people-types";
import { chartRows } from "./org-chart-rules";

const person = (id: string, managerId: string | null = null) => ({ id, name: id, managerId }) as DirectoryEmployee;

describe("the org chart", () => {
  it("places each person one below the manager listed before them, counting direct reports", () => {
    const rows = chartRows([person("wanjiku"), person("achieng", "wanjiku"), person("kamau", "achieng"), person("chebet", "wanjiku"), person("otieno", "gone")]);
    expect(rows.map((row) => [row.person.id, row.depth, row.reports])).toEqual([
      ["wanjiku", 0, 2],
      ["achieng", 1, 1],
      ["kamau", 2, 0],
      ["chebet", 1, 0],
      // A manager not in the chart (left, or filtered out) leaves the person at the top.
      ["otieno", 0, 0],
    ]);
  });
});
