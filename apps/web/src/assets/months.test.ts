import { describe, expect, it } from "vitest";
import { defaultDepreciationMonth, lastDayOf, missingUpToLastMonth, monthRange, scheduleStart, shiftMonth, startMonth, unrecordedBefore } from "./months";
import { row, run } from "./test-rows";

describe("month arithmetic", () => {
  it.each([
    ["2024-01", 1, "2024-02"],
    ["2024-12", 1, "2025-01"],
    ["2024-01", -1, "2023-12"],
    ["2024-03", -27, "2021-12"],
    ["0999-12", 1, "1000-01"],
  ])("%s shifted by %i is %s", (month, n, expected) => expect(shiftMonth(month, n)).toBe(expected));

  it.each([
    ["2024-02", "2024-02-29"],
    ["2023-02", "2023-02-28"],
    ["2024-04", "2024-04-30"],
    ["2024-12", "2024-12-31"],
  ])("the last day of %s is %s", (month, day) => expect(lastDayOf(month)).toBe(day));

  it("a range runs inclusive, is empty backwards and stops at 1,200 months", () => {
    expect(monthRange("2023-11", "2024-02")).toEqual(["2023-11", "2023-12", "2024-01", "2024-02"]);
    expect(monthRange("2024-02", "2024-01")).toEqual([]);
    expect(monthRange("1900-01", "2200-01")).toHaveLength(1200);
  });
});

describe("the order depreciation is recorded in", () => {
  it.each([
    ["bought in the month", row("a", { acquired: "2024-01-31" }), "2024-01"],
    ["depreciated to a month's end starts the next month", row("a", { acquired: "2020-05-01", depreciatedTo: "2023-12-31" }), "2024-01"],
    ["depreciated to mid-month starts in that month", row("a", { acquired: "2020-05-01", depreciatedTo: "2023-12-15" }), "2023-12"],
    ["posted later than bought starts when posted", row("a", { acquired: "2023-06-10", posted: "2024-03-01" }), "2024-03"],
  ])("an asset %s", (_name, given, month) => expect(startMonth(given)).toBe(month));

  // Assets from 2024-01, runs to 2024-03, today in June: April and May are missing.
  const rows = [row("a", { acquired: "2024-01-10" }), row("b", { acquired: "2024-02-10" })];
  const runs = [run("2024-01"), run("2024-02"), run("2024-03"), run("2024-04", true)];

  it("names the months up to last month without a standing run, and opens on the first", () => {
    expect(missingUpToLastMonth(rows, runs, "2024-06-15")).toEqual(["2024-04", "2024-05"]);
    expect(defaultDepreciationMonth(rows, runs, "2024-06-15")).toBe("2024-04");
    expect(scheduleStart(rows, runs, "2024-06-15")).toBe("2024-04");
  });

  it("with every month recorded opens on last month and schedules from this month", () => {
    const all = [...runs, run("2024-04"), run("2024-05")];
    expect(unrecordedBefore(rows, all, "2024-06")).toEqual([]);
    expect(defaultDepreciationMonth(rows, all, "2024-06-15")).toBe("2024-05");
    expect(scheduleStart(rows, all, "2024-06-15")).toBe("2024-06");
    // This month recorded too: the schedule starts after it.
    expect(scheduleStart(rows, [...all, run("2024-06")], "2024-06-15")).toBe("2024-07");
  });

  it.each([
    ["books and assets from this month open on this month", [row("a", { acquired: "2024-06-03" })], "2024-06-01", "2024-06"],
    ["an asset bought in the books' first month, before this month", [row("a", { acquired: "2024-03-20", posted: "2024-05-02" })], "2024-05-01", "2024-05"],
    ["books from this month open on it even with an older asset brought in", [row("a", { acquired: "2020-01-10", posted: "2024-06-01" })], "2024-06-01", "2024-06"],
    ["books from long ago open on last month", [row("a", { acquired: "2024-05-03" })], "2023-01-01", "2024-05"],
  ])("never before what can be depreciated: %s", (_name, given, booksStart, month) => {
    expect(defaultDepreciationMonth(given, [], "2024-06-15", booksStart)).toBe(month);
  });

  it("an empty register misses nothing", () => {
    expect(unrecordedBefore([], [], "2024-06")).toEqual([]);
    expect(defaultDepreciationMonth([], [], "2024-01-05")).toBe("2023-12");
    expect(scheduleStart([], [], "2024-01-05")).toBe("2024-01");
  });
});
