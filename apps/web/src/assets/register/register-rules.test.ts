import { describe, expect, it } from "vitest";
import type { HistoryItem } from "../asset-types";
import { row } from "../test-rows";
import { branchChoices, carryingOn, disposalResult, historyLines, NO_BRANCH, OPEN_FILTER, policyLabel, shownStatuses, statusCounts, summarise, visibleRows } from "./register-rules";

const names: Record<string, string> = { "br-nbo": "Nairobi", "br-msa": "Mombasa" };
const branchName = (id: string | null) => (id ? (names[id] ?? id) : "No branch");

const rows = [
  row("1", { name: "Dell laptop", branch: "br-nbo", serial: "SN-77", cost: 100_000, acc: 20_000 }),
  row("2", { name: "Office desk", classId: "cls-furn", branch: null, cost: 50_000, acc: 5_000 }),
  row("3", { name: "Old printer", status: "disposed", branch: "br-msa", cost: 30_000, acc: 30_000 }),
  row("4", { name: "Broken phone", status: "written_off", cost: 10_000, acc: 2_000 }),
  row("5", { name: "Mistake", status: "reversed", cost: 999_000 }),
];

describe("register filters", () => {
  it.each([
    ["in use", { status: "active" as const }, ["1", "2"]],
    ["disposed takes sold and written off", { status: "disposed" as const }, ["3", "4"]],
    ["all leaves out cancelled rows", {}, ["1", "2", "3", "4"]],
    ["one class", { classId: "cls-furn" }, ["2"]],
    ["one branch", { branch: "br-msa" }, ["3"]],
    ["no branch", { branch: NO_BRANCH }, ["2", "4"]],
    ["search by serial, any case", { search: "sn-77" }, ["1"]],
    ["search by tag", { search: "fa-2" }, ["2"]],
    ["search by branch name", { search: "mombasa" }, ["3"]],
    ["search and status together", { search: "o", status: "active" as const }, ["1", "2"]],
  ])("%s", (_name, filter, ids) => {
    expect(visibleRows(rows, { ...OPEN_FILTER, ...filter }, branchName).map((r) => r.asset.id)).toEqual(ids);
  });

  it("counts each status, and offers Disposed only when something left the register", () => {
    const counts = statusCounts(rows);
    expect(counts).toEqual({ active: 2, disposed: 2, all: 4 });
    expect(shownStatuses(counts, "all")).toEqual(["active", "disposed", "all"]);
    expect(shownStatuses(statusCounts(rows.slice(0, 2)), "all")).toEqual(["active", "all"]);
  });

  it("offers the branches met in the rows, and No branch when some row has none", () => {
    expect(branchChoices(rows, branchName).map((c) => c.label)).toEqual(["All branches", "Mombasa", "Nairobi", "No branch"]);
    expect(branchChoices(rows.slice(0, 1), branchName).map((c) => c.label)).toEqual(["All branches", "Nairobi"]);
  });
});

describe("the summary", () => {
  it("sums assets in use only, whatever else the rows hold", () => {
    expect(summarise(rows)).toEqual({ count: 2, cost: 150_000, accumulated: 25_000, carrying: 125_000 });
    expect(summarise([])).toEqual({ count: 0, cost: 0, accumulated: 0, carrying: 0 });
  });
});

describe("policy labels", () => {
  it.each([
    [{ method: "straight_line" as const, lifeMonths: 60, annualRateBps: 0 }, "Straight line · 5 years"],
    [{ method: "straight_line" as const, lifeMonths: 12, annualRateBps: 0 }, "Straight line · 1 year"],
    [{ method: "straight_line" as const, lifeMonths: 18, annualRateBps: 0 }, "Straight line · 18 months"],
    [{ method: "reducing_balance" as const, lifeMonths: 0, annualRateBps: 1250 }, "Reducing balance · 12.5% a year"],
  ])("%o reads %s", (policy, label) => expect(policyLabel(policy)).toBe(label));
});

const event = (entryId: string, kind: string, date: string, extra: Partial<HistoryItem> = {}): HistoryItem => ({
  eventId: `${entryId}-${kind}`,
  entryId,
  date,
  kind,
  branch: null,
  cost: 0,
  depreciation: 0,
  note: "memo",
  reversed: false,
  reversalEntryId: null,
  ...extra,
});

describe("an asset's history", () => {
  it("reads newest first, joins a move's two events, and shows each line's amount", () => {
    const lines = historyLines(
      [
        event("e1", "addition", "2024-01-10", { cost: 100_000, note: "Bought" }),
        event("e2", "depreciation", "2024-01-31", { depreciation: 2_000 }),
        event("e3", "transfer_out", "2024-02-05", { branch: "br-nbo", cost: -100_000, depreciation: -2_000 }),
        event("e3", "transfer_in", "2024-02-05", { branch: "br-msa", cost: 100_000, depreciation: 2_000 }),
        event("e4", "disposal", "2024-02-20", { cost: -100_000, depreciation: -2_000, note: "Sold to Juma" }),
      ],
      branchName,
    );
    expect(lines.map((l) => [l.label, l.amount, l.note])).toEqual([
      ["Sold", -98_000, "Sold to Juma"],
      ["Moved to Mombasa", null, "memo"],
      ["Depreciation", -2_000, null],
      ["Added", 100_000, "Bought"],
    ]);
  });

  it.each([
    ["the newest standing movement", [event("e1", "addition", "2024-01-10"), event("e2", "transfer_out", "2024-02-01"), event("e2", "transfer_in", "2024-02-01")], "e2"],
    ["skipping an undone one", [event("e1", "addition", "2024-01-10"), event("e2", "write_off", "2024-02-01", { reversed: true })], "e1"],
    ["not when the newest is depreciation", [event("e1", "addition", "2024-01-10"), event("e2", "depreciation", "2024-01-31")], null],
  ])("offers undo on %s only", (_name, items, entry) => {
    const undoable = historyLines(items, branchName).filter((l) => l.undoable).map((l) => l.entryId);
    expect(undoable).toEqual(entry ? [entry] : []);
  });
});

describe("the disposal summary", () => {
  it.each([
    ["a sale above the carrying amount is a gain", 40_000, false, 55_000, "Gain on sale", 15_000],
    ["a sale at the carrying amount is a gain of nothing", 40_000, false, 40_000, "Gain on sale", 0],
    ["a sale below it is a loss", 40_000, false, 10_000, "Loss on sale", -30_000],
    ["a sale for nothing loses the whole amount", 40_000, false, 0, "Loss on sale", -40_000],
    ["a write-off writes off the carrying amount", 40_000, true, 0, "Written off", 40_000],
  ])("%s", (_name, carrying, writeOff, proceeds, label, amount) => {
    expect(disposalResult(carrying, writeOff, proceeds)).toEqual({ carrying, label, amount });
  });

  it("takes the carrying amount on the date, else the shown row's when the asset was not posted then", () => {
    const shown = row("1", { cost: 100_000, acc: 20_000 });
    expect(carryingOn("1", [row("1", { cost: 100_000, acc: 25_000 })], shown)).toBe(75_000);
    expect(carryingOn("1", [row("2")], shown)).toBe(80_000);
    expect(carryingOn("1", undefined, shown)).toBe(80_000);
  });
});
