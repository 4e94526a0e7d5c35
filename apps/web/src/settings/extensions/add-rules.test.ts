import { describe, expect, it } from "vitest";
import { FLEET } from "@/ext-common/test-manifest";
import {
  initialGrants,
  initialSetup,
  inspectionProblem,
  oftenLine,
  paramInput,
  readPackageFile,
  rolesToAdd,
  settingsObject,
  setupComplete,
  shownRoles,
  slotLabel,
  toggleGrant,
  workflowLines,
  type ExtInspect,
} from "./add-rules";

describe("a package file", () => {
  it.each([
    ['{"format":1,"manifest":{"id":"x.fleet"}}', true],
    ['{"format":2,"manifest":{"id":"x.fleet"}}', false],
    ['{"format":1,"manifest":{"id":7}}', false],
    ['{"format":1,"manifest":[]}', false],
    ["not json", false],
  ])("%s reads as a package: %s", (text, ok) => {
    const read = readPackageFile(text);
    expect(read.ok).toBe(ok);
    if (!read.ok) expect(read.error).toBe("This isn't a Tavoro block file (.tblock).");
  });
});

describe("the inspection", () => {
  const reply = (over: Partial<ExtInspect>): ExtInspect => ({
    id: "x.fleet", version: "1.0.0", name: "Fleet", signedBy: "factory", refusal: null, findings: [], installedVersion: null,
    change: null, preview: null, expectedRunsPerDay: 0, runsPerDayCap: 2000, ...over,
  });
  const finding = (message: string, error: boolean) => ({ code: "X", error, pointer: "", message, hint: "" });

  it("names the refusal in words, else the first error finding, never a warning", () => {
    expect(inspectionProblem(reply({ refusal: "PACKAGE_UNSIGNED", findings: [finding("Bad", true)] }))).toBe(
      "This package is not signed by the maker or by the factory for this business.",
    );
    expect(inspectionProblem(reply({ refusal: "X", findings: [finding("Careful", false), finding("Bad", true)] }))).toBe("Bad");
    expect(inspectionProblem(reply({ findings: [finding("Careful", false), finding("Bad", true)] }))).toBe("Bad");
    expect(inspectionProblem(reply({ findings: [finding("Careful", false)] }))).toBeNull();
  });

  it("tells a task in sentences", () => {
    const lines = workflowLines({ id: "pay", label: "Pay", when: "When a trip approval is approved", onlyIf: "the cost is at least 5,000", steps: ["Make a bill", "Tell the driver"], cloudOnly: false });
    expect(lines).toEqual(["When a trip approval is approved, only if the cost is at least 5,000, make a bill.", "then tell the driver"]);
    expect(workflowLines({ id: "w", label: "W", when: "Never", steps: [], cloudOnly: false })).toEqual(["Never."]);
  });

  it("tells how often it runs with thousands separators", () => {
    expect(oftenLine(0, 2000)).toBe("Only when someone uses it. Your plan allows 2,000 a day");
    expect(oftenLine(1250, 2000)).toBe("About 1,250 times a day. Your plan allows 2,000");
  });
});

describe("who can use it", () => {
  it("starts from the package's defaults: * as every declared permission, undeclared ones dropped", () => {
    expect(shownRoles(FLEET)).toEqual(["Owner", "clerk"]);
    expect(initialGrants(FLEET)).toEqual({
      owner: ["x.fleet.approve", "x.fleet.edit", "x.fleet.view"],
      clerk: ["x.fleet.edit", "x.fleet.view"],
    });
  });

  it("keeps each list sorted and leaves out a role whose list empties", () => {
    let grants = toggleGrant({ clerk: ["x.fleet.view"] }, "Viewer", "x.fleet.view", true);
    grants = toggleGrant(grants, "clerk", "x.fleet.approve", true);
    expect(grants).toEqual({ clerk: ["x.fleet.approve", "x.fleet.view"], Viewer: ["x.fleet.view"] });
    expect(toggleGrant(grants, "Viewer", "x.fleet.view", false)).toEqual({ clerk: ["x.fleet.approve", "x.fleet.view"] });
    expect(rolesToAdd(["Owner", "clerk", "viewer"])).toEqual(["Admin", "Accountant", "Sales", "Purchasing", "Store", "HR and payroll", "Approver", "Setup helper"]);
  });
});

describe("the set-up form", () => {
  it("labels slots and offers the catalogue's tax classes", () => {
    expect(FLEET.slots!.map(slotLabel)).toEqual(["Approvers?", "Which fuel account?"]);
    expect(paramInput({ id: "vat", type: "taxClass" })).toEqual({
      kind: "choice",
      options: ["standard", "zero_rated", "exempt", "non_vat"].map((value) => ({ value, label: value })),
    });
    expect(paramInput({ id: "on", type: "boolean" })).toEqual({ kind: "switch" });
    expect(paramInput({ id: "limit", type: "money" })).toEqual({ kind: "decimal" });
  });

  it("holds Next until every required slot has a value", () => {
    const values = initialSetup(FLEET);
    expect(values).toEqual({ limit: "5000.00", days: "3", vat: "standard", auto_close: true, approvers: "", fuel_account: "" });
    expect(setupComplete(FLEET, values)).toBe(false);
    expect(setupComplete(FLEET, { ...values, approvers: "Accountant" })).toBe(true);
  });

  it("sends every param in its own form and only the slots given", () => {
    const values = { ...initialSetup(FLEET), limit: "12,500.5", days: "7", approvers: "Accountant" };
    expect(settingsObject(FLEET, values)).toEqual({ limit: "12500.50", days: 7, vat: "standard", auto_close: true, approvers: "Accountant" });
    // A text that does not read goes as typed, for the engine to refuse by name.
    expect(settingsObject(FLEET, { ...values, limit: "lots", days: "2.5" })).toMatchObject({ limit: "lots", days: "2.5" });
  });
});
