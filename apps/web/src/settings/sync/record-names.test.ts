import { describe, expect, it } from "vitest";
import { conflictReason, winnerDeviceName } from "@/page/sync-conflicts";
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

  it("names the device whose change came first: by the name it was given, else its id's short form", () => {
    expect(winnerDeviceName({ node: "k3x9a0pq", name: "Front desk" })).toBe("Front desk");
    expect(winnerDeviceName({ node: "k3x9a0pq", name: null })).toBe("k3x9a0pq");
    expect(winnerDeviceName({ node: "k3x9a0pq", name: "  " })).toBe("k3x9a0pq");
    expect(winnerDeviceName(null)).toBeUndefined();
    expect(conflictReason("stale", null, "exit:x9", "Front desk")).toBe(
      "This was changed first on Front desk, so the change made here was undone. Approve the exit again and settle it, as it stands now.",
    );
    // Only a change undone for another's coming first names the winner.
    expect(conflictReason("locked", null, "bill:b1", "Front desk")).toBe(
      "The change made here was undone: it was dated on or before a lock date set on another device.",
    );
  });
});
