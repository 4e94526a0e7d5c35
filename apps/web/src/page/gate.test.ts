import { afterEach, describe, expect, it } from "vitest";
import { ALL_GRANTS, closedToLeaver, markMethodClosed, methodOffered, resetClosedMethodsForTests, type FrameGateContext } from "./gate";

function gate(modules: Record<string, boolean> = {}, grants: ReadonlySet<string> = ALL_GRANTS): FrameGateContext {
  return { modules, grants, grantsLoading: false, branchRestricted: false };
}

describe("method gate", () => {
  afterEach(() => resetClosedMethodsForTests());

  it("offers only served methods the user may call, and closes one the engine does not know", () => {
    expect(methodOffered("counts", gate())).toBe(true);
    expect(methodOffered("wfUndoRun", gate())).toBe(false);
    expect(methodOffered("counts", gate({}, new Set()))).toBe(false);
    markMethodClosed("counts");
    expect(methodOffered("counts", gate())).toBe(false);
  });
});

// A leaver's own space reads and downloads; every way of asking for something is closed.
describe("what a leaver may still do", () => {
  it.each([
    ["requestLeave", true],
    ["cancelMyLeave", true],
    ["submitMyOvertime", true],
    ["clockIn", true],
    ["requestProfileChange", true],
    ["requestEmploymentLetter", true],
    ["acknowledgePolicy", true],
    ["addMyAttachment", true],
    ["requestShiftSwap", true],
    ["respondShiftSwap", true],
    ["withdrawShiftSwap", true],
    ["myHome", false],
    ["myPayslips", false],
    ["myLeave", false],
    ["previewMyLeave", false],
    ["myDataExport", false],
    ["myDataExportPdf", false],
    ["myShifts", false],
    ["createInvoice", false],
  ])("%s closed: %s", (method, closed) => {
    expect(closedToLeaver(method)).toBe(closed);
  });
});
