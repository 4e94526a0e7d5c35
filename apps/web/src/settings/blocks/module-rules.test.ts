import { describe, expect, it } from "vitest";
import { changeQuestion, groupByPlace, needsLine, waitingLine, type ModuleState } from "./module-rules";

const module = (id: string, name: string, place: string, depends: string[] = [], on = false, requested = on): ModuleState => ({
  id,
  name,
  place,
  depends,
  defaultOn: false,
  enabled: on,
  requestedEnabled: requested,
  changedAt: null,
  changedBy: null,
});

const MODULES = [
  module("hr", "People", "People", [], true),
  module("leave", "Leave", "People", ["hr", "approvals"], false, true),
  module("sales", "Sales", "Sales", [], true),
  module("approvals", "Approvals", "Home"),
  module("consolidation", "Group reports", "Reports"),
];

describe("the Features page's rules", () => {
  it("groups the modules under their places in the page's order", () => {
    expect(groupByPlace(MODULES).map((group) => [group.place, group.modules.map((m) => m.id)])).toEqual([
      ["Home", ["approvals"]],
      ["Sales", ["sales"]],
      ["People", ["hr", "leave"]],
      ["Reports", ["consolidation"]],
    ]);
  });

  it.each([
    ["hr", null, null],
    ["leave", "Needs People and Approvals", "Waits for Approvals"],
    ["approvals", null, null],
  ])("%s says what it needs and what it waits for", (id, needs, waits) => {
    const found = MODULES.find((m) => m.id === id)!;
    expect(needsLine(found, MODULES)).toBe(needs);
    expect(waitingLine(found, MODULES)).toBe(waits);
  });

  it("asks before a switch that turns on more than the one module", () => {
    expect(changeQuestion({ enable: ["approvals", "leave"], disable: [] }, "leave", MODULES)).toBe(
      "Switching on Leave also switches on Approvals.",
    );
    expect(changeQuestion({ enable: ["hr", "approvals", "leave"], disable: [] }, "leave", MODULES)).toBe(
      "Switching on Leave also switches on People and Approvals.",
    );
    expect(changeQuestion({ enable: ["consolidation"], disable: [] }, "consolidation", MODULES)).toBeNull();
    expect(changeQuestion({ enable: [], disable: ["sales"] }, "sales", MODULES)).toBeNull();
  });
});
