import { describe, expect, it } from "vitest";
import { conflictReason } from "@/page/sync-conflicts";
import { personDocNames } from "./record-names";

describe("what a clash over a person's pay or exit is called", () => {
  const people = [
    { id: "e1", name: "Amina Hassan" },
    { id: "e2", name: "Kamau Njoroge" },
  ];
  it("names the person and the month, the leave paid out, and the exit", () => {
    const names = personDocNames(["payroll:e1@2026-03", "payroll:e2@leave", "exit:x9", "payroll:adv-1"], people, [{ id: "x9", input: { employeeId: "e2" } }]);
    expect(Object.fromEntries(names)).toEqual({
      "e1@2026-03": "Amina Hassan's pay for March 2026",
      "e2@leave": "Kamau Njoroge's leave paid out",
      x9: "Kamau Njoroge's exit",
    });
  });

  it("says what an undone exit or pay leaves to do again", () => {
    expect(conflictReason("stale", null, "exit:x9")).toBe("Another device changed this first, so the change made here was undone. Approve the exit again and settle it, as it stands now.");
    expect(conflictReason("stale", null, "payroll:e1@2026-03")).toBe("Another device changed this first, so the change made here was undone. Look at the pay run again before you pay it.");
    expect(conflictReason("rejected", null, "exit:x9")).toBe("A change from another device was skipped: these books refused it.");
  });
});
