// @vitest-environment node
// Which months the PAYE card offers and which runs of a month it lists.
import { describe, expect, it } from "vitest";
import { payeMonths, standingRuns } from "./paye-card";

const run = (id: string, period: string, status = "paid", reversalEntryId: string | null = null) => ({
  id,
  period,
  kind: "regular" as const,
  status,
  label: period,
  dueDate: `${period}-09`,
  reversalEntryId,
});

describe("the PAYE card's months and runs", () => {
  it("offers this month and every month of a pay run once, newest first, however far back", () => {
    const runs = [run("a", "2024-02"), run("b", "2026-03"), run("c", "2026-03"), run("d", "2026-05"), run("e", "not a month")];
    expect(payeMonths("2026-04-18", runs)).toEqual(["2026-05", "2026-04", "2026-03", "2024-02"]);
    expect(payeMonths("2026-04-18", [])).toEqual(["2026-04"]);
  });

  it("lists only the month's recorded runs that stand", () => {
    const runs = [run("draft", "2026-03", "draft"), run("kept", "2026-03", "approved"), run("undone", "2026-03", "paid", "entry-9"), run("other", "2026-02")];
    expect(standingRuns(runs, "2026-03").map((each) => each.id)).toEqual(["kept"]);
  });
});
