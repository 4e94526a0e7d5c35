import { describe, expect, it } from "vitest";
import type { DepreciationItem } from "../asset-types";
import { computers, row, run } from "../test-rows";
import { byClass, chargedCount, isChanged, laterRunStands, latestRun, mentionsClosing, missingWarning, overridesToSend, runOf, runsPanel } from "./depreciation-rules";

const item = (assetId: string, classId: string, calculated: number, amount = calculated, note: string | null = null): DepreciationItem => ({ assetId, classId, branch: null, calculated, amount, note });

describe("overrides", () => {
  it("sends only those with a note and an amount of 0 or more, the note trimmed", () => {
    expect(
      overridesToSend({
        a: { amount: 500, note: "  Idle in March " },
        b: { amount: 700, note: "   " },
        c: { amount: null, note: "No figure" },
        d: { amount: -1, note: "Below nothing" },
        e: { amount: 0, note: "Not used" },
        f: { amount: Number.NaN, note: "Unreadable" },
      }),
    ).toEqual([
      { assetId: "a", amount: 500, note: "Idle in March" },
      { assetId: "e", amount: 0, note: "Not used" },
    ]);
  });

  it.each([
    [item("a", "c", 100), false],
    [item("a", "c", 100, 80), true],
    [item("a", "c", 100, 100, "Checked"), true],
  ])("%o is changed: %s", (given, changed) => expect(isChanged(given)).toBe(changed));
});

describe("the items table", () => {
  const items = [item("1", "cls-pc", 1000), item("2", "cls-furn", 400, 0, "Stored"), item("3", "cls-pc", 1500, 1200, "Half used"), item("4", "cls-old", 10)];
  const furniture = { ...computers, id: "cls-furn", name: "Furniture" };

  it("sums by class, sorted by name, naming a class met only in the rows by the asset's copy", () => {
    const rows = [row("4", { classId: "cls-old" })];
    rows[0]!.asset.policy = { ...computers, id: "cls-old", name: "Archived kit" };
    expect(byClass(items, [computers, furniture], rows).map((l) => [l.name, l.count, l.calculated, l.amount])).toEqual([
      ["Archived kit", 1, 10, 10],
      ["Computers", 2, 2500, 2200],
      ["Furniture", 1, 400, 0],
    ]);
  });

  it("counts the assets charged something", () => {
    expect(chargedCount({ period: "2024-03", date: "2024-03-31", items, lines: [], total: 2210 })).toBe(3);
  });
});

describe("runs", () => {
  const runs = [run("2024-01"), run("2024-02", true), run("2024-02"), run("2024-03")];

  it("list newest month first, an undone run after the standing one of its month", () => {
    expect(runsPanel(runs).map((r) => r.id)).toEqual(["run-2024-03-s", "run-2024-02-s", "run-2024-02-u", "run-2024-01-s"]);
    expect(runsPanel(Array.from({ length: 40 }, (_, i) => run(`20${String(10 + Math.floor(i / 12))}-${String((i % 12) + 1).padStart(2, "0")}`)))).toHaveLength(36);
  });

  it("a month is recorded by its standing run; an earlier run's undo waits for later ones", () => {
    expect(runOf(runs, "2024-02")?.id).toBe("run-2024-02-s");
    expect(runOf([run("2024-02", true)], "2024-02")).toBeUndefined();
    expect(laterRunStands(runs, "2024-02")).toBe(true);
    expect(laterRunStands(runs, "2024-03")).toBe(false);
    expect(laterRunStands([run("2024-01"), run("2024-02", true)], "2024-01")).toBe(false);
    expect(latestRun(runs)?.id).toBe("run-2024-03-s");
  });
});

describe("messages", () => {
  it.each([
    ["The books are locked up to 2024-03-31", true],
    ["Period CLOSED UP TO March", true],
    ["Depreciation for this month is already recorded", false],
  ])("%j links the closing dates: %s", (message, links) => expect(mentionsClosing(message)).toBe(links));

  it("names one missing month, or the count and the span", () => {
    const label = (m: string) => m;
    expect(missingWarning([], label)).toBeNull();
    expect(missingWarning(["2024-04"], label)).toBe("2024-04 isn't recorded yet. Months are recorded in order.");
    expect(missingWarning(["2024-04", "2024-05", "2024-06"], label)).toBe("3 months aren't recorded yet (2024-04 – 2024-06). Months are recorded in order.");
  });
});
