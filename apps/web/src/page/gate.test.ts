import { afterEach, describe, expect, it } from "vitest";
import { ALL_GRANTS, markMethodClosed, methodOffered, resetClosedMethodsForTests, type FrameGateContext } from "./gate";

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
